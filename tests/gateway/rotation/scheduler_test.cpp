/*
 * Drives the scheduler at chosen clock times and checks what it leaves in the technician table
 * zy_yg, the demand table zy_xfclient and the announcement table zy_jsyy. A new Scheduler is built
 * for every run over the fixture's database, clock, settings and console, so whatever lasts from
 * one tick to the next lives in those and not in the object. A test writes its rows, sets the
 * clock with at() and only then ticks, because the result depends on the time at that moment. The
 * first fixture serves duty flags, shift ends and circle windows; the second starts with everybody
 * busy and serves the assignment tests.
 */
#include "gateway/rotation/scheduler.h"
#include "tests/gateway/rotation/rotation_fixture.h"

// There is one technician per shift, so the four words of states() read as early, middle, late and
// fixed. 1 and 2 are men, 3 and 4 women, which the assignment tests use to control who fits a
// demand.
class SchedulerTest : public RotationTest {
 protected:
  SchedulerTest() {
    tech({.id = "1", .sex = male(), .shift = "早班"});
    tech({.id = "2", .sex = male(), .shift = "中班"});
    tech({.id = "3", .sex = female(), .shift = "晚班"});
    tech({.id = "4", .sex = female(), .shift = "固定班"});
  }
  // Every technician idle and on duty again, then one tick at the given time.
  void tickAt(const QString& when) {
    // The reset comes before the tick, so a case sees the work of this one tick and nothing left
    // by the case before it.
    exec(QStringLiteral("update zy_yg set fstate = '空闲', fdb = '上班'"));
    at(when);
    gateway::Scheduler(*p.db, p.clock, settings, console).tick();
  }
  QString states() {
    QStringList s;
    // The order by fygid ties each word to a technician; without it SQL promises no row order and
    // the comparisons would mean nothing.
    for (const store::Row& r : rows(QStringLiteral("select fstate from zy_yg order by fygid"))) s << r.value(0);
    return s.join(QLatin1Char(' '));
  }
};

TEST_F(SchedulerTest, DutyFlagsAreSetAroundNoonOnly) {
  const struct {
    const char* time;
    bool set;
  } cases[] = {{"2026-12-15 11:59:59", false},
               {"2026-12-15 12:00:00", true},
               {"2026-12-15 12:05:00", true},
               {"2026-12-15 12:10:59", true},
               {"2026-12-15 12:11:00", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.time);
    // All four start as resting, so a count of 4 can only come from this tick. The window takes in
    // the whole minute 12:10: 12:10:59 still sets the flags, 12:11:00 does not.
    exec(QStringLiteral("update zy_yg set fdb = '休息'"));
    at(QString::fromLatin1(c.time));
    gateway::Scheduler(*p.db, p.clock, settings, console).tick();
    EXPECT_EQ(value(QStringLiteral("select count(*) from zy_yg where fdb = '上班'")), c.set ? "4" : "0");
  }
}

