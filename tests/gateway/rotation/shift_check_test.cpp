#include "gateway/rotation/shift_check.h"
#include "gateway/rotation/shift_change.h"
#include "store/config.h"
#include "tests/gateway/rotation/rotation_fixture.h"
#include "tests/support/read_only_path.h"
#include "tests/support/tiny_filesystem.h"

// The times fall from 10:00 to 07:00 as the ids rise, so an order by time cannot be mistaken for
// one by id. Technician 4 is given no adjustment and reads as 0 in fjl.
class ShiftCheckTest : public RotationTest {
 protected:
  ShiftCheckTest() {
    tech({.id = "1", .sex = male(), .sdtime = "2026-12-15 10:00:00", .shift = "早班", .adjust = "2"});
    tech({.id = "2", .sex = male(), .sdtime = "2026-12-15 09:00:00", .shift = "中班", .adjust = "1"});
    tech({.id = "3", .sex = female(), .sdtime = "2026-12-15 08:00:00", .shift = "晚班", .adjust = "3"});
    tech({.id = "4", .sex = female(), .sdtime = "2026-12-15 07:00:00", .shift = "固定班"});
  }
  gateway::ShiftCheck check(store::IniFile& file, gateway::Board board = gateway::Board::Big) {
    return gateway::ShiftCheck(*p.db, p.clock, file, board, console, false);
  }
  // The name goes into the SQL text because a column name cannot be a bound value. Words come in
  // id order; fsdtime itself contains a space, so there each technician takes up two words.
  QString column(const char* name) {
    QStringList s;
    for (const store::Row& r : rows(QStringLiteral("select %1 from zy_yg order by fygid").arg(QLatin1String(name))))
      s << r.value(0);
    return s.join(QLatin1Char(' '));
  }

  store::IniFile ini{p.path(QStringLiteral("connect.ini"))};
};

TEST_F(ShiftCheckTest, DailySwapOnceADayFromTwoInTheMorning) {
  ini.write(QStringLiteral("autohb"), QStringLiteral("1"));
  ini.write(QStringLiteral("fdate"), QStringLiteral("2026-12-15"));
  gateway::ShiftCheck c = check(ini);
  // fdate is a day old at all four times, so only the hour holds the swap back. The permitted time
  // is not simply everything after 02:00: 02:00:05 swaps, 03:30:00 and 04:59:59 do not, and
  // 06:00:00 does again in SwapAndRankingAreOneUnit.
  for (const char* skipped :
       {"2026-12-16 00:30:00", "2026-12-16 01:30:00", "2026-12-16 03:30:00", "2026-12-16 04:59:59"}) {
    SCOPED_TRACE(skipped);
    at(QString::fromLatin1(skipped));
    c.tick();
    EXPECT_EQ(column("fbc"), QStringLiteral("早班 中班 晚班 固定班"));
  }
  at(QStringLiteral("2026-12-16 02:00:05"));
  c.tick();
  EXPECT_EQ(column("fbc"), QStringLiteral("晚班 中班 早班 固定班"));
  EXPECT_EQ(ini.read(QStringLiteral("fdate")), QStringLiteral("2026-12-16"));
  // The daily swap clears the adjustments, unlike the periodic one in the next test.
  EXPECT_EQ(column("fjl"), QStringLiteral("0 0 0 0"));
  EXPECT_EQ(console.lines(), QStringList{QStringLiteral("更换技师班次成功！")});
  // zy_jspb names technician 1, who had the early shift before the swap; by now it is technician 3
  // who has it.
  EXPECT_EQ(rows(QStringLiteral("select fygid, fpb from zy_jspb")), (QList<store::Row>{{"1", "早班"}}));
  at(QStringLiteral("2026-12-16 02:00:15"));
  c.tick();
  EXPECT_EQ(column("fbc"), QStringLiteral("晚班 中班 早班 固定班"));
  EXPECT_EQ(console.lines().size(), 1);
  // Switched off: no swap on the next day either.
  ini.write(QStringLiteral("autohb"), QStringLiteral("0"));
  at(QStringLiteral("2026-12-17 10:00:00"));
  c.tick();
  EXPECT_EQ(column("fbc"), QStringLiteral("晚班 中班 早班 固定班"));
}

