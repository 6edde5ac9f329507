/*
 * Runs the low-balance check of the SMS account one tick at a time, against a gateway process that
 * answers with a chosen balance. Each tick sets the clock, calls balanceTick and returns its kind;
 * the tests then read the alarm rows queued in sms_mess and the next alarm time in connect.ini.
 * That next time is held both in the file and in a string kept between ticks, and the tests cover
 * the case where only the string survives.
 */
#include <gtest/gtest.h>

#include "sms/service/balance_watch.h"
#include "sms/service/gateway_client.h"
#include "store/config.h"
#include "tests/sms/sms_support.h"
#include "tests/support/read_only_path.h"
#include "tests/support/temp_parlour.h"

namespace {

// Members are built in declaration order: the ini path comes from p and the gateway address from
// sim, so p must stay ahead of ini and sim ahead of gw.
struct Watch {
  explicit Watch(const char* balance) : sim({"--balance", balance}), gw(sim.address()) {
    ini.write("smsalarmcount", "1000");
    ini.write("smsalarmphone", "13800000009");
  }
  sms::BalanceResult tick(const QDateTime& at) {
    p.clock.set(at);
    // The same nextInRun goes into every tick, so one Watch behaves like one continuous run of the
    // program.
    return sms::balanceTick(*p.db, p.clock, ini, gw, "shuolan", "secret", &nextInRun);
  }
  QList<store::Row> alarms() {
    return p.db->rows(
        QStringLiteral("select fname, fphone, fstate, fmess, fdatetime, ftype, fadg, fcount from sms_mess"));
  }
  TempParlour p;
  store::IniFile ini{p.path("connect.ini")};
  SimProcess sim;
  sms::HttpSmsGateway gw;
  QString nextInRun;
};

QDateTime at(int day, int h, int m) { return QDateTime(QDate(2026, 12, day), QTime(h, m)); }

}  // namespace

TEST(BalanceWatch, AlarmsFromElevenAndMovesTheNextTime) {
  Watch w("800");
  EXPECT_EQ(w.tick(at(15, 10, 55)).kind, sms::BalanceResult::NotDue);
  EXPECT_TRUE(w.alarms().isEmpty());

  EXPECT_EQ(w.tick(at(15, 11, 5)).kind, sms::BalanceResult::Alarm);
  EXPECT_EQ(w.alarms(),
            (QList<store::Row>{{"13800000009", "13800000009", "等待发送",
                                "尊敬的朔岚软件客户您好：您的剩余短信数量为800条，已低于告警值，请及时充值。",
                                "2026-12-15 11:05:00", "短信告警", "676766", "0"}}));
  // With no interval set, the next alarm is the following day at 17:00, not 24 hours after 11:05.
  EXPECT_EQ(w.ini.read("smsalarmday"), QStringLiteral("2026-12-16 17:00:00"));

  EXPECT_EQ(w.tick(at(16, 16, 55)).kind, sms::BalanceResult::NotDue);
  EXPECT_EQ(w.tick(at(16, 17, 0)).kind, sms::BalanceResult::Alarm);
  EXPECT_EQ(w.alarms().size(), 2);
}

TEST(BalanceWatch, ReplyWithALineEndIsTheNumberAsRead) {
  Watch w("800\r\n");
  ASSERT_EQ(w.tick(at(15, 11, 5)).kind, sms::BalanceResult::Alarm);
  EXPECT_EQ(w.alarms().value(0).value(3),
            QStringLiteral("尊敬的朔岚软件客户您好：您的剩余短信数量为800条，已低于告警值，请及时充值。"));
}

TEST(BalanceWatch, UnsavedNextTimeStillHoldsBackASecondAlarm) {
  Watch w("800");
  w.ini.write("smsalarmjg", "1");
  // Must come before the tick, so that the alarm is queued but its next time cannot be saved.
  ReadOnlyPath file(w.ini.path());
  if (!file.ok()) GTEST_SKIP() << "cannot make connect.ini read-only here: " << file.why().toStdString();
  const sms::BalanceResult r = w.tick(at(15, 11, 5));
  EXPECT_EQ(r.kind, sms::BalanceResult::Alarm);
  EXPECT_TRUE(r.detail.contains(QStringLiteral("smsalarmday 2026-12-16 17:00:00 not saved"))) << r.detail.toStdString();
  EXPECT_TRUE(w.ini.read("smsalarmday").isEmpty());
  // The file holds no next time here, so only nextInRun keeps 11:15 and the next noon from raising
  // a second alarm.
  EXPECT_EQ(w.tick(at(15, 11, 15)).kind, sms::BalanceResult::NotDue);
  EXPECT_EQ(w.tick(at(16, 12, 0)).kind, sms::BalanceResult::NotDue);
  EXPECT_EQ(w.alarms().size(), 1);
  EXPECT_EQ(w.tick(at(16, 17, 0)).kind, sms::BalanceResult::Alarm);
}

