// The desk's batch units on SQL Server (the TDS stand-in through Qt's ODBC driver, unixODBC and
// FreeTDS): a batch the server undoes as a deadlock victim runs once more, so each message is
// queued exactly once and the counts and progress are those of a run without the deadlock.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "sms/desk/business_report.h"
#include "sms/desk/member_group.h"
#include "sms/desk/message_import.h"
#include "store/clock.h"
#include "store/db.h"
#include "tests/support/tds_standin.h"

using testsupport::TdsAnswer;
using testsupport::TdsRequest;
using testsupport::TdsStandIn;

namespace {

// The phones of sms_mess rows the server kept: inserts between a commit and the next are kept by
// that commit and dropped by a rollback.
QStringList committedPhones(const QList<TdsRequest>& all) {
  QStringList committed, pending;
  for (const TdsRequest& r : all) {
    if (r.kind == TdsRequest::Kind::Transaction && r.procedure == "commit") committed += std::exchange(pending, {});
    if (r.kind == TdsRequest::Kind::Transaction && r.procedure == "rollback") pending.clear();
    if (r.sql.contains("insert into sms_mess") && r.parameters.size() > 1) pending << r.parameters[1].value;
  }
  return committed;
}

}  // namespace

TEST(DeskDeadlock, ABatchUndoneAsDeadlockVictimIsQueuedOnceMore) {
  using Run = std::function<QString(store::Db&, QStringList & progress)>;
  const auto noting = [](QStringList& progress) {
    return [&progress](int done, int total) { progress << QStringLiteral("%1/%2").arg(done).arg(total); };
  };
  const struct {
    const char* name;
    Run run;
    QString victim;  // the phone whose insert the server picks as deadlock victim, once
    QString result;
    QStringList progress;
    QStringList phones;  // as the server keeps them, in order
  } cases[] = {
      {"group send, a row in the middle of the second batch",
       [&](store::Db& db, QStringList& progress) {
         return QString::number(sms::queueGroup(
             db, {"甲:13800000001", "乙:13800000002", "丙:13800000003", "丁:13800000004", "戊:13800000005"}, "周末八折",
             noting(progress), 2));
       },
       "13800000004",
       "5",
       {"2/5", "4/5", "5/5"},
       {"13800000001", "13800000002", "13800000003", "13800000004", "13800000005"}},
      {"import, the second batch with a wrong number and a duplicate before the victim",
       [&](store::Db& db, QStringList& progress) {
         const sms::ImportResult r = sms::importNumbers(
             db, "13800000001\n13800000002\n13800000003\n13800000006\n123\n13800000009\n13800000004\n13800000005",
             "周末八折", noting(progress), 4);
         return QStringLiteral("lines %1 queued %2 wrong %3 duplicates %4")
             .arg(r.lines)
             .arg(r.queued)
             .arg(r.wrongLength)
             .arg(r.duplicates);
       },
       "13800000004",
       "lines 8 queued 6 wrong 1 duplicates 1",
       {"4/8", "8/8"},
       {"13800000001", "13800000002", "13800000003", "13800000006", "13800000004", "13800000005"}},
      {"business report to three recipients",
       [](store::Db& db, QStringList&) {
         return QString::number(
             sms::report::queue(db, {"13800000001", "13800000002", "13800000003"}, "营业日期:2026-12-15"));
       },
       "13800000002",
       "3",
       {},
       {"13800000001", "13800000002", "13800000003"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto victimSeen = std::make_shared<bool>(false);
    TdsStandIn server(TdsStandIn::Collation::ChinesePrc, [&c, victimSeen](const TdsRequest& r) {
      bool victim = false, duplicate = false;
      for (const auto& p : r.parameters) {
        victim |= p.value == c.victim;
        duplicate |= p.value == "13800000009";
      }
      if (r.sql.contains("insert into sms_mess") && victim && !*victimSeen) {
        *victimSeen = true;
        return TdsAnswer::failure(1205,
                                  "Transaction (Process ID 57) was deadlocked on lock resources with another "
                                  "process and has been chosen as the deadlock victim. Rerun the transaction.",
                                  13);
      }
      if (r.sql.startsWith("select") && duplicate) return TdsAnswer::table({"fid"}, {{"41"}});
      return r.sql.startsWith("select") ? TdsAnswer::table({"fid"}, {}) : TdsAnswer::counted(1);
    });
    store::FixedClock clock{QDateTime(QDate(2026, 12, 15), QTime(22, 0))};
    std::unique_ptr<store::Db> db = store::Db::open(server.connectString(), clock);
    QStringList progress;
    QString result;
    try {
      result = c.run(*db, progress);
    } catch (const std::exception& e) {
      result = QStringLiteral("thrown: ") + QString::fromUtf8(e.what());
    }
    EXPECT_TRUE(*victimSeen) << "the server never chose the victim";
    EXPECT_EQ(result.toStdString(), c.result.toStdString());
    EXPECT_EQ(progress.join(' ').toStdString(), c.progress.join(' ').toStdString());
    EXPECT_EQ(committedPhones(server.requests()).join(' ').toStdString(), c.phones.join(' ').toStdString());
  }
}
