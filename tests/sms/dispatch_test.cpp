/*
 * Runs dispatch ticks one at a time against a temporary database and checks the queued row, the
 * caller's current product and the messages the simulated gateway accepted. A test inserts rows
 * with queue(), calls sms::dispatchTick, then reads the row back with row(). One tick deals with
 * one waiting row, so outcomes that build up over several attempts are reached by calling it
 * repeatedly. The current product is passed by reference and carries over from tick to tick.
 */
#include <gtest/gtest.h>

#include "sms/service/dispatch.h"
#include "sms/service/gateway_client.h"
#include "sms/service/send_journal.h"
#include "sms/service/settings.h"
#include "tests/sms/sms_support.h"
#include "tests/support/temp_parlour.h"

namespace {

// Shared by the tests of this file although each of them builds its own database, so an entry left
// behind would outlive the row it was made for.
sms::SendJournal journal;  // in memory; every tick here leaves it empty

// The signature is appended to the message text on sending: 你好 a&b arrives as 你好 a&b【店】. productId
// does not decide the product of a send; the row's own fadg does, as the first test shows with
// 411623.
sms::SmsSettings account(bool onlyMarketing = false) {
  sms::SmsSettings s;
  s.user = QStringLiteral("shuolan");
  s.password = QStringLiteral("secret");
  s.productId = QStringLiteral("676766");
  s.signature = QStringLiteral("【店】");
  s.onlyMarketing = onlyMarketing;
  return s;
}

// Queues a waiting row and returns its fid.
QString queue(TempParlour& p, const QString& phone, const QString& text, const QVariant& product,
              const QString& at = QStringLiteral("2026-12-15 13:00:00"), int count = 0) {
  // ftype starts as 会员验证 so that a test can see the tick replace it with the gateway's reply. An
  // invalid QVariant as product stands for an unset fadg.
  p.db->exec(QStringLiteral("insert into sms_mess (fname, fphone, fmess, fstate, fcount, fdatetime, ftype, fadg) "
                            "values ('客人', ?, ?, '等待发送', ?, ?, '会员验证', ?)"),
             {phone, text, count, at, product});
  // Relies on fids growing with each insert and on no other insert coming in between.
  return p.db->value(QStringLiteral("select max(fid) from sms_mess"));
}

// Callers index by the select order: 0 state, 1 count, 2 ftype, 3 time, 4 phone, 5 text. An
// unknown fid gives an empty row, so a comparison fails instead of reading out of range.
store::Row row(TempParlour& p, const QString& fid) {
  return p.db
      ->rows(QStringLiteral("select fstate, fcount, ftype, fdatetime, fphone, fmess from sms_mess where fid = ?"),
             {fid})
      .value(0);
}

}  // namespace

TEST(DispatchTick, SendsOldestWaitingRowWithSignatureToTrimmedPhone) {
  TempParlour p;
  SimProcess sim;
  sms::HttpSmsGateway gw(sim.address());
  // The later message is inserted first and so has the lower fid. Picking by fid would send it;
  // only ordering by fdatetime gives the expected row.
  const QString later = queue(p, "13900000002", "第二条", "411623", "2026-12-15 13:30:00");
  const QString first = queue(p, " \t13800000001 ", "你好 a&b", "411623", "2026-12-15 13:00:00");
  // Starts on a product other than the row's, so the last check can see the tick switch it to
  // 411623.
  QString current = QStringLiteral("676766");

  const sms::DispatchResult r = sms::dispatchTick(*p.db, gw, account(), current, journal);
  EXPECT_EQ(r.kind, sms::DispatchResult::Sent);
  EXPECT_EQ(r.fid, first);
  // The blanks and the tab are trimmed for the gateway only; the stored fphone keeps them, as the
  // next check shows.
  EXPECT_EQ(sim.accepted(), QStringList{QStringLiteral("13800000001 你好 a&b【店】")});
  // The reply 1,1 lands in ftype and fdatetime moves from the queued 13:00 to the test clock's
  // 14:00. fcount stays 0 because no attempt was refused.
  EXPECT_EQ(row(p, first), (store::Row{"已发送", "0", "1,1", "2026-12-15 14:00:00", " \t13800000001 ", "你好 a&b"}));
  EXPECT_EQ(row(p, later).value(0), QStringLiteral("等待发送"));
  EXPECT_EQ(current, QStringLiteral("411623"));
}

