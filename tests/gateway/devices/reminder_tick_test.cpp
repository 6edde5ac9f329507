/*
 * Drives the reminder timer by hand and checks which commands reach the terminals at which moment.
 * A test writes service lines, queued commands or room states to the database, sets the clock and
 * fires one tick; the tick reads those rows, sends what is due and marks it, so the next tick sees
 * what the last one left. Ticks within a test therefore have to run in time order. One test starts
 * its services through the command dispatcher instead, and the light command is also checked on
 * its own.
 */
#include <gtest/gtest.h>

#include "gateway/core/dispatcher.h"
#include "gateway/devices/reminder_tick.h"
#include "gateway/devices/room_lights.h"
#include "store/gbk.h"
#include "tests/gateway/devices/device_fixture.h"

namespace {

// Service ends and clock times are both built on this one date, so tests need to give only the
// time of day.
const QDate kDay(2026, 12, 15);

struct Reminders : DeviceParlour {
  using DeviceParlour::DeviceParlour;
  gateway::ReminderTick& tick() { return service->reminderTick(); }

  // Writes a running service line with its three reminder marks at 否, meaning that no reminder has
  // gone out yet.
  void serve(const QString& room, const QString& technician, const QTime& end) {
    p.db->exec(QStringLiteral("insert into zy_xfclient (froomname, fygid, fsdstate, fedatetime, fcz, fcz1, fcz2) "
                              "values (?, ?, '上点', ?, '否', '否', '否')"),
               {room, technician, store::dateTimeText(QDateTime(kDay, end))});
  }
  // Fires the timer directly, so no real time passes between ticks. The console is cleared first,
  // which makes the lines read afterwards those of this tick alone.
  QList<QByteArray> tickAt(const QTime& t) {
    p.clock.set(QDateTime(kDay, t));
    console.clear();
    service->reminderTimer().tick();
    return received();
  }
};

QList<QByteArray> gbkList(std::initializer_list<const char*> texts) {
  QList<QByteArray> out;
  for (const char* t : texts) out << store::gbk::encode(QString::fromUtf8(t));
  return out;
}

}  // namespace

TEST(ReminderTick, ServiceEndingInFourMinutesGetsEachReminderOnItsTick) {
  Reminders t;
  t.serve(QStringLiteral("足疗101"), QStringLiteral("5"), QTime(14, 4, 0));
  // Time is counted in minute boundaries, not elapsed seconds. With the end at 14:04:00, 14:05:59
  // is 119 seconds late but only one boundary past, while 14:06:00 is two. The third field is 0
  // for the early reminder and 1 for both the end and the overdue one.
  const struct {
    QTime at;
    QList<QByteArray> sent;
  } ticks[] = {
      {QTime(14, 0, 0), gbkList({"101#30#0#5#"})},  // five minutes or less to go
      {QTime(14, 0, 20), {}},                       // reminded once only
      {QTime(14, 3, 59), {}},                       // the end's minute not reached
      {QTime(14, 4, 0), gbkList({"101#30#1#5#"})},  // end reached
      {QTime(14, 5, 59), {}},                       // one minute boundary past the end
      {QTime(14, 6, 0), gbkList({"101#30#1#5#"})},  // two boundaries past: overdue
      {QTime(14, 30, 0), {}},
  };
  for (const auto& k : ticks) {
    SCOPED_TRACE(k.at.toString().toStdString());
    EXPECT_EQ(t.tickAt(k.at), k.sent);
  }
  // Three reminders went out and three marks are set; the marks are what keeps the 14:30 tick
  // silent.
  EXPECT_EQ(t.p.db->rows(QStringLiteral("select fcz, fcz1, fcz2 from zy_xfclient")),
            QList<store::Row>{store::Row({QStringLiteral("是"), QStringLiteral("是"), QStringLiteral("是")})});
}