// A shift end is judged within a working day that runs past midnight and gives way to the next at
// 09:00. An end of 22:00 therefore still counts as passed at 03:00 and at 08:59:59, while at 09:00
// it sends nobody off. An end of 02:00 belongs to the following morning: at 23:00 the late shift
// is still at work, and it goes off at exactly 02:00.
TEST_F(SchedulerTest, IdleOnDutyTechniciansGoOffDutyAfterTheirShift) {
  settings.autoOffDuty = true;
  // Fixed and middle shifts end at 23:59:59 and 22:00:00 unless a case says otherwise.
  settings.fixedEnd = QTime(23, 59, 59);
  settings.middleEnd = QTime(22, 0);
  const struct {
    const char* name;
    QTime early, late;
    QString now, states;  // states of 1 early, 2 middle, 3 late, 4 fixed
  } cases[] = {
      {"early ends 22:00, one second before", QTime(22, 0), QTime(23, 59, 59), "2026-12-15 21:59:59",
       "空闲 空闲 空闲 空闲"},
      {"early ends 22:00, at the end", QTime(22, 0), QTime(23, 59, 59), "2026-12-15 22:00:00", "下班 下班 空闲 空闲"},
      {"early ended yesterday, 03:00", QTime(22, 0), QTime(23, 59, 59), "2026-12-16 03:00:00", "下班 下班 下班 下班"},
      {"a new working day at 09:00", QTime(22, 0), QTime(23, 59, 59), "2026-12-16 09:00:00", "空闲 空闲 空闲 空闲"},
      {"late 23:59:59 seen at 07:30 next morning", QTime(22, 0), QTime(23, 59, 59), "2026-12-16 07:30:00",
       "下班 下班 下班 下班"},
      {"late 23:59:59, just before", QTime(22, 0), QTime(23, 59, 59), "2026-12-15 23:59:58", "下班 下班 空闲 空闲"},
      {"late ends 02:00, evening before", QTime(22, 0), QTime(2, 0), "2026-12-15 23:00:00", "下班 下班 空闲 空闲"},
      {"late ends 02:00, 01:59", QTime(22, 0), QTime(2, 0), "2026-12-16 01:59:00", "下班 下班 空闲 下班"},
      {"late ends 02:00, at 02:00", QTime(22, 0), QTime(2, 0), "2026-12-16 02:00:00", "下班 下班 下班 下班"},
      {"late ends 02:00, 08:59:59", QTime(22, 0), QTime(2, 0), "2026-12-16 08:59:59", "下班 下班 下班 下班"},
      {"late ends 02:00, 09:00", QTime(22, 0), QTime(2, 0), "2026-12-16 09:00:00", "空闲 空闲 空闲 空闲"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    settings.earlyEnd = c.early;
    settings.lateEnd = c.late;
    tickAt(c.now);
    EXPECT_EQ(states(), c.states);
  }
  // Only idle technicians on duty are sent off.
  exec(QStringLiteral("update zy_yg set fstate = '空闲', fdb = '上班'"));
  // 1 and 2 are both past their 22:00 end, so only being busy or resting keeps them as they are. 3
  // and 4 stay because the last case left the late end at 02:00 and the fixed shift runs to
  // 23:59:59. tickAt() would wipe this preparation, hence the direct tick.
  exec(QStringLiteral("update zy_yg set fstate = '占用' where fygid = '1'"));
  exec(QStringLiteral("update zy_yg set fdb = '休息' where fygid = '2'"));
  at(QStringLiteral("2026-12-15 22:30:00"));
  gateway::Scheduler(*p.db, p.clock, settings, console).tick();
  EXPECT_EQ(states(), QStringLiteral("占用 空闲 空闲 空闲"));
  // Switched off: nobody.
  settings.autoOffDuty = false;
  tickAt(QStringLiteral("2026-12-16 03:00:00"));
  EXPECT_EQ(states(), QStringLiteral("空闲 空闲 空闲 空闲"));
}

TEST_F(SchedulerTest, CircleWindowsCloseAQuarterHourBeforeTheirEnd) {
  settings.earlyCircle = true;  // early 16:00:00 to 17:30:00
  settings.lateCircle = true;   // late 16:00:00 to 19:00:00
  const struct {
    const char* now;
    QString states;
  } cases[] = {
      {"2026-12-15 15:59:59", "空闲 空闲 空闲 空闲"}, {"2026-12-15 16:00:00", "圈牌 空闲 圈牌 空闲"},
      {"2026-12-15 17:14:59", "圈牌 空闲 圈牌 空闲"}, {"2026-12-15 17:15:00", "空闲 空闲 圈牌 空闲"},
      {"2026-12-15 18:44:59", "空闲 空闲 圈牌 空闲"}, {"2026-12-15 18:45:00", "空闲 空闲 空闲 空闲"},
  };
  // The start counts as inside the window and the closing moment as outside. For the early shift
  // 17:30 less 15 minutes is 17:15:00, so 17:14:59 is the last second that gives 圈牌.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.now);
    tickAt(QString::fromLatin1(c.now));
    EXPECT_EQ(states(), c.states);
  }
  // A window end that is not a time ends the tick there: the assignment after it does not run.
  settings.middleCircle = true;
  settings.middleCircleTo = QTime();
  settings.assignWhenShort = true;
  // An idle man is at hand for this demand, so an empty fygid below means the assignment was not
  // reached, not that nobody fitted.
  waitingDemand(QStringLiteral("足疗101"), QStringLiteral("足疗"), male(), QStringLiteral("2026-12-15 13:00:00"));
  exec(QStringLiteral("update zy_yg set fstate = '空闲'"));
  at(QStringLiteral("2026-12-15 16:30:00"));
  EXPECT_THROW(gateway::Scheduler(*p.db, p.clock, settings, console).tick(), std::invalid_argument);
  EXPECT_EQ(value(QStringLiteral("select fygid from zy_xfclient")), QString());
}