TEST(BalanceWatch, ThresholdIsInclusive) {
  // A balance of 1000 against the threshold of 1000 alarms; 1001 does not, and leaves no next time
  // behind.
  Watch equal("1000");
  EXPECT_EQ(equal.tick(at(15, 11, 5)).kind, sms::BalanceResult::Alarm);
  Watch above("1001");
  EXPECT_EQ(above.tick(at(15, 11, 5)).kind, sms::BalanceResult::Enough);
  EXPECT_TRUE(above.alarms().isEmpty());
  EXPECT_TRUE(above.ini.read("smsalarmday").isEmpty());
}

TEST(BalanceWatch, IntervalOfThreeDaysFromMonday) {
  Watch w("5");
  w.ini.write("smsalarmjg", "3");
  ASSERT_EQ(w.tick(at(14, 12, 0)).kind, sms::BalanceResult::Alarm);  // Monday
  // Three days from Monday the 14th gives the 17th, again at 17:00.
  EXPECT_EQ(w.ini.read("smsalarmday"), QStringLiteral("2026-12-17 17:00:00"));
  EXPECT_EQ(w.tick(at(17, 16, 50)).kind, sms::BalanceResult::NotDue);
  EXPECT_EQ(w.tick(at(17, 17, 0)).kind, sms::BalanceResult::Alarm);
}

TEST(BalanceWatch, NothingHappensWithoutSettingsOrWithBadValues) {
  struct Case {
    const char* name;
    const char* key;
    const char* value;
    const char* balance;
    sms::BalanceResult::Kind kind;
  };
  // Each case overwrites one setting of an otherwise valid Watch. A balance of -1 is under the
  // threshold, yet counts as Enough and queues nothing.
  const Case cases[] = {
      {"phone of 10", "smsalarmphone", "1380000000", "5", sms::BalanceResult::NotConfigured},
      {"phone of 12", "smsalarmphone", "138000000091", "5", sms::BalanceResult::NotConfigured},
      {"threshold empty", "smsalarmcount", "", "5", sms::BalanceResult::NotConfigured},
      {"reply not a number", "smsalarmjg", "1", "abc", sms::BalanceResult::Error},
      {"negative balance", "smsalarmjg", "1", "-1", sms::BalanceResult::Enough},
      {"threshold not a number", "smsalarmcount", "many", "5", sms::BalanceResult::Error},
      {"interval not a number", "smsalarmjg", "x", "5", sms::BalanceResult::Error},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Watch w(c.balance);
    w.ini.write(c.key, c.value);
    // Noon is past the eleven o'clock start, so NotDue cannot mask the expected kind.
    EXPECT_EQ(w.tick(at(15, 12, 0)).kind, c.kind);
    EXPECT_TRUE(w.alarms().isEmpty());
    EXPECT_TRUE(w.ini.read("smsalarmday").isEmpty());
  }
  // Not configured means not even a query: an unreachable gateway changes nothing.
  TempParlour p;
  store::IniFile ini(p.path("connect.ini"));
  ini.write("smsalarmcount", "1000");
  ini.write("smsalarmphone", "1380000000");
  sms::HttpSmsGateway unreachable({QStringLiteral("127.0.0.1"), closedPort()});
  EXPECT_EQ(sms::balanceTick(*p.db, p.clock, ini, unreachable, "u", "p").kind, sms::BalanceResult::NotConfigured);
  // With a valid phone the same gateway gives Error, which shows that the result above was reached
  // without a query.
  ini.write("smsalarmphone", "13800000009");
  EXPECT_EQ(sms::balanceTick(*p.db, p.clock, ini, unreachable, "u", "p").kind, sms::BalanceResult::Error);
}