// Services the terminal commands started, and one the front desk wrote without reminder marks, get
// their reminders like any other. Foot massage (足疗) lasts 60 minutes, an added clock 30.
TEST(ReminderTick, ServicesTheCommandsStartedAreReminded) {
  // Each tick falls four minutes before the expected end. A service started at 14:00 ends at 15:00
  // and is tried at 14:56; with an added clock it ends at 15:30 and is tried at 15:26. In the
  // technician change the reminder names 3, who clocked in, not the J0002 of the change request.
  const struct {
    const char* what;
    QStringList requests;  // sent at 14:00 to open bills of rooms 101-104
    QTime tick;
    QList<QByteArray> sent;
    bool frontDeskLine = false;
  } cases[] = {
      {"rotation, clock in",
       {"101#0#04#0#P0001#0#1#001#", "101#0#00#0#J0001#"},
       QTime(14, 56),
       gbkList({"101#30#0#1#"})},
      {"dispatch, clock in",
       {"102#0#03#0#P0001#2##001##", "102#0#00#0#J0002#"},
       QTime(14, 56),
       gbkList({"102#30#0#2#"})},
      {"technician change, clock in",
       {"103#0#04#0#P0001#1#0#001#", "103#0#10#0#J0002#", "103#0#00#0#J0003#"},
       QTime(14, 56),
       gbkList({"103#30#0#3#"})},
      {"add clock",
       {"104#0#04#0#P0001#0#1#001#", "104#0#00#0#J0001#", "104#0#11#0#J0001#1###"},
       QTime(15, 26),
       gbkList({"104#30#0#1#"})},
      {"front-desk line without marks", {}, QTime(14, 56), gbkList({"105#30#0#9#"}), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A new database for each case keeps one case's services out of the next one's tick.
    Reminders t;
    gateway::GatewaySettings settings;
    settings.board = gateway::Board::Big;
    settings.addClockInRoom = true;
    // The context works on the same database as the service, so the lines the commands write are
    // the ones the tick later reads.
    gateway::Context ctx(*t.p.db, t.p.clock, settings, t.console, &t.op);
    for (const char* room : {"101", "102", "103", "104", "105"}) {
      const QString name = QStringLiteral("足疗") + QLatin1String(room);
      // The room number doubles as the bill number, and the bill is tied to the room in both the
      // main and the bed table.
      t.p.db->exec(QStringLiteral("insert into zy_xfmain (fxfdid, froomname, fstate) values (?, ?, '未结账')"),
                   {room, name});
      t.p.db->exec(QStringLiteral("insert into zy_xfdroombed (fxfdid, froomname) values (?, ?)"), {room, name});
    }
    // This insert leaves out the three mark columns altogether; such a line must still count as
    // not yet reminded.
    if (c.frontDeskLine)
      t.p.db->exec(
          QStringLiteral("insert into zy_xfclient (froomname, fygid, fsdstate, fedatetime) "
                         "values ('足疗105', '9', '上点', '2026-12-15 15:00:00')"));
    // The clock has to be set before the requests, because the services' end times are reckoned
    // from it.
    t.p.clock.set(QDateTime(kDay, QTime(14, 0)));
    for (const QString& r : c.requests) {
      const QString reply =
          gateway::dispatch(ctx, gateway::Request::parse(store::gbk::encode(r)), gateway::commandTable());
      // Replies starting with f1 or f3 count as accepted. A refused request ends the whole test
      // here, since a missing reminder later on would hide the real cause.
      ASSERT_TRUE(reply.startsWith(QLatin1String("f1")) || reply.startsWith(QLatin1String("f3")))
          << reply.toStdString();
    }
    // Every line a command wrote starts with its marks at "否".
    EXPECT_EQ(t.p.db->value(QStringLiteral("select count(*) from zy_xfclient where froomname <> '足疗105' and "
                                           "fcz = '否' and fcz1 = '否' and fcz2 = '否'")),
              t.p.db->value(QStringLiteral("select count(*) from zy_xfclient where froomname <> '足疗105'")));
    EXPECT_EQ(t.tickAt(c.tick), c.sent);
  }
}

TEST(ReminderTick, ConsoleLinesNameRoomTechnicianAndCommand) {
  Reminders t;
  t.serve(QStringLiteral("足疗101"), QStringLiteral("5"), QTime(14, 4, 0));
  t.tickAt(QTime(14, 0, 0));
  EXPECT_EQ(t.console.lines(),
            QStringList({QStringLiteral("足疗101房间-5技师5分钟催钟"), QStringLiteral("发送101#30#0#5#")}));
}

TEST(ReminderTick, WithBothSwitchesOffOnlyTheOverdueReminderIsSent) {
  // The extra keys are written to the ini file before the service opens. With both at 0 the early
  // and the end reminder are dropped, and the overdue one at two minutes past still goes out.
  Reminders t(true, {{QStringLiteral("fcz1"), QStringLiteral("0")}, {QStringLiteral("fcz2"), QStringLiteral("0")}});
  t.serve(QStringLiteral("足疗101"), QStringLiteral("5"), QTime(14, 4, 0));
  EXPECT_TRUE(t.tickAt(QTime(14, 0, 0)).isEmpty());
  EXPECT_TRUE(t.tickAt(QTime(14, 4, 0)).isEmpty());
  EXPECT_EQ(t.tickAt(QTime(14, 6, 0)), gbkList({"101#30#1#5#"}));
}

TEST(ReminderTick, OneReminderOfAKindPerRoomPerTick) {
  Reminders t;
  t.serve(QStringLiteral("足疗101"), QStringLiteral("5"), QTime(14, 3, 0));
  t.serve(QStringLiteral("足疗101"), QStringLiteral("9"), QTime(14, 4, 0));
  t.serve(QStringLiteral("足疗102"), QStringLiteral("7"), QTime(14, 4, 0));
  QList<QByteArray> first = t.tickAt(QTime(14, 0, 0));
  // Sorted because the order between rooms is not part of the check. What matters is that
  // technician 9 is held back, as room 101 already had an early reminder in this tick.
  std::sort(first.begin(), first.end());
  EXPECT_EQ(first, gbkList({"101#30#0#5#", "102#30#0#7#"}));
  // Technician 5 is marked by now, so the room's next early reminder is free for 9.
  EXPECT_EQ(t.tickAt(QTime(14, 0, 20)), gbkList({"101#30#0#9#"}));
}

TEST(ReminderTick, RoomWithoutUsableAddressIsMarkedAndHoldsNoOneBack) {
  Reminders t;
  t.p.db->exec(QStringLiteral("update zy_room set fip='' where fh='101'"));
  t.p.db->exec(QStringLiteral("update zy_room set fip='room-102' where fh='102'"));
  t.serve(QStringLiteral("足疗101"), QStringLiteral("5"), QTime(14, 4, 0));
  t.serve(QStringLiteral("足疗102"), QStringLiteral("6"), QTime(14, 4, 0));
  t.serve(QStringLiteral("足疗103"), QStringLiteral("7"), QTime(14, 4, 0));
  // Room 101 has an empty address and 102 one that does not parse; neither may stop the loop
  // before it reaches 103.
  EXPECT_EQ(t.tickAt(QTime(14, 0, 0)), gbkList({"103#30#0#7#"}));
  // The two undeliverable reminders are marked too, so they are not tried again on later ticks,
  // and the console still shows a send line for 101.
  EXPECT_EQ(t.p.db->value(QStringLiteral("select count(*) from zy_xfclient where fcz='是'")), QStringLiteral("3"));
  EXPECT_TRUE(t.console.lines().contains(QStringLiteral("发送101#30#0#5#")));
}

TEST(ReminderTick, QueuedCommandsGoOutOnePerTickInQueueOrder) {
  Reminders t;
  // The room number is taken from the first three characters of the command.
  for (const char* cmd : {"102#50#7#", "103#50#8#"})
    t.p.db->exec(QStringLiteral("insert into zy_yycmd (fh, fcmd, flage) values (?, ?, '否')"),
                 {QString::fromLatin1(cmd).left(3), QString::fromLatin1(cmd)});
  EXPECT_EQ(t.tickAt(QTime(14, 0, 0)), gbkList({"102#50#7#"}));
  EXPECT_EQ(t.console.lines(), QStringList{QStringLiteral("发送102#50#7#")});
  EXPECT_EQ(t.tickAt(QTime(14, 0, 20)), gbkList({"103#50#8#"}));
  EXPECT_TRUE(t.tickAt(QTime(14, 0, 40)).isEmpty());
  // A command that was sent stays in the table with its flag turned to 是, which is why the third
  // tick finds nothing.
  EXPECT_EQ(t.p.db->value(QStringLiteral("select count(*) from zy_yycmd where flage='是'")), QStringLiteral("2"));
}

TEST(ReminderTick, LightsFollowRoomStatesOnlyInAQuietTick) {
  Reminders t(true, {{QStringLiteral("fmp"), QStringLiteral("1")}});
  // Only four rooms keep a terminal, each in a state of its own.
  t.p.db->exec(QStringLiteral("update zy_room set fip='' where fh not in ('101', '102', '103', '104', '105')"));
  t.p.db->exec(QStringLiteral("update zy_room set fstate='占用', ffzstate='服务' where fh='101'"));
  t.p.db->exec(QStringLiteral("update zy_room set fstate='占用' where fh='102'"));
  t.p.db->exec(QStringLiteral("update zy_room set fstate='超时' where fh='103'"));
  t.p.db->exec(QStringLiteral("update zy_room set fstate='清洁' where fh='104'"));

  // Rooms 101 to 105 keep an address, but 104 is being cleaned and gets no light command, so four
  // datagrams arrive. Room 101 differs from 102 only by its service flag, which turns the last
  // field to 1.
  QList<QByteArray> quiet = t.tickAt(QTime(14, 0, 0));
  std::sort(quiet.begin(), quiet.end());
  EXPECT_EQ(quiet, gbkList({"101#40#1#1#", "102#40#1#0#", "103#40#2#0#", "105#40#0#0#"}));
  EXPECT_TRUE(t.console.lines().isEmpty());

  t.serve(QStringLiteral("足疗102"), QStringLiteral("5"), QTime(14, 4, 0));
  // A tick that sends a reminder sends no lights, and the next one shows the same for a queued
  // command.
  EXPECT_EQ(t.tickAt(QTime(14, 0, 20)), gbkList({"102#30#0#5#"}));
  t.p.db->exec(QStringLiteral("insert into zy_yycmd (fh, fcmd, flage) values ('101', '101#50#7#', '否')"));
  EXPECT_EQ(t.tickAt(QTime(14, 0, 40)), gbkList({"101#50#7#"}));
}

TEST(RoomLights, CommandForEachStateAndServiceFlag) {
  // The flag 服务 is looked at before the state: 清洁 alone gives no command, but with the flag it
  // gives 1#1. An empty result means that the lamp is left as it is.
  const struct {
    const char *state, *flag, *command;
  } cases[] = {
      {"空闲", "", "101#40#0#0#"},
      {"占用", "", "101#40#1#0#"},
      {"下点", "", "101#40#2#0#"},
      {"超时", "", "101#40#2#0#"},
      {"结账", "", "101#40#2#0#"},
      {"清洁", "", ""},
      {"停用", "", ""},
      {"清洁", "服务", "101#40#1#1#"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(gateway::lightCommand(QStringLiteral("101"), QString::fromUtf8(c.state), QString::fromUtf8(c.flag)),
              QString::fromUtf8(c.command))
        << c.state << c.flag;
}