TEST_F(ShiftCheckTest, PeriodicSwapMovesTheDateOnAndKeepsAdjustments) {
  ini.write(QStringLiteral("fdshb"), QStringLiteral("1"));
  ini.write(QStringLiteral("fdate"), QStringLiteral("2026-12-15"));
  ini.write(QStringLiteral("fdatelong"), QStringLiteral("x"));
  gateway::ShiftCheck c = check(ini);
  at(QStringLiteral("2026-12-15 10:00:00"));
  // An interval that is not a number stops the check before anything is swapped.
  EXPECT_THROW(c.tick(), std::invalid_argument);
  EXPECT_EQ(column("fbc"), QStringLiteral("早班 中班 晚班 固定班"));
  ini.write(QStringLiteral("fdatelong"), QStringLiteral("7"));
  c.tick();
  EXPECT_EQ(column("fbc"), QStringLiteral("晚班 中班 早班 固定班"));
  // The next date is 2026-12-15 plus 7 days. It now lies in the future, which is why the tick that
  // follows swaps nothing.
  EXPECT_EQ(ini.read(QStringLiteral("fdate")), QStringLiteral("2026-12-22"));
  EXPECT_EQ(column("fjl"), QStringLiteral("2 1 3 0"));
  c.tick();
  EXPECT_EQ(column("fbc"), QStringLiteral("晚班 中班 早班 固定班"));
}

// A periodic swap date that passed while the gateway was stopped is made up at the next check from
// 02:00, once that day, and the next date keeps the rhythm of the missed one.
TEST_F(ShiftCheckTest, MissedPeriodicSwapIsMadeUpAndKeepsTheRhythm) {
  const struct {
    const char* missed;
    const char* days;
    const char* next;
  } cases[] = {
      {"2026-12-10", "7", "2026-12-17"},  // missed by six days
      {"2026-12-09", "7", "2026-12-23"},  // a whole period: today would have been the next date
      {"2026-11-30", "3", "2026-12-18"},  // several periods
      {"2026-12-15", "1", "2026-12-17"},  // yesterday, daily rhythm
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.missed);
    exec(QStringLiteral("delete from zy_shiftswap"));
    exec(QStringLiteral("update zy_yg set fbc = case fygid when '1' then '早班' when '3' then '晚班' else fbc end"));
    console.clear();
    ini.write(QStringLiteral("fdshb"), QStringLiteral("1"));
    ini.write(QStringLiteral("fdatelong"), QString::fromLatin1(c.days));
    ini.write(QStringLiteral("fdate"), QString::fromLatin1(c.missed));
    at(QStringLiteral("2026-12-16 01:59:55"));
    check(ini).tick();
    EXPECT_EQ(column("fbc"), QStringLiteral("早班 中班 晚班 固定班"));
    at(QStringLiteral("2026-12-16 02:00:05"));
    check(ini).tick();
    EXPECT_EQ(column("fbc"), QStringLiteral("晚班 中班 早班 固定班"));
    EXPECT_EQ(ini.read(QStringLiteral("fdate")), QLatin1String(c.next));
    EXPECT_EQ(column("fjl"), QStringLiteral("2 1 3 0"));
    EXPECT_EQ(console.lines(), QStringList{QStringLiteral("更换技师班次成功！")});
    // Restarted the same day with the old date put back: the day's swap is made already.
    ini.write(QStringLiteral("fdate"), QString::fromLatin1(c.missed));
    at(QStringLiteral("2026-12-16 09:00:00"));
    check(ini).tick();
    EXPECT_EQ(column("fbc"), QStringLiteral("晚班 中班 早班 固定班"));
    EXPECT_EQ(ini.read(QStringLiteral("fdate")), QLatin1String(c.next));
  }
}

TEST_F(ShiftCheckTest, MissedPeriodicSwapNeedsAnIntervalOfDays) {
  ini.write(QStringLiteral("fdshb"), QStringLiteral("1"));
  ini.write(QStringLiteral("fdate"), QStringLiteral("2026-12-10"));
  at(QStringLiteral("2026-12-16 10:00:00"));
  for (const char* days : {"0", "-7", "x"}) {
    SCOPED_TRACE(days);
    ini.write(QStringLiteral("fdatelong"), QString::fromLatin1(days));
    EXPECT_THROW(check(ini).tick(), std::invalid_argument);
    EXPECT_EQ(column("fbc"), QStringLiteral("早班 中班 晚班 固定班"));
    EXPECT_EQ(ini.read(QStringLiteral("fdate")), QStringLiteral("2026-12-10"));
  }
}

