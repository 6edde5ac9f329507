#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <functional>
#include "sms/service/dispatch.h"
#include "sms/service/gateway_client.h"
#include "sms/service/send_journal.h"
#include "sms/service/settings.h"
#include "store/tables/sms_queue.h"
#include "tests/sms/sms_support.h"
#include "tests/support/lock_holder.h"
#include "tests/support/read_only_path.h"
#include "tests/support/temp_parlour.h"

namespace {

sms::SmsSettings account() {
  sms::SmsSettings s;
  s.user = QStringLiteral("shuolan");
  s.password = QStringLiteral("secret");
  s.productId = QStringLiteral("676766");
  s.signature = QStringLiteral("【店】");
  return s;
}

QString queue(TempParlour& p, const char* phone, const char* text, const char* at) {
  p.db->exec(QStringLiteral("insert into sms_mess (fname, fphone, fmess, fstate, fcount, fdatetime, ftype, fadg) "
                            "values ('客人', ?, ?, '等待发送', 0, ?, '会员验证', '411623')"),
             {QString::fromUtf8(phone), QString::fromUtf8(text), QString::fromUtf8(at)});
  return p.db->value(QStringLiteral("select max(fid) from sms_mess"));
}

// fstate, fcount, ftype
store::Row outcome(TempParlour& p, const QString& fid) {
  return p.db->rows(QStringLiteral("select fstate, fcount, ftype from sms_mess where fid = ?"), {fid}).value(0);
}

// The real gateway client; right after the gateway's answer (a reply or an error status) another
// program locks the database.
class LockAfterAnswer final : public sms::SmsGateway {
 public:
  LockAfterAnswer(sms::HttpSmsGateway& real, QString file) : real_(real), file_(std::move(file)) {}
  QString send(const QString& u, const QString& pw, const QString& id, const QString& m, const QString& t) override {
    QString reply;
    try {
      reply = real_.send(u, pw, id, m, t);
    } catch (const sms::GatewayFailure&) {
      lock();
      throw;
    }
    lock();
    return reply;
  }
  void lock() {
    if (!holder) holder = std::make_unique<LockHolder>(file_);
  }
  QString balance(const QString& u, const QString& pw) override { return real_.balance(u, pw); }
  std::unique_ptr<LockHolder> holder;

 private:
  sms::HttpSmsGateway& real_;
  QString file_;
};

// The real gateway client; something else happens to the database while the gateway has the message.
class DuringSend final : public sms::SmsGateway {
 public:
  DuringSend(sms::SmsGateway& real, std::function<void()> during) : real_(real), during_(std::move(during)) {}
  QString send(const QString& u, const QString& pw, const QString& id, const QString& m, const QString& t) override {
    during_();
    return real_.send(u, pw, id, m, t);
  }
  QString balance(const QString& u, const QString& pw) override { return real_.balance(u, pw); }

 private:
  sms::SmsGateway& real_;
  std::function<void()> during_;
};

// flease_owner, flease_until of a row
store::Row lease(TempParlour& p, const QString& fid) {
  return p.db->rows(QStringLiteral("select flease_owner, flease_until from sms_mess where fid = ?"), {fid}).value(0);
}

}  // namespace

// A sender takes a message only with a lease it has just claimed: another sender's row is left
// alone while that lease runs, and once it has run out (its sender gone, perhaps after the gateway
// took it) it is counted as an attempt with an unknown outcome and failed, never sent again.
TEST(NoDuplicate, ARowAnotherSenderHoldsIsNeverSentAgain) {
  TempParlour p;
  SimProcess sim;
  sms::HttpSmsGateway gw(sim.address());
  sms::SendJournal journal;
  const QString held = queue(p, "13800000001", "one", "2026-12-15 13:00:00");
  const QString free = queue(p, "13800000002", "two", "2026-12-15 13:01:00");
  p.db->exec(QStringLiteral("update sms_mess set flease_owner = 'desk2/77/1#4', flease_until = ? where fid = ?"),
             {QStringLiteral("2026-12-15 14:01:00"), held});  // the clock says 14:00:00
  QString current;
  using K = sms::DispatchResult::Kind;
  QList<K> kinds;
  for (int tick = 0; tick < 3; ++tick) kinds << sms::dispatchTick(*p.db, gw, account(), current, journal).kind;
  p.clock.advanceSeconds(61);
  sms::DispatchResult expired = sms::dispatchTick(*p.db, gw, account(), current, journal);
  kinds << expired.kind << sms::dispatchTick(*p.db, gw, account(), current, journal).kind;
  EXPECT_EQ(kinds, (QList<K>{K::Sent, K::Idle, K::Idle, K::Expired, K::Idle}));
  EXPECT_EQ(expired.fid, held);
  EXPECT_EQ(expired.detail, QStringLiteral("desk2/77/1#4"));
  EXPECT_EQ(sim.accepted(), QStringList{QStringLiteral("13800000002 two【店】")});
  EXPECT_EQ(outcome(p, held), (store::Row{"发送失败", "1", "会员验证"}));
  EXPECT_EQ(outcome(p, free), (store::Row{"已发送", "0", "1,1"}));
  for (const QString& fid : {held, free}) EXPECT_EQ(lease(p, fid), (store::Row{"", ""})) << fid.toStdString();
}

