/*
 * Runs the Textpost service against a temporary database, with a scripted operator in place of
 * message boxes and, as the gateway, either a closed port or a simulator process. A test puts rows
 * in sms_mess, starts the service or ticks a timer by hand, and then reads the row states, the
 * timers, the journal and the emitted results. Where a gateway call is in flight, the test turns a
 * QEventLoop until the service's signal or a 20 second limit ends it, and a ThreadBeat samples the
 * service meanwhile. The remaining tests compare the live list and counters with known rows, and
 * the settings read from connect.ini with expected ones.
 */
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QSignalSpy>
#include <QTimer>
#include <functional>

#include "sms/service/gateway_client.h"
#include "sms/service/service.h"
#include "store/config.h"
#include "tests/sms/sms_support.h"
#include "tests/support/scripted_operator.h"
#include "tests/support/temp_parlour.h"

namespace {

// Fills the four fields the start check asks for, so a test can blank one and get a refusal for
// that one alone. autoSend keeps its default; a test that wants startUp() to begin sending sets
// it.
sms::SmsSettings full() {
  sms::SmsSettings s;
  s.user = "shuolan";
  s.password = "secret";
  s.productId = "676766";
  s.signature = "【店】";
  return s;
}

// Members are built in declaration order, whatever the constructor's list says, and destroyed in
// reverse. The service is handed the others, so it stays last: it is built when they exist and is
// gone before they are, which matters because closing it may still write the answer of a send in
// flight.
struct Fixture {
  // The default address is a port where nothing listens, so a test that names no gateway gets a
  // failed connection and no message leaves.
  explicit Fixture(sms::SmsSettings s = full(), sms::GatewayAddress at = {QStringLiteral("127.0.0.1"), closedPort()})
      : gw(at), service(*p.db, p.clock, ini, std::move(s), gw, op) {}
  // Phone and text are the same for each row; tests tell rows apart by state and date alone.
  void add(const char* state, const char* at) {
    p.db->exec(
        QStringLiteral("insert into sms_mess (fphone, fmess, fstate, fdatetime) values ('13800000001', 'x', ?, ?)"),
        {QString::fromUtf8(state), QString::fromUtf8(at)});
  }
  // Counts over the whole table, whatever dates or state the service's filter holds.
  int count(const char* state) {
    return p.db->value(QStringLiteral("select count(*) from sms_mess where fstate = ?"), {QString::fromUtf8(state)})
        .toInt();
  }
  TempParlour p;
  store::IniFile ini{p.path("connect.ini")};
  ScriptedOperator op;
  sms::HttpSmsGateway gw;
  sms::TextpostService service;
};

// Caption and text joined by a bar, the form in which the operator's record is compared.
const QString kQuestion = QStringLiteral("系统提示|系统存在未发送的短信，是否删除所有未发送短信？");

}  // namespace

// The two waiting rows lie two weeks apart and both go when the answer is yes, so the deletion is
// not bound to a day. On no, both stay. The sent row stays either way, and the status and balance
// timers run although sending has not started.
TEST(TextpostStartUp, WaitingMessagesQuestion) {
  for (bool ok : {false, true}) {
    SCOPED_TRACE(ok);
    Fixture f;
    f.add("等待发送", "2026-12-01 10:00:00");
    f.add("等待发送", "2026-12-15 13:00:00");
    f.add("已发送", "2026-12-15 13:00:00");
    f.op.defaultAnswer = ok;
    f.service.startUp();
    EXPECT_EQ(f.op.seen, QStringList{kQuestion});
    EXPECT_EQ(f.count("等待发送"), ok ? 0 : 2);
    EXPECT_EQ(f.count("已发送"), 1);
    EXPECT_FALSE(f.service.running());
    EXPECT_TRUE(f.service.statusTimer().isActive());
    EXPECT_TRUE(f.service.balanceTimer().isActive());
  }
  // With an empty queue there is nothing to ask about, so the operator must see no box.
  Fixture none;
  none.service.startUp();
  EXPECT_TRUE(none.op.seen.isEmpty());
}