TEST_F(ShiftCheckTest, AFailedDateWriteDoesNotSwapAgainTheSameDay) {
  const QString name = p.path(QStringLiteral("unwritable.ini"));
  {
    // The inner block closes the file, so its text is on disk before IniFile reads it and the path
    // is made read-only.
    QFile f(name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[connect]\r\nautohb=1\r\nfdate=2026-12-15\r\n");
  }
  store::IniFile unwritable(name);
  // Reading works, writing fails: through a temporary file and in place alike.
  ReadOnlyPath readOnly(name);
  if (!readOnly.ok()) GTEST_SKIP() << readOnly.why().toStdString();
  gateway::ShiftCheck c = check(unwritable);
  at(QStringLiteral("2026-12-16 02:00:05"));
  // The swap is committed before the date is written, so the exception arrives with the shifts
  // already changed.
  EXPECT_THROW(c.tick(), std::runtime_error);
  EXPECT_EQ(column("fbc"), QStringLiteral("晚班 中班 早班 固定班"));
  at(QStringLiteral("2026-12-16 02:00:15"));
  // The file still says 2026-12-15, so going by fdate alone a swap would be due. This tick must
  // neither swap nor throw.
  c.tick();
  EXPECT_EQ(column("fbc"), QStringLiteral("晚班 中班 早班 固定班"));
  // The next day is a new swap.
  at(QStringLiteral("2026-12-17 02:00:05"));
  EXPECT_THROW(c.tick(), std::runtime_error);
  // The second swap trades early and late back, so the starting order is the right result here.
  EXPECT_EQ(column("fbc"), QStringLiteral("早班 中班 晚班 固定班"));
}

// connect.ini cannot take fdate after the swap's commit (a full disk; a kill there is the same):
// no success line, the old file stays whole, and a restart does not swap again that day: fdate
// follows the day's swap recorded in the database once the file takes it.
TEST_F(ShiftCheckTest, SwapIsMadeOnceADayWhateverHappensToConnectIni) {
  const struct {
    const char* name;
    QByteArray ini;
    const char* fdateAfter;
  } cases[] = {
      {"daily", "[connect]\r\nautohb=1\r\nfdate=2026-12-15\r\n", "2026-12-16"},
      {"periodic", "[connect]\r\nfdshb=1\r\nfdatelong=7\r\nfdate=2026-12-16\r\n", "2026-12-23"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Both cases swap on 2026-12-16. Without clearing the recorded swap the second would count as
    // done already, and without restoring fbc it would start from swapped shifts.
    exec(QStringLiteral("delete from zy_shiftswap"));
    exec(QStringLiteral("update zy_yg set fbc = case fygid when '1' then '早班' when '3' then '晚班' else fbc end"));
    console.clear();
    TinyFilesystem fs;
    if (!fs.ok()) GTEST_SKIP() << fs.why().toStdString();
    ASSERT_TRUE(fs.put(QStringLiteral("connect.ini"), c.ini));
    store::IniFile full(fs.path(QStringLiteral("connect.ini")));
    // The file has to be in place before the space is used up, so that the failure comes from the
    // later write of fdate.
    fs.fillBlocks();
    at(QStringLiteral("2026-12-16 02:00:05"));
    {
      // The block ends the life of the object that made the swap, so nothing it remembers can help
      // the ones created below.
      gateway::ShiftCheck first = check(full);
      EXPECT_THROW(first.tick(), std::runtime_error);
    }
    EXPECT_EQ(column("fbc"), QStringLiteral("晚班 中班 早班 固定班"));
    EXPECT_TRUE(console.lines().isEmpty()) << "nothing reported that is not stored";
    QFile file(full.path());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), c.ini);
    file.close();
    // Restarted, still full, then with room again: no second swap, fdate catches up.
    at(QStringLiteral("2026-12-16 02:00:15"));
    // Each check(full) is a new object and stands for another restart. This one meets a full disk
    // and must get by without throwing, the next can write fdate, and the last shows that the
    // corrected date sets off nothing more.
    check(full).tick();
    fs.makeRoom();
    at(QStringLiteral("2026-12-16 02:00:25"));
    check(full).tick();
    check(full).tick();
    EXPECT_EQ(column("fbc"), QStringLiteral("晚班 中班 早班 固定班"));
    // For the periodic case fdate moves from 2026-12-16 by 7 days to 2026-12-23, counted from the
    // swap date and not from the restart.
    EXPECT_EQ(full.read(QStringLiteral("fdate")), QLatin1String(c.fdateAfter));
    EXPECT_TRUE(console.lines().isEmpty());
  }
}