// The outcome goes into the row only while the row still holds the lease it was sent under: when
// another sender has settled it meanwhile (the lease ran out), or an earlier run's journal names a
// lease the row no longer holds, the row keeps what that sender wrote.
TEST(NoDuplicate, AnOutcomeIsWrittenOnlyUnderItsLease) {
  TempParlour p;
  SimProcess sim;
  sms::HttpSmsGateway real(sim.address());
  sms::SendJournal journal(p.path(QStringLiteral("textpost.journal")));
  const QString a = queue(p, "13800000001", "one", "2026-12-15 13:00:00");
  // While the gateway has it, the lease runs out and another sender settles the row.
  DuringSend gw(real, [&] {
    p.clock.advanceSeconds(61);
    store::SmsQueue(*p.db).settleExpiredLease(a.toLongLong());
  });
  QString current;
  const sms::DispatchResult r = sms::dispatchTick(*p.db, gw, account(), current, journal);
  EXPECT_EQ(r.kind, sms::DispatchResult::LeaseLost);
  EXPECT_TRUE(r.detail.contains(QStringLiteral("1,1"))) << r.detail.toStdString();
  EXPECT_EQ(outcome(p, a), (store::Row{"发送失败", "1", "会员验证"}));
  EXPECT_TRUE(journal.entries().isEmpty());

  // An earlier run's journal: accepted under a lease the row lost long ago (failed since, then
  // queued again at the desk): the row is left as it is and the entry dropped.
  const QString b = queue(p, "13800000002", "two", "2026-12-15 13:01:00");
  QFile f(journal.path());
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(b.toLatin1() + "\taccepted\t1,9\tdesk1/12/ab#3\n");
  f.close();
  sms::SendJournal earlier(f.fileName());
  EXPECT_EQ(sms::dispatchTick(*p.db, real, account(), current, earlier).kind, sms::DispatchResult::Sent);
  EXPECT_EQ(outcome(p, b), (store::Row{"已发送", "0", "1,2"})) << "sent now, not marked with the old reply";
  EXPECT_EQ(sim.accepted(),
            (QStringList{QStringLiteral("13800000001 one【店】"), QStringLiteral("13800000002 two【店】")}));
}

// A gateway slower than the client's limit takes each message, but the answer never arrives in
// time: each message is submitted once, counted as an attempt and failed, never sent blindly again.
TEST(NoDuplicate, SlowGatewayGetsEachMessageOnce) {
  TempParlour p;
  SimProcess sim({"--mode", "slow", "--delay-ms", "1500"});
  sms::HttpSmsGateway gw(sim.address(), {3000, 300});
  sms::SendJournal journal;
  const QString a = queue(p, "13800000001", "one", "2026-12-15 13:00:00");
  const QString b = queue(p, "13800000002", "two", "2026-12-15 13:01:00");
  QString current;
  for (int tick = 0; tick < 6; ++tick) {
    p.clock.advanceSeconds(1);
    const sms::DispatchResult r = sms::dispatchTick(*p.db, gw, account(), current, journal);
    EXPECT_EQ(r.kind, tick < 2 ? sms::DispatchResult::Unanswered : sms::DispatchResult::Idle) << tick;
  }
  EXPECT_EQ(sim.accepted(),
            (QStringList{QStringLiteral("13800000001 one【店】"), QStringLiteral("13800000002 two【店】")}));
  EXPECT_EQ(outcome(p, a), (store::Row{"发送失败", "1", "会员验证"}));
  EXPECT_EQ(outcome(p, b), (store::Row{"发送失败", "1", "会员验证"}));
  EXPECT_TRUE(journal.entries().isEmpty());
}