// Refusals one to three leave the row waiting with fcount 1, 2 and 3. The fourth marks it 发送失败 but
// keeps fcount at 3, so the count alone does not tell a last retry from a final failure; fstate
// does.
TEST(DispatchTick, FourRefusalsFailTheRowWithCountThree) {
  TempParlour p;
  SimProcess sim({"--mode", "refuse", "--refuse-reply", "-1"});
  sms::HttpSmsGateway gw(sim.address());
  const QString fid = queue(p, "13800000001", "hello", "676766");
  QString current;
  for (int attempt = 1; attempt <= 4; ++attempt) {
    SCOPED_TRACE(attempt);
    // Gives each attempt its own time, so the fdatetime check cannot pass on the value the
    // previous attempt wrote.
    p.clock.advanceSeconds(1);
    const sms::DispatchResult r = sms::dispatchTick(*p.db, gw, account(), current, journal);
    const store::Row after = row(p, fid);
    EXPECT_EQ(after.value(2), QStringLiteral("-1"));
    EXPECT_EQ(after.value(3), store::dateTimeText(p.clock.now()));
    if (attempt < 4) {
      EXPECT_EQ(r.kind, sms::DispatchResult::Retry);
      EXPECT_EQ(after.value(0), QStringLiteral("等待发送"));
      EXPECT_EQ(after.value(1), QString::number(attempt));
    } else {
      EXPECT_EQ(r.kind, sms::DispatchResult::Failed);
      EXPECT_EQ(after.value(0), QStringLiteral("发送失败"));
      EXPECT_EQ(after.value(1), QStringLiteral("3"));
    }
  }
  EXPECT_EQ(sms::dispatchTick(*p.db, gw, account(), current, journal).kind, sms::DispatchResult::Idle);
}

TEST(DispatchTick, BadPhoneFailsWithoutCallingTheGateway) {
  // Too long, empty, too short, and full-width digits. The last are digits in Unicode, so a check
  // built on QChar::isDigit would not turn them away.
  for (const char* phone : {"138000000012", "", "1380000000", "１３８０００００００１"}) {
    SCOPED_TRACE(phone);
    TempParlour p;
    SimProcess sim;
    sms::HttpSmsGateway gw(sim.address());
    const QString fid = queue(p, QString::fromUtf8(phone), "hello", "676766");
    QString current = QStringLiteral("411623");
    EXPECT_EQ(sms::dispatchTick(*p.db, gw, account(), current, journal).kind, sms::DispatchResult::BadPhone);
    const store::Row after = row(p, fid);
    // fcount goes straight from 0 to 4, one above the 3 at which a refused row ends.
    EXPECT_EQ(after.mid(0, 4), (store::Row{"发送失败", "4", "号码错误!", "2026-12-15 14:00:00"}));
    EXPECT_TRUE(sim.accepted().isEmpty());
    // The row's product is 676766, yet the value stays 411623: a row failed for its phone does not
    // switch the product.
    EXPECT_EQ(current, QStringLiteral("411623"));
    // fcount 4 is never picked again, not even after it is set back to waiting.
    p.db->exec(QStringLiteral("update sms_mess set fstate = '等待发送'"));
    EXPECT_EQ(sms::dispatchTick(*p.db, gw, account(), current, journal).kind, sms::DispatchResult::Idle);
  }
}