// Each case blanks one field and expects that field's message and no other. A refused start must
// leave the service stopped and its dispatch timer off.
TEST(TextpostStartUp, StartCheckRefusesInOrder) {
  struct Case {
    // A pointer to member lets one loop blank a different field in each case.
    QString sms::SmsSettings::*field;
    const char* message;
  };
  const Case cases[] = {
      {&sms::SmsSettings::user, "短信网关用户名未设置，不能开启服务"},
      {&sms::SmsSettings::productId, "短信网关产品ID未设置，不能开启服务"},
      {&sms::SmsSettings::password, "短信网关用户密码未设置，不能开启服务"},
      {&sms::SmsSettings::signature, "短信签名未设置，不能开启服务"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    sms::SmsSettings s = full();
    s.*(c.field) = QString();
    // Without autoSend, startUp() would not try to start sending and the check would have nothing
    // to refuse.
    s.autoSend = true;
    Fixture f(s);
    f.service.startUp();
    EXPECT_EQ(f.op.seen, QStringList{QStringLiteral("系统提示|") + QString::fromUtf8(c.message)});
    EXPECT_FALSE(f.service.running());
    EXPECT_FALSE(f.service.dispatchTimer().isActive());
  }
  // Nothing but autoSend is set here, yet one message is expected, the user name's: the check
  // stops at the first missing field instead of listing them.
  sms::SmsSettings empty;
  empty.autoSend = true;
  Fixture f(empty);
  f.service.startUp();
  EXPECT_EQ(f.op.seen, QStringList{QStringLiteral("系统提示|短信网关用户名未设置，不能开启服务")});
}

TEST(TextpostStartUp, StartAndStop) {
  sms::SmsSettings s = full();
  s.autoSend = true;
  Fixture f(s);
  // The spy is attached before startUp(), since the first state change is emitted during that
  // call.
  QSignalSpy panel(&f.service, &sms::TextpostService::serviceStateChanged);
  f.service.startUp();
  EXPECT_TRUE(f.service.running());
  EXPECT_TRUE(f.service.dispatchTimer().isActive());
  EXPECT_EQ(f.service.dispatchTimer().intervalMs(), 1000);
  f.service.stopService();
  EXPECT_FALSE(f.service.dispatchTimer().isActive());
  // An assertion, not an expectation: the lines below index both entries and must not run on a
  // shorter list.
  ASSERT_EQ(panel.size(), 2);
  EXPECT_EQ(panel[0][0].toString(), QStringLiteral("服务已启动"));
  EXPECT_EQ(panel[1][0].toString(), QStringLiteral("服务已经停止"));
  EXPECT_TRUE(f.op.seen.isEmpty());
}

TEST(TextpostService, TicksKeepTheirTimerOffOnlyWhileRunning) {
  Fixture f;
  f.add("等待发送", "2026-12-15 13:00:00");
  f.service.startUp();
  ASSERT_TRUE(f.service.startService());
  // The gateway is unreachable: the tick ends quietly and the timer runs on.
  EXPECT_EQ(f.service.dispatchTick().kind, sms::DispatchResult::GatewayDown);
  EXPECT_TRUE(f.service.dispatchTimer().isActive());
  // A tick that ends normally switches its timer back on. After stopService() it must not, or a
  // tick called late would restart a stopped service.
  f.service.stopService();
  f.service.dispatchTick();
  EXPECT_FALSE(f.service.dispatchTimer().isActive());
  // The status and balance timers do not depend on the sending service: their ticks leave them on
  // even though it is stopped.
  f.service.refreshStatus();
  EXPECT_TRUE(f.service.statusTimer().isActive());
  f.service.balanceTick();
  EXPECT_TRUE(f.service.balanceTimer().isActive());
}

// A slow gateway does not hold up the thread: the send waits on its own, the dispatch timer stays
// off while it is in flight, the journal holds it before it leaves, and the answer is written once.
TEST(TextpostService, SlowGatewayLeavesTheThreadLive) {
  // A delay of 3000 ms is long against both the 10 ms beat and the 200 ms gap allowed below, so a
  // send that blocked this thread would stand out clearly.
  SimProcess sim({"--mode", "slow", "--delay-ms", "3000"});
  Fixture f(full(), sim.address());
  f.add("等待发送", "2026-12-15 13:00:00");
  QList<sms::DispatchResult> results;
  QEventLoop loop;
  QObject::connect(&f.service, &sms::TextpostService::dispatched, &loop, [&](const sms::DispatchResult& r) {
    results << r;
    loop.quit();
  });
  // The beat runs many times, so failures are gathered with |= and stay set: one bad beat is
  // enough to fail the checks after the loop.
  int inFlightBeats = 0;
  bool timerOnInFlight = false, journalMissing = false, rowWritten = false;
  ThreadBeat beat([&] {
    // Beats before the tick and after the answer say nothing about a call in flight and are not
    // counted.
    if (!f.service.sendInFlight()) return;
    ++inFlightBeats;
    timerOnInFlight |= f.service.dispatchTimer().isActive();
    // While the send is out, the journal must hold exactly one entry, still without an answer. The
    // size is tested first, so the entry is looked at only when there is one.
    journalMissing |= f.service.journal().entries().size() != 1 ||
                      f.service.journal().entries().value(0).answer != sms::SendJournal::Answer::None;
    // The row must still count as waiting until the answer is back; a count of 0 would mean it was
    // written early.
    rowWritten |= f.count("等待发送") != 1;
  });
  ASSERT_TRUE(f.service.startService());
  beat.start();
  // Ends the loop if no result comes, so the test fails on the result count instead of hanging.
  // The limit covers both runs of the loop, because the timer is still pending when the first one
  // ends on a result.
  QTimer::singleShot(20000, &loop, &QEventLoop::quit);
  loop.exec();
  beat.stop();

  ASSERT_EQ(results.size(), 1);
  EXPECT_EQ(results[0].kind, sms::DispatchResult::Sent);
  EXPECT_LE(beat.worstGapMs(), 200);
  // A 3000 ms wait at one beat per 10 ms gives about 300 beats. Asking for more than 100 proves
  // that the thread kept turning and still leaves room for a loaded machine.
  EXPECT_GT(inFlightBeats, 100);
  EXPECT_FALSE(timerOnInFlight);
  EXPECT_FALSE(journalMissing);
  EXPECT_FALSE(rowWritten);
  // The entry is dropped once the answer stands in the database, so nothing is left to settle at a
  // later start.
  EXPECT_TRUE(f.service.journal().entries().isEmpty());
  EXPECT_TRUE(f.service.dispatchTimer().isActive());

  // The next tick finds nothing more to send.
  loop.exec();
  ASSERT_EQ(results.size(), 2);
  EXPECT_EQ(results[1].kind, sms::DispatchResult::Idle);
  EXPECT_EQ(f.count("已发送"), 1);
  EXPECT_EQ(sim.accepted().size(), 1);
}

// The balance query waits for a slow gateway on its own thread too: connect.ini is read before it
// leaves and the alarm is queued and its date written once the answer is back, on this thread.
TEST(TextpostService, SlowBalanceQueryLeavesTheThreadLive) {
  // The simulator reports a balance of 50, below the alarm count of 100 written next, so the
  // answer has to raise the alarm.
  SimProcess sim({"--mode", "slow", "--delay-ms", "2000", "--balance", "50"});
  Fixture f(full(), sim.address());
  f.ini.write(QStringLiteral("smsalarmcount"), QStringLiteral("100"));
  f.ini.write(QStringLiteral("smsalarmphone"), QStringLiteral("13800000009"));
  QList<sms::BalanceResult> results;
  QEventLoop loop;
  QObject::connect(&f.service, &sms::TextpostService::balanceChecked, &loop, [&](const sms::BalanceResult& r) {
    results << r;
    loop.quit();
  });
  // As with the send, a violation at one beat is kept until the checks after the loop.
  int inFlightBeats = 0;
  bool timerOnInFlight = false, rowWritten = false;
  ThreadBeat beat([&] {
    if (!f.service.balanceInFlight()) return;
    ++inFlightBeats;
    timerOnInFlight |= f.service.balanceTimer().isActive();
    // No message was added to this database, so a waiting row seen during the query could only be
    // the alarm, queued too early.
    rowWritten |= f.count("等待发送") != 0;
  });
  // startUp() is not called here, so the timer is started by hand; the tick below then runs at
  // once instead of after the interval.
  f.service.balanceTimer().start();
  beat.start();
  f.service.balanceTimer().tick();
  EXPECT_TRUE(f.service.balanceInFlight());
  QTimer::singleShot(20000, &loop, &QEventLoop::quit);
  loop.exec();
  beat.stop();

  ASSERT_EQ(results.size(), 1);
  EXPECT_EQ(results[0].kind, sms::BalanceResult::Alarm) << results[0].detail.toStdString();
  EXPECT_LE(beat.worstGapMs(), 200);
  // A 2000 ms delay allows about 200 beats; more than 50 shows that the thread was not held up.
  EXPECT_GT(inFlightBeats, 50);
  EXPECT_FALSE(timerOnInFlight);
  EXPECT_FALSE(rowWritten);
  // The one waiting row is the alarm message itself, queued after the answer came back.
  EXPECT_EQ(f.count("等待发送"), 1);
  EXPECT_EQ(f.ini.read(QStringLiteral("smsalarmday")), QStringLiteral("2026-12-16 17:00:00"));
  EXPECT_TRUE(f.service.balanceTimer().isActive());
  EXPECT_FALSE(f.service.balanceInFlight());
}

// Stopping while a send is in flight: the answer is still written, and the timer stays off.
TEST(TextpostService, StopWhileInFlightStillWritesTheAnswer) {
  SimProcess sim({"--mode", "slow", "--delay-ms", "500"});
  Fixture f(full(), sim.address());
  f.add("等待发送", "2026-12-15 13:00:00");
  ASSERT_TRUE(f.service.startService());
  // Ticks by hand so that the send is in flight at a known point, before the service is stopped.
  f.service.dispatchTimer().tick();
  ASSERT_TRUE(f.service.sendInFlight());
  f.service.stopService();
  EXPECT_EQ(f.service.dispatchTick().kind, sms::DispatchResult::Idle);  // no second send beside it
  QEventLoop loop;
  // Connected after the idle tick above, so nothing that tick may emit can end the loop; it ends
  // on the answer to the first send.
  QObject::connect(&f.service, &sms::TextpostService::dispatched, &loop, &QEventLoop::quit);
  QTimer::singleShot(20000, &loop, &QEventLoop::quit);
  loop.exec();
  EXPECT_FALSE(f.service.sendInFlight());
  EXPECT_EQ(f.count("已发送"), 1);
  EXPECT_FALSE(f.service.dispatchTimer().isActive());
  EXPECT_EQ(sim.accepted().size(), 1);
}

// Closing the service waits for the send in flight and writes its answer.
TEST(TextpostService, ClosingWaitsForTheSendInFlight) {
  SimProcess sim({"--mode", "slow", "--delay-ms", "500"});
  Fixture f(full(), sim.address());
  f.add("等待发送", "2026-12-15 13:00:00");
  {
    // A second service on the same database and gateway, so that the closing brace destroys it
    // with its send still out. No event loop runs here: the destructor itself has to wait about
    // 500 ms and write the answer, because the row is read straight afterwards.
    sms::TextpostService closing(*f.p.db, f.p.clock, f.ini, full(), f.gw, f.op);
    closing.dispatchTimer().tick();
    ASSERT_TRUE(closing.sendInFlight());
  }
  EXPECT_EQ(f.count("已发送"), 1);
  EXPECT_EQ(sim.accepted().size(), 1);
}

// The rows sit on the edges of 15 December: one second before it, its first and last seconds, and
// the first second of the 16th. A filter for that one day must take three of the five.
TEST(StatusRefresh, StateFilterIsBoundAndCountersFollowTheDates) {
  Fixture f;
  f.add("等待发送", "2026-12-14 23:59:59");
  f.add("等待发送", "2026-12-15 00:00:00");
  f.add("已发送", "2026-12-15 12:00:00");
  f.add("发送失败", "2026-12-15 23:59:59");
  f.add("已发送", "2026-12-16 00:00:00");
  const QDate d(2026, 12, 15);
  struct Case {
    QString state;
    int rows;
  };
  // 全部 and an empty state both mean no state filter. For 已发送 just one of the two sent rows lies
  // within the day. The last state carries a quote and an or: bound as a value it matches no row,
  // whereas pasted into the statement it would match them.
  for (const Case& c : {Case{"全部", 3}, Case{"", 3}, Case{"已发送", 1}, Case{"已发送' or '1'='1", 0}}) {
    SCOPED_TRACE(c.state.toStdString());
    f.service.setFilter({d, d, c.state});
    // Both spies are made after setFilter(), so they see what refreshStatus() emits and nothing
    // earlier.
    QSignalSpy list(&f.service, &sms::TextpostService::liveListLoaded);
    QSignalSpy counts(&f.service, &sms::TextpostService::countsChanged);
    f.service.refreshStatus();
    ASSERT_EQ(list.size(), 1);
    // Counted, then read a page at a time: the same rows, in the same order, as one whole read.
    const auto rows = list[0][0].value<sms::MessageRows>();
    EXPECT_EQ(rows.count(), c.rows);
    QStringList paged, whole;
    // Pages of two: three rows are read at offsets 0 and 2, the second page being half full, which
    // covers a full and a partial page.
    for (int offset = 0; offset < rows.count(); offset += 2)
      for (const store::SmsMessage& m : rows.page(offset, 2)) paged << m.fid + m.dateTime + m.state;
    for (const store::SmsMessage& m : sms::loadLiveList(*f.p.db, f.service.filter()))
      whole << m.fid + m.dateTime + m.state;
    EXPECT_EQ(paged, whole);
    // Goes from position to fid and back; a position off by one or an order that differs between
    // the two queries fails here.
    for (int i = 0; i < whole.size(); ++i) EXPECT_EQ(rows.positionOf(rows.page(i, 1).value(0).fid), i);
    // The row of the 16th exists in the table but falls outside the filter, so it has no position.
    EXPECT_EQ(rows.positionOf(f.p.db->value("select fid from sms_mess where fdatetime = '2026-12-16 00:00:00'")), -1);
    ASSERT_EQ(counts.size(), 1);
    // The counters are the same in each case, even where the list is empty: they follow the dates
    // and ignore the state.
    EXPECT_EQ(counts[0][0].value<sms::StatusCounts>(), (sms::StatusCounts{1, 1, 1}));
  }
  // One day more on each side takes in the two outer rows as well; the first and last dates then
  // show that the list runs from oldest to newest.
  f.service.setFilter({d.addDays(-1), d.addDays(1), "全部"});
  const QList<store::SmsMessage> all = sms::loadLiveList(*f.p.db, f.service.filter());
  ASSERT_EQ(all.size(), 5);
  EXPECT_EQ(all.first().dateTime, QStringLiteral("2026-12-14 23:59:59"));
  EXPECT_EQ(all.last().dateTime, QStringLiteral("2026-12-16 00:00:00"));
  EXPECT_EQ(sms::countStates(*f.p.db, d.addDays(-1), d.addDays(1)), (sms::StatusCounts{2, 2, 1}));
}

namespace {
// Every field behind a connect.ini key, as the file would hold it (the password unsealed).
QStringList described(const sms::SmsSettings& s) {
  QStringList out;
  // Walking the table means a key added there is compared without any change here. problem and
  // refusal are added by hand, so an unexpected complaint also makes two settings differ.
  for (const sms::SmsSetting& e : sms::kSmsSettingTable)
    out << QLatin1String(e.key) + QLatin1Char('=') + store::settingText(s, e);
  return out << s.problem << s.refusal;
}
}  // namespace

// Each key alone in the file changes its own field and nothing else; the alarm keys are the balance
// watch's, read at every tick, not at the start.
TEST(TextpostStartUp, EveryKeyLandsInItsOwnField) {
  const struct {
    const char *key, *text;
    // Applies the expected change to default settings. An empty function means the text must
    // change nothing: "yes" does not switch fautosend on. The port 99000 lies above 65535, so it
    // leaves the port at its default and sets the refusal.
    std::function<void(sms::SmsSettings&)> expect;
  } cases[] = {
      {"smsuser", "shuolan", [](sms::SmsSettings& s) { s.user = "shuolan"; }},
      {"smspwd", "p&w", [](sms::SmsSettings& s) { s.password = "p&w"; }},
      {"smsid", "411623", [](sms::SmsSettings& s) { s.productId = "411623"; }},
      {"smsqm", "【店】", [](sms::SmsSettings& s) { s.signature = "【店】"; }},
      {"fautosend", "1", [](sms::SmsSettings& s) { s.autoSend = true; }},
      {"fautosend", "yes", [](sms::SmsSettings&) {}},
      {"smsonlyyx", "1", [](sms::SmsSettings& s) { s.onlyMarketing = true; }},
      {"smshost", "sms.example", [](sms::SmsSettings& s) { s.gateway.host = "sms.example"; }},
      {"smsport", "9900", [](sms::SmsSettings& s) { s.gateway.port = 9900; }},
      {"smsport", "99000", [](sms::SmsSettings& s) { s.refusal = "smsport: 99000 is not a port number (1 to 65535)"; }},
      {"smsalarmcount", "100", [](sms::SmsSettings&) {}},
  };
  QStringList covered;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.key) + "=" + c.text);
    covered << QLatin1String(c.key);
    // A new folder for each case, so the file holds one key and nothing from the case before.
    TempParlour p;
    store::IniFile ini(p.path("connect.ini"));
    sms::SmsSettings expected;
    c.expect(expected);
    ini.write(QLatin1String(c.key), QString::fromUtf8(c.text));
    EXPECT_EQ(described(sms::readSmsSettings(ini, p.path("machine.key"))), described(expected));
  }
  // Guards the cases above: a key in the table that is read at start-up but has no case fails here
  // by name.
  for (const sms::SmsSetting& e : sms::kSmsSettingTable) {
    if (e.readAtStartUp) {
      EXPECT_TRUE(covered.contains(QLatin1String(e.key))) << e.key;
    }
  }
}