// The database is locked right after the gateway took a message: the acceptance is kept (in
// memory and in the journal file), nothing new goes out while it cannot be written, and it is
// written first once the lock is gone.
TEST(NoDuplicate, AcceptanceKeptWhileTheDatabaseIsLockedAndWrittenFirst) {
  TempParlour p;
  p.db->setLockWait(100);
  SimProcess sim;
  sms::HttpSmsGateway real(sim.address());
  LockAfterAnswer gw(real, p.path(QStringLiteral("parlour.db")));
  sms::SendJournal journal(p.path(QStringLiteral("textpost.journal")));
  const QString a = queue(p, "13800000001", "one", "2026-12-15 13:00:00");
  const QString b = queue(p, "13800000002", "two", "2026-12-15 13:01:00");
  QString current;

  for (int tick = 0; tick < 3; ++tick) {
    SCOPED_TRACE(tick);
    EXPECT_EQ(sms::dispatchTick(*p.db, gw, account(), current, journal).kind, sms::DispatchResult::Error);
    // Kept with the lease the row still holds, under which it is written.
    const QString lease = p.db->value(QStringLiteral("select flease_owner from sms_mess where fid = ?"), {a});
    EXPECT_FALSE(lease.isEmpty());
    EXPECT_EQ(journal.entries(), (QList<sms::SendJournal::Entry>{{a.toLongLong(), sms::SendJournal::Answer::Accepted,
                                                                  QStringLiteral("1,1"), lease}}));
    EXPECT_EQ(sms::SendJournal(journal.path()).entries(), journal.entries()) << "a crash now would not lose it";
  }
  gw.holder->release();
  EXPECT_EQ(sms::dispatchTick(*p.db, gw, account(), current, journal).kind, sms::DispatchResult::Sent);
  EXPECT_EQ(outcome(p, a), (store::Row{"已发送", "0", "1,1"}));
  EXPECT_EQ(outcome(p, b), (store::Row{"已发送", "0", "1,2"}));
  EXPECT_EQ(sms::dispatchTick(*p.db, gw, account(), current, journal).kind, sms::DispatchResult::Idle);
  EXPECT_EQ(sim.accepted(),
            (QStringList{QStringLiteral("13800000001 one【店】"), QStringLiteral("13800000002 two【店】")}));
  EXPECT_TRUE(sms::SendJournal(journal.path()).entries().isEmpty());
}