// Everybody is busy since 08:00 at the start, so a test frees just the technicians it wants
// considered.
class AssignmentTest : public SchedulerTest {
 protected:
  AssignmentTest() {
    settings.assignWhenShort = true;
    exec(QStringLiteral("update zy_yg set fstate = '占用', fsdtime = '2026-12-15 08:00:00'"));
    at(QStringLiteral("2026-12-15 14:00:00"));
  }
  // Runs the assignment step alone and returns how many demands got a technician;
  // Scheduler::tick() goes through the whole tick.
  int tick() { return gateway::Scheduler(*p.db, p.clock, settings, console).assignWaiting(); }
};

TEST_F(AssignmentTest, OldestDemandGetsTheTechnicianWhoBecameIdle) {
  // Room 102 is entered first but has waited ten minutes less, so the result tells waiting time
  // from insertion order.
  waitingDemand(QStringLiteral("足疗102"), QStringLiteral("足疗"), female(), QStringLiteral("2026-12-15 13:10:00"));
  waitingDemand(QStringLiteral("足疗101"), QStringLiteral("足疗"), female(), QStringLiteral("2026-12-15 13:00:00"));
  gateway::Scheduler(*p.db, p.clock, settings, console).tick();
  EXPECT_EQ(count(QStringLiteral("zy_jsyy")), 0);  // nobody idle yet

  exec(QStringLiteral("update zy_yg set fstate = '空闲' where fygid = '3'"));
  at(QStringLiteral("2026-12-15 14:05:00"));
  gateway::Scheduler(*p.db, p.clock, settings, console).tick();
  // On assignment fddtime changes from the start of the wait, 13:00, to the time of the tick,
  // 14:05. The demand still waiting keeps its 13:10 and with it its place.
  EXPECT_EQ(rows(QStringLiteral("select froomname, fygid, fygname, fld, fddtime from zy_xfclient order by fid")),
            (QList<store::Row>{{"足疗102", "", "", "轮单", "2026-12-15 13:10:00"},
                               {"足疗101", "3", "技师3", "轮单", "2026-12-15 14:05:00"}}));
  EXPECT_EQ(rows(QStringLiteral(
                "select froomname, fygid, fygname, fspname, ftext, fdatetime, fstate, fpfstate from zy_jsyy")),
            (QList<store::Row>{{"足疗101", "3", "技师3", "足疗", "3号,足疗,系统轮钟,足疗101房", "2026-12-15 14:05:00",
                                "未确定", "未播放"}}));
  // The old fsdtime of 08:00 ends up in flztime, while fsdtime takes the time of the assignment.
  EXPECT_EQ(rows(QStringLiteral("select fstate, fsdtime, flztime from zy_yg where fygid = '3'")),
            (QList<store::Row>{{"占用", "2026-12-15 14:05:00", "2026-12-15 08:00:00"}}));
  EXPECT_EQ(console.lines(), QStringList{QStringLiteral("3号,足疗,系统轮钟,足疗101房")});
}