TEST_F(ShiftCheckTest, BigBoardRankedByShiftQueuesMiddleThenLateBehindTheEarlyShift) {
  tech({.id = "5", .sex = male(), .sdtime = "2026-12-15 11:00:00", .shift = "中班"});
  // A second early technician with an older time makes the base a real choice: the queue must
  // start from the latest early time, 10:00:00, and not from 06:00:00.
  tech({.id = "6", .sex = male(), .sdtime = "2026-12-15 06:00:00", .shift = "早班"});
  at(QStringLiteral("2026-12-15 15:00:00"));
  gateway::resetRanking(*p.db, p.clock, gateway::Board::Big, true, gateway::FixedShiftNumbering::Renumbered);
  // Latest early 10:00:00: middle 2 (09:00) then 5 (11:00), then late 3; early and fixed keep theirs.
  EXPECT_EQ(rows(QStringLiteral("select fygid, fsdtime from zy_yg order by fygid")),
            (QList<store::Row>{{"1", "2026-12-15 10:00:00"},
                               {"2", "2026-12-15 10:00:01"},
                               {"3", "2026-12-15 10:00:03"},
                               {"4", "2026-12-15 07:00:00"},
                               {"5", "2026-12-15 10:00:02"},
                               {"6", "2026-12-15 06:00:00"}}));
  // No early shift: the queue starts at the current time. Without ranking by shift nothing moves.
  exec(QStringLiteral("update zy_yg set fbc = '中班' where fbc = '早班'"));
  gateway::resetRanking(*p.db, p.clock, gateway::Board::Big, true, gateway::FixedShiftNumbering::Renumbered);
  EXPECT_EQ(value(QStringLiteral("select min(fsdtime) from zy_yg where fbc = '中班'")),
            QStringLiteral("2026-12-15 15:00:01"));
  const QList<store::Row> before = rows(QStringLiteral("select * from zy_yg"));
  gateway::resetRanking(*p.db, p.clock, gateway::Board::Big, false, gateway::FixedShiftNumbering::Renumbered);
  EXPECT_EQ(rows(QStringLiteral("select * from zy_yg")), before);
}