// The gateway answers without taking the message while another program holds the database longer
// than Textpost waits: the answer stays in the journal until the row holds it, so the message is
// counted as one refused attempt and stays waiting, not failed as if its outcome were unknown.
TEST(NoDuplicate, RefusalKeptWhileTheDatabaseIsLocked) {
  const struct {
    const char* name;
    QStringList sim;
    sms::SendJournal::Answer answer;
    store::Row row;  // fstate, fcount, ftype
  } cases[] = {
      {"error status",
       {"--error-phone", "13800000001"},
       sms::SendJournal::Answer::Error,
       {"等待发送", "1", "会员验证"}},
      {"refused", {"--mode", "refuse"}, sms::SendJournal::Answer::Refused, {"等待发送", "1", "-1"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempParlour p;
    p.db->setLockWait(100);
    SimProcess sim(c.sim);
    sms::HttpSmsGateway real(sim.address());
    LockAfterAnswer gw(real, p.path(QStringLiteral("parlour.db")));
    sms::SendJournal journal(p.path(QStringLiteral("textpost.journal")));
    const QString a = queue(p, "13800000001", "one", "2026-12-15 13:00:00");
    QString current;
    EXPECT_EQ(sms::dispatchTick(*p.db, gw, account(), current, journal).kind, sms::DispatchResult::Error);
    ASSERT_EQ(journal.entries().size(), 1);
    EXPECT_EQ(journal.entries()[0].answer, c.answer);
    EXPECT_EQ(sms::SendJournal(journal.path()).entries(), journal.entries()) << "a crash now would not lose it";
    gw.holder->release();
    // An older message, so the next tick settles the first one and then sends this one.
    queue(p, "13800000002", "two", "2026-12-15 12:00:00");
    p.clock.advanceSeconds(1);
    sms::dispatchTick(*p.db, gw, account(), current, journal);
    EXPECT_EQ(outcome(p, a), c.row);
    EXPECT_TRUE(journal.entries().isEmpty());
  }
}

// A run that died between a submission and its row update leaves the journal behind; the next
// run writes what it says into the row instead of submitting the message again.
TEST(NoDuplicate, RestartWritesTheJournalInsteadOfResending) {
  const struct {
    const char* name;
    QByteArray line;  // after the fid
    store::Row row;
  } cases[] = {
      {"accepted before the crash", "\taccepted\t1,7\n", {"已发送", "0", "1,7"}},
      {"outcome never came", "\tsending\n", {"发送失败", "1", "会员验证"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempParlour p;
    SimProcess sim;
    sms::HttpSmsGateway gw(sim.address());
    const QString a = queue(p, "13800000001", "one", "2026-12-15 13:00:00");
    const QString b = queue(p, "13800000002", "two", "2026-12-15 13:01:00");
    QFile f(p.path(QStringLiteral("textpost.journal")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(a.toLatin1() + c.line);
    f.close();

    sms::SendJournal journal(f.fileName());
    QString current;
    EXPECT_EQ(sms::dispatchTick(*p.db, gw, account(), current, journal).kind, sms::DispatchResult::Sent);
    EXPECT_EQ(sms::dispatchTick(*p.db, gw, account(), current, journal).kind, sms::DispatchResult::Idle);
    EXPECT_EQ(outcome(p, a), c.row);
    EXPECT_EQ(sim.accepted(), QStringList{QStringLiteral("13800000002 two【店】")});
    EXPECT_TRUE(sms::SendJournal(f.fileName()).entries().isEmpty());
  }
}

// A message the gateway answers with status 500 goes behind the others after each exchange; the
// fourth such answer fails it. A gateway that cannot be reached leaves the row as it was.
TEST(NoDuplicate, ErrorAnsweringMessageLetsTheOthersThrough) {
  TempParlour p;
  SimProcess sim({"--error-phone", "13800000001"});
  sms::HttpSmsGateway gw(sim.address());
  sms::SendJournal journal;
  const QString bad = queue(p, "13800000001", "bad", "2026-12-15 13:00:00");
  const QString b = queue(p, "13800000002", "two", "2026-12-15 13:01:00");
  const QString c = queue(p, "13800000003", "three", "2026-12-15 13:02:00");
  QString current;
  QList<sms::DispatchResult::Kind> kinds;
  QStringList fids;
  for (int tick = 0; tick < 7; ++tick) {
    p.clock.advanceSeconds(1);
    const sms::DispatchResult r = sms::dispatchTick(*p.db, gw, account(), current, journal);
    kinds << r.kind;
    fids << r.fid;
  }
  using K = sms::DispatchResult::Kind;
  EXPECT_EQ(kinds,
            (QList<K>{K::GatewayError, K::Sent, K::Sent, K::GatewayError, K::GatewayError, K::GatewayError, K::Idle}));
  EXPECT_EQ(fids.mid(0, 3), (QStringList{bad, b, c}));
  EXPECT_EQ(sim.accepted(),
            (QStringList{QStringLiteral("13800000002 two【店】"), QStringLiteral("13800000003 three【店】")}));
  EXPECT_EQ(outcome(p, bad), (store::Row{"发送失败", "3", "会员验证"}));

  const QString waiting = queue(p, "13800000004", "four", "2026-12-15 13:03:00");
  sms::HttpSmsGateway unreachable({QStringLiteral("127.0.0.1"), closedPort()});
  EXPECT_EQ(sms::dispatchTick(*p.db, unreachable, account(), current, journal).kind, sms::DispatchResult::GatewayDown);
  EXPECT_EQ(outcome(p, waiting), (store::Row{"等待发送", "0", "会员验证"}));
  EXPECT_TRUE(journal.entries().isEmpty());
}

// The journal must outlive a power cut, so it goes beside connect.ini rather than beside the lock
// (often in memory); only a folder that takes no new file sends it to the lock's folder.
TEST(NoDuplicate, JournalLivesBesideConnectIniUnlessThatFolderTakesNoFile) {
  QTemporaryDir dir;
  const QString config = dir.filePath(QStringLiteral("connect.ini"));
  const QString lock = QStringLiteral("/run/lock/textpost-x.lock");
  EXPECT_EQ(sms::SendJournal::placeFor(config, lock), dir.filePath(QStringLiteral("textpost.journal")));
  ReadOnlyPath readOnly(dir.path());
  if (!readOnly.ok()) GTEST_SKIP() << readOnly.why().toStdString();
  EXPECT_EQ(sms::SendJournal::placeFor(config, lock), QStringLiteral("/run/lock/textpost-x.journal"));
}

// A 5 MB answer of the gateway leaves its first line in the row, not the megabytes.
TEST(NoDuplicate, HugeAnswerStoresItsStatusLineOnly) {
  TempParlour p;
  SimProcess sim({"--mode", "huge"});
  sms::HttpSmsGateway gw(sim.address());
  sms::SendJournal journal(p.path(QStringLiteral("textpost.journal")));
  const QString a = queue(p, "13800000001", "one", "2026-12-15 13:00:00");
  QString current;
  const sms::DispatchResult r = sms::dispatchTick(*p.db, gw, account(), current, journal);
  EXPECT_EQ(r.kind, sms::DispatchResult::Sent);
  EXPECT_EQ(r.detail, QStringLiteral("1,1"));
  EXPECT_EQ(outcome(p, a), (store::Row{"已发送", "0", "1,1"}));
}