// Nothing went out: the row is as it was. (A gateway answering with an error status is an
// attempt: see the no-duplicate tests.)
TEST(DispatchTick, UnreachableGatewayLeavesTheRowUnchanged) {
  TempParlour p;
  // Starting at count 2 makes both a raised and a reset count visible in the comparison.
  const QString fid = queue(p, "13800000001", "hello", "676766", "2026-12-15 13:00:00", 2);
  const store::Row before = row(p, fid);
  sms::HttpSmsGateway unset({QString(), 8800});
  // An empty host and a port nobody listens on have to end in the same result.
  sms::HttpSmsGateway unreachable({QStringLiteral("127.0.0.1"), closedPort()});
  QString current;
  for (sms::HttpSmsGateway* gw : {&unset, &unreachable}) {
    // With the clock moved on, a tick that rewrote fdatetime would break the comparison with the
    // earlier row.
    p.clock.advanceSeconds(1);
    EXPECT_EQ(sms::dispatchTick(*p.db, *gw, account(), current, journal).kind, sms::DispatchResult::GatewayDown);
    EXPECT_EQ(row(p, fid), before);
  }
}

TEST(DispatchTick, OnlyMarketingSkipsNotificationAndUnsetProducts) {
  TempParlour p;
  SimProcess sim;
  sms::HttpSmsGateway gw(sim.address());
  // Both rows to be skipped are older than the marketing one, so time order alone would pick this
  // one first. The Idle of the second tick shows they are left out, not just put last.
  const QString unset = queue(p, "13800000001", "验证码 1234", QVariant(), "2026-12-15 12:00:00");
  const QString notice = queue(p, "13800000002", "通知", "676766", "2026-12-15 12:30:00");
  const QString marketing = queue(p, "13800000003", "优惠", "411623", "2026-12-15 13:00:00");
  QString current;

  sms::DispatchResult r = sms::dispatchTick(*p.db, gw, account(true), current, journal);
  EXPECT_EQ(r.kind, sms::DispatchResult::Sent);
  EXPECT_EQ(r.fid, marketing);
  EXPECT_EQ(sms::dispatchTick(*p.db, gw, account(true), current, journal).kind, sms::DispatchResult::Idle);
  EXPECT_EQ(row(p, unset).value(0), QStringLiteral("等待发送"));
  EXPECT_EQ(row(p, notice).value(0), QStringLiteral("等待发送"));

  // Without the flag the verification code of the gateway goes out with an empty product identifier.
  r = sms::dispatchTick(*p.db, gw, account(false), current, journal);
  EXPECT_EQ(r.fid, unset);
  EXPECT_EQ(r.kind, sms::DispatchResult::Sent);
  // The unset product replaces the 411623 left by the marketing send; keeping the old value would
  // send this text on the wrong product.
  EXPECT_TRUE(current.isEmpty());
}

TEST(DispatchTick, EmptyTextGoesOutAsSignatureAlone) {
  TempParlour p;
  SimProcess sim;
  sms::HttpSmsGateway gw(sim.address());
  queue(p, "13800000001", "", "676766");
  QString current;
  EXPECT_EQ(sms::dispatchTick(*p.db, gw, account(), current, journal).kind, sms::DispatchResult::Sent);
  EXPECT_EQ(sim.accepted(), QStringList{QStringLiteral("13800000001 【店】")});
}

TEST(DispatchTick, RowWithAnEmptyCountIsStoredAndNeverPicked) {
  TempParlour p;
  SimProcess sim;
  sms::HttpSmsGateway gw(sim.address());
  // fcount is named and bound to null on purpose: leaving the column out would let its default
  // apply. Everything else about the row would allow a send, so the Idle below is due to the
  // count.
  p.db->exec(QStringLiteral("insert into sms_mess (fname, fphone, fmess, fstate, fcount, fdatetime, fadg) "
                            "values ('客人', '13800000001', 'x', '等待发送', ?, '2026-12-15 13:00:00', '411623')"),
             {QVariant()});
  QString current = QStringLiteral("676766");
  EXPECT_EQ(sms::dispatchTick(*p.db, gw, account(), current, journal).kind, sms::DispatchResult::Idle);
  EXPECT_TRUE(sim.accepted().isEmpty());
  EXPECT_EQ(p.db->value(QStringLiteral("select fstate from sms_mess")), QStringLiteral("等待发送"));
}