TEST_F(ShiftCheckTest, FixedBoardIsNumberedShiftByShiftOrOverAll) {
  tech({.id = "5", .sex = male(), .shift = "早班", .count = "0", .position = "1"});
  // Technician 1 has had a rotation turn today; the count is brought up to date first when ranking by shift.
  exec(QStringLiteral("update zy_yg set fjl = '0', fxh = '9'"));
  // This turn is not yet in the stored count, so it matters only where the count is brought up to
  // date first. There technician 1 has 1 turn against 0 for 5 and comes second in the early shift;
  // 2, 3 and 4 follow as middle, late and fixed.
  exec(QStringLiteral("insert into zy_xfclient (fygid, fld, fddtime) values ('1', '轮单', '2026-12-15 11:00:00')"));
  at(QStringLiteral("2026-12-15 15:00:00"));
  const struct {
    const char* name;
    bool byShift;
    gateway::FixedShiftNumbering fixedShift;
    QString positions;  // fxh of 1..5
  } cases[] = {
      {"by shift, shift check", true, gateway::FixedShiftNumbering::Renumbered, "2 3 4 5 1"},
      {"by shift, button: the fixed shift keeps its number", true, gateway::FixedShiftNumbering::Kept, "2 3 4 9 1"},
      // Not by shift: counts as stored (1 has none yet), then old position: 5 (fxh 1 of the numbers) first.
      {"over all, by count then old position", false, gateway::FixedShiftNumbering::Renumbered, "2 3 4 5 1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case is undone, because a count updated by one ranked by shift would otherwise reach
    // the last case, which needs it as stored. Rolling back to a savepoint leaves it open, hence
    // the release.
    exec(QStringLiteral("savepoint one_case"));
    exec(QStringLiteral("update zy_yg set fxh = case when fygid = '5' then '1' else '9' end"));
    gateway::resetRanking(*p.db, p.clock, gateway::Board::FixedPosition, c.byShift, c.fixedShift);
    EXPECT_EQ(column("fxh"), c.positions);
    exec(QStringLiteral("rollback to one_case"));
    exec(QStringLiteral("release one_case"));
  }
  // Positions count as numbers: 10 follows 9, and the adjustment adds to the count.
  exec(QStringLiteral("update zy_yg set flzcount = '0', fjl = '0'"));
  exec(QStringLiteral("update zy_yg set fxh = '10' where fygid = '2'"));
  exec(QStringLiteral("update zy_yg set fxh = '9' where fygid in ('1', '3', '4')"));
  exec(QStringLiteral("update zy_yg set fjl = '-1' where fygid = '4'"));
  // 4 comes first with 0 - 1 = -1. The others tie on 0 and go by position: 1, 3 and 5 with 9, then
  // 2 with 10. Compared as text, "10" would sort before "9" and put 2 ahead of them.
  gateway::resetRanking(*p.db, p.clock, gateway::Board::FixedPosition, false, gateway::FixedShiftNumbering::Renumbered);
  EXPECT_EQ(column("fxh"), QStringLiteral("2 5 3 1 4"));
}

TEST_F(ShiftCheckTest, ManualResetAsksTwiceAndResetsInAnyCase) {
  ini.write(QStringLiteral("fczpb"), QStringLiteral("1"));
  gateway::ShiftCheck c = check(ini);
  at(QStringLiteral("2026-12-15 15:00:00"));
  ScriptedOperator declined;
  // Answers are used in the order of the questions. A no to the first one ends the reset before
  // the swap is even asked about.
  declined.answers = {false};
  c.manualReset(declined);
  EXPECT_EQ(declined.asked, QStringList{QStringLiteral("系统提示|您确定要手动重置排位吗？")});
  EXPECT_EQ(column("fjl"), QStringLiteral("2 1 3 0"));
  EXPECT_TRUE(console.lines().isEmpty());

  ScriptedOperator noSwap;
  noSwap.answers = {true, false};
  c.manualReset(noSwap);
  EXPECT_EQ(noSwap.asked, (QStringList{QStringLiteral("系统提示|您确定要手动重置排位吗？"),
                                       QStringLiteral("系统提示|是否更换技师班次")}));
  EXPECT_EQ(column("fbc"), QStringLiteral("早班 中班 晚班 固定班"));
  // A no to the swap still rebuilds the queue: early stays at 10:00:00, middle and late follow a
  // second apart, and the fixed shift keeps its 07:00:00.
  EXPECT_EQ(column("fsdtime"),
            QStringLiteral("2026-12-15 10:00:00 2026-12-15 10:00:01 2026-12-15 10:00:02 2026-12-15 07:00:00"));
  EXPECT_EQ(column("fjl"), QStringLiteral("0 0 0 0"));
  EXPECT_EQ(console.lines(), QStringList{QStringLiteral("更换技师班次成功！")});
  EXPECT_TRUE(c.rankByShift());

  ScriptedOperator swap;
  swap.answers = {true, true};
  c.manualReset(swap);
  EXPECT_EQ(column("fbc"), QStringLiteral("晚班 中班 早班 固定班"));
  EXPECT_EQ(ini.read(QStringLiteral("fdate")), QString());  // the button never writes the swap date
}

TEST_F(ShiftCheckTest, SwapAndRankingAreOneUnit) {
  ini.write(QStringLiteral("autohb"), QStringLiteral("1"));
  // Ranking by shift makes the check write fsdtime as well, and that is the write the trigger
  // below aborts. The shifts and zy_jspb must then go back with it.
  ini.write(QStringLiteral("fczpb"), QStringLiteral("1"));
  gateway::ShiftCheck c = check(ini, gateway::Board::Big);
  exec(QStringLiteral(
      "create trigger stamp_fails before update of fsdtime on zy_yg begin select raise(abort, 'disk trouble'); end"));
  const QList<store::Row> before =
      rows(QStringLiteral("select * from zy_yg")) + rows(QStringLiteral("select * from zy_jspb"));
  at(QStringLiteral("2026-12-16 06:00:00"));
  EXPECT_THROW(c.tick(), store::DbError);
  EXPECT_EQ(rows(QStringLiteral("select * from zy_yg")) + rows(QStringLiteral("select * from zy_jspb")), before);
  // The date is written only after the commit; if it were set here, the day would count as done
  // without a swap.
  EXPECT_EQ(ini.read(QStringLiteral("fdate")), QString());
  EXPECT_TRUE(console.lines().isEmpty());
  // The next check, with the fault gone, makes the whole swap.
  exec(QStringLiteral("drop trigger stamp_fails"));
  // A swap that was rolled back is not remembered as made, so the same object tries again at the
  // same clock time.
  c.tick();
  EXPECT_EQ(column("fbc"), QStringLiteral("晚班 中班 早班 固定班"));
  EXPECT_EQ(ini.read(QStringLiteral("fdate")), QStringLiteral("2026-12-16"));
}
