// Cost of the dispatch tick without the HTTP exchange, and of the status refresh, over 100,000 rows of
// sms_mess in a SQLite file. Prints per-operation figures.
#include <QCoreApplication>
#include <QSqlDatabase>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>

#include "sms/app/message_table_model.h"
#include "sms/service/dispatch.h"
#include "sms/service/gateway_client.h"
#include "sms/service/send_journal.h"
#include "sms/service/settings.h"
#include "sms/service/status_refresh.h"
#include "store/clock.h"
#include "store/db.h"
#include "store/schema.h"
#include "store/vocabulary/sms.h"

namespace {

// Answers at once: what is left of a tick is the pick, the phone check and the row update.
class InstantGateway final : public sms::SmsGateway {
 public:
  // The number rises with each call ("1,1", then "1,2"), so replies within one ticks() run differ.
  QString send(const QString&, const QString&, const QString&, const QString&, const QString&) override {
    return QStringLiteral("1,") + QString::number(++n_);
  }
  QString balance(const QString&, const QString&) override { return QStringLiteral("1000"); }

 private:
  int n_ = 0;
};

using Ms = std::chrono::duration<double, std::milli>;

// Drops whatever f returns, so callers pass results out through captured variables.
template <class F>
double timeMs(F&& f) {
  const auto t0 = std::chrono::steady_clock::now();
  f();
  return Ms(std::chrono::steady_clock::now() - t0).count();
}

// total rows over the day of `clock`, `waiting` of them waiting (with product `waitingProduct`), the rest sent or
// failed.
void fill(store::Db& db, int total, int waiting, const QString& waitingProduct) {
  // Starts from an empty table, so each measurement can set up its own mix whatever the ticks
  // before it changed.
  db.exec(QStringLiteral("delete from sms_mess"));
  // One transaction around all inserts; otherwise SQLite would commit each of the 100,000 rows
  // separately.
  db.connection().transaction();
  const QDateTime day(QDate(2026, 12, 15), QTime(0, 0));
  for (int i = 0; i < total; ++i) {
    // The waiting rows come last and so have the latest times: with 1,000 of 100,000 they begin at
    // i = 99,000, which is 23:45:35. Of the rows before them, every tenth is failed and the others
    // sent. The time is computed in 64 bits because i * 86399 outgrows an int; the last row lands
    // on 23:59:58, just before main()'s clock.
    const bool wait = i >= total - waiting;
    db.exec(QStringLiteral("insert into sms_mess (fname, fphone, fmess, fstate, fcount, fdatetime, ftype, fadg) "
                           "values (?, ?, ?, ?, ?, ?, ?, ?)"),
            {QStringLiteral("客人%1").arg(i), QStringLiteral("138%1").arg(i, 8, 10, QLatin1Char('0')),
             QStringLiteral("尊敬的会员您好，您的验证码为%1。").arg(i % 10000, 4, 10, QLatin1Char('0')),
             wait ? store::sms_state::kWaiting : (i % 10 ? store::sms_state::kSent : store::sms_state::kFailed),
             wait ? 0 : i % 4, day.addSecs(qint64(i) * 86399 / total),
             wait ? store::sms_type::kBusiness : QStringLiteral("1,%1").arg(i),
             wait ? waitingProduct : store::sms_product::kMarketing});
  }
  db.connection().commit();
}

// The gateway, the journal and `current` are set up before the timer and shared by all n ticks, so
// only the ticks are timed. The sent count is printed so that a run which did not do the work its
// label names can be noticed.
void ticks(const char* what, store::Db& db, sms::SmsSettings& s, int n) {
  InstantGateway gw;
  QString current;
  QTemporaryDir dir;
  sms::SendJournal journal(
      dir.filePath(QStringLiteral("textpost.journal")));  // written at every send, as in the program
  int sent = 0;
  const double ms = timeMs([&] {
    for (int i = 0; i < n; ++i)
      sent += sms::dispatchTick(db, gw, s, current, journal).kind == sms::DispatchResult::Sent;
  });
  std::printf("%-62s %8.3f ms/tick (%d ticks, %d sent)\n", what, ms / n, n, sent);
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QTemporaryDir dir;
  // The last second of the day that fill() spreads its rows over, so none of them lies in the
  // future.
  store::FixedClock clock(QDateTime(QDate(2026, 12, 15), QTime(23, 59, 59)));
  auto db = store::schema::createSqlite(dir.filePath("bench.db"), clock);
  const int total = 100000;

  sms::SmsSettings s;
  s.user = QStringLiteral("u");
  s.password = QStringLiteral("p");
  s.signature = QStringLiteral("【店】");

  std::printf("sms_mess with %d rows (SQLite file, WAL)\n", total);
  fill(*db, total, 1000, store::sms_product::kMarketing);
  // As many ticks as waiting rows: the next measurement, "nothing waiting", relies on this one
  // having used them all up, so the two must keep their order and numbers.
  ticks("dispatch tick, 1,000 waiting rows, each sent", *db, s, 1000);
  ticks("dispatch tick, nothing waiting", *db, s, 1000);

  // A refill is needed since the queue was drained above. The waiting rows now carry the
  // notification product, which the onlyMarketing setting is there to pass over, so the ticks keep
  // meeting the same 1,000 rows.
  fill(*db, total, 1000, store::sms_product::kNotification);
  s.onlyMarketing = true;
  ticks("dispatch tick, only marketing, 1,000 notification rows skipped", *db, s, 1000);
  s.onlyMarketing = false;

  // Leaves 100 rows waiting, 89,910 sent and 9,990 failed, against which the printed counters can
  // be compared.
  fill(*db, total, 100, store::sms_product::kMarketing);
  const QDate d(2026, 12, 15);
  const int rounds = 10;
  QList<store::SmsMessage> rows;
  sms::StatusCounts counts;
  // Headings and fields are matched by position, so both lists need the same order and length.
  textpost::MessageTableModel model({"对象姓名", "电话号码", "发送内容", "发送时间", "发送状态"},
                                    {sms::LiveName, sms::LivePhone, sms::LiveMess, sms::LiveDateTime, sms::LiveState});
  double listMs = 0, countMs = 0, modelMs = 0;
  for (int i = 0; i < rounds; ++i) {
    // The list is loaded first because setRows() below is timed with the rows of the same round.
    // The three sums are divided by `rounds` when printed.
    listMs += timeMs([&] { rows = sms::loadLiveList(*db, {d, d, store::sms_state::kAll}); });
    countMs += timeMs([&] { counts = sms::countStates(*db, d, d); });
    modelMs += timeMs([&] { model.setRows(rows); });
  }
  std::printf("status refresh, %lld rows in range: live list %.1f ms, counters %.1f ms, model reset %.1f ms\n",
              qlonglong(rows.size()), listMs / rounds, countMs / rounds, modelMs / rounds);
  std::printf("  counters: waiting %d, sent %d, failed %d\n", counts.waiting, counts.sent, counts.failed);
  // A single run, not an average. It overwrites `rows`, so the full list's size has to be printed
  // before it.
  const double filtered = timeMs([&] { rows = sms::loadLiveList(*db, {d, d, store::sms_state::kWaiting}); });
  std::printf("status refresh, state field \"等待发送\" (%lld rows): live list %.1f ms\n", qlonglong(rows.size()),
              filtered);
  return 0;
}