TEST_F(AssignmentTest, ACommandRunsOnePassThroughItsContext) {
  waitingDemand(QStringLiteral("足疗101"), QStringLiteral("足疗"), male(), QStringLiteral("2026-12-15 13:00:00"));
  exec(QStringLiteral("update zy_yg set fstate = '空闲' where fygid = '2'"));
  gateway::Context ctx{*p.db, p.clock, settings, console};
  gateway::runSchedulerPass(ctx);
  EXPECT_EQ(value(QStringLiteral("select fygid from zy_xfclient")), QStringLiteral("2"));
  EXPECT_EQ(console.lines(), QStringList{QStringLiteral("2号,足疗,系统轮钟,足疗101房")});
}

TEST_F(AssignmentTest, ExclusionsSexAndTheSwitchAreHonoured) {
  exec(QStringLiteral("update zy_yg set fstate = '空闲' where fygid in ('1', '3')"));
  exec(QStringLiteral("insert into zy_hjs (froomname, fygid) values ('足疗101', '3')"));
  waitingDemand(QStringLiteral("足疗101"), QStringLiteral("足疗"), female(), QStringLiteral("2026-12-15 13:00:00"));
  settings.assignWhenShort = false;
  gateway::Scheduler(*p.db, p.clock, settings, console).tick();
  waitingDemand(QStringLiteral("足疗102"), QStringLiteral("足疗"), QStringLiteral("不限"),
                QStringLiteral("2026-12-15 13:05:00"));
  EXPECT_EQ(count(QStringLiteral("zy_jsyy")), 0);
  settings.assignWhenShort = true;
  // Room 101 excludes the only idle woman; any sex other than "女" asks for a man.
  EXPECT_EQ(tick(), 1);
  // Room 101 has waited longer and stays open, yet room 102 is served: a demand nobody can meet
  // does not hold up the ones behind it.
  EXPECT_EQ(rows(QStringLiteral("select froomname, fygid from zy_xfclient order by fid")),
            (QList<store::Row>{{"足疗101", ""}, {"足疗102", "1"}}));
  // Without a known board nobody is assigned.
  exec(QStringLiteral("update zy_yg set fstate = '空闲' where fygid = '4'"));
  settings.board = gateway::Board::None;  // zy_dm.flzgz "别的"
  EXPECT_EQ(tick(), 0);
}

TEST_F(AssignmentTest, AFailedStatementLeavesNoHalfWrittenAssignment) {
  waitingDemand(QStringLiteral("足疗101"), QStringLiteral("足疗"), female(), QStringLiteral("2026-12-15 13:00:00"));
  exec(QStringLiteral("update zy_yg set fstate = '空闲' where fygid = '3'"));
  // The abort hits the insert into zy_jsyy, one of three tables an assignment writes. The snapshot
  // compares all columns of the other two, so a technician left busy without a demand, or the
  // reverse, would show.
  exec(QStringLiteral(
      "create trigger call_fails before insert on zy_jsyy begin select raise(abort, 'announcements down'); end"));
  auto snapshot = [this] {
    return rows(QStringLiteral("select * from zy_xfclient")) + rows(QStringLiteral("select * from zy_yg"));
  };
  const QList<store::Row> before = snapshot();
  EXPECT_THROW(tick(), store::DbError);
  EXPECT_EQ(snapshot(), before);
  // The line is for an assignment that is stored, so a rolled back one must print nothing.
  EXPECT_TRUE(console.lines().isEmpty());
  // Once the announcements work again, the next tick makes the whole assignment.
  exec(QStringLiteral("drop trigger call_fails"));
  EXPECT_EQ(tick(), 1);
  EXPECT_EQ(value(QStringLiteral("select fygid from zy_xfclient")), QStringLiteral("3"));
}
