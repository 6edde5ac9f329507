/*
 * Checks who is picked from the rotation board and what the shortage note tells a guest when too
 * few technicians are there. The board tests set up technicians, pick with or without exclusions
 * for the room, and compare the ids in order; one also moves technicians to the back of the queue.
 * The shortage tests add running services and open demands, then read the waiting time or the lack
 * of a full round from the note. Both depend on the order of times, so the clock and the end times
 * are fixed in each test that uses them.
 */
#include "gateway/rotation/board.h"
#include "gateway/commands/shortage.h"
#include "tests/gateway/rotation/rotation_fixture.h"

namespace {

// Keeps the order of the picks, since the order is what the tests compare.
QStringList ids(const QList<gateway::BoardPick>& picks) {
  QStringList out;
  for (const gateway::BoardPick& p : picks) out << p.id;
  return out;
}

}  // namespace

class BoardPickTest : public RotationTest {};

TEST_F(BoardPickTest, BigBoardTakesTheLongestWaitingIdleTechniciansWhoServeTheItem) {
  // Only 1, 2 and 3 qualify, and by waiting time they rank 2, 1, 3. Each of the others has an
  // earlier time and would come first if its check were missing: 4 does not serve the item, 5 is a
  // woman, and 6 and 7 are not idle.
  tech({.id = "1", .sex = male(), .sdtime = "2026-12-15 09:00:00"});
  tech({.id = "2", .sex = male(), .sdtime = "2026-12-15 08:00:00"});
  tech({.id = "3", .sex = male(), .sdtime = "2026-12-15 10:00:00"});
  tech({.id = "4", .sex = male(), .sdtime = "2026-12-15 07:00:00", .skills = {"中式推拿"}});
  tech({.id = "5", .sex = female(), .sdtime = "2026-12-15 06:00:00"});
  tech({.id = "6", .sex = male(), .state = "占用", .sdtime = "2026-12-15 05:00:00"});
  tech({.id = "7", .sex = male(), .state = "圈牌", .sdtime = "2026-12-15 05:00:00"});
  const struct {
    const char* name;
    QStringList excluded;
    int n;
    QStringList expected;
  } cases[] = {
      {"two of three, oldest first", {}, 2, {"2", "1"}},
      {"more than there are", {}, 5, {"2", "1", "3"}},
      {"the oldest excluded for the room", {"2"}, 2, {"1", "3"}},
      {"all excluded", {"1", "2", "3"}, 1, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one set of technicians, so the exclusions of the case before must go.
    exec(QStringLiteral("delete from zy_hjs"));
    for (const QString& t : c.excluded)
      exec(QStringLiteral("insert into zy_hjs (froomname, fygid) values ('足疗101', ?)"), {t});
    // Another room's exclusions never count here.
    exec(QStringLiteral("insert into zy_hjs (froomname, fygid) values ('足疗102', '2')"));
    // Asking for more than qualify returns those there are: five wanted gives three.
    EXPECT_EQ(ids(gateway::pickFromBoard(*p.db, gateway::Board::Big, QStringLiteral("足疗101"), QStringLiteral("足疗"),
                                         male(), c.n)),
              c.expected);
  }
  // A null technician in the exclusions excludes nobody.
  exec(QStringLiteral("delete from zy_hjs"));
  // In SQL, NOT IN over a list that holds a null is never true, so a null let through would empty
  // the whole board instead of leaving technician 2 in front.
  exec(QStringLiteral("insert into zy_hjs (froomname, fygid) values ('足疗101', null)"));
  EXPECT_EQ(ids(gateway::pickFromBoard(*p.db, gateway::Board::Big, QStringLiteral("足疗101"), QStringLiteral("足疗"),
                                       male(), 1)),
            QStringList{"2"});
  const QList<gateway::BoardPick> one = gateway::pickFromBoard(*p.db, gateway::Board::Big, QStringLiteral("足疗103"),
                                                               QStringLiteral("足疗"), female(), 1);
  ASSERT_EQ(one.size(), 1);
  EXPECT_EQ(one[0].name, QStringLiteral("技师5"));
  EXPECT_EQ(one[0].state, QStringLiteral("空闲"));
}

TEST_F(BoardPickTest, FixedBoardRanksByTurnsWithAdjustmentThenPositionNumber) {
  // Position 10 must follow 9: positions rank as numbers.
  tech({.id = "1", .sex = female(), .count = "2", .adjust = "0", .position = "1"});
  // Rank is count plus adjustment, then position. The sums for 1 to 5 are 2, 1, 1, 0 and 0, so 4
  // (position 5) comes before 5 (position 7), and 3 (position 9) before 2 (position 10). Compared
  // as text, "10" would sort before "9" and swap the last pair.
  tech({.id = "2", .sex = female(), .count = "1", .adjust = "0", .position = "10"});
  tech({.id = "3", .sex = female(), .count = "0", .adjust = "1", .position = "9"});
  tech({.id = "4", .sex = female(), .count = "0", .adjust = "0", .position = "5"});
  tech({.id = "5", .sex = female(), .count = "3", .adjust = "-3", .position = "7"});
  EXPECT_EQ(ids(gateway::pickFromBoard(*p.db, gateway::Board::FixedPosition, QStringLiteral("足疗101"),
                                       QStringLiteral("足疗"), female(), 5)),
            (QStringList{"4", "5", "3", "2", "1"}));
  exec(QStringLiteral("insert into zy_hjs (froomname, fygid) values ('足疗101', '4')"));
  EXPECT_EQ(ids(gateway::pickFromBoard(*p.db, gateway::Board::FixedPosition, QStringLiteral("足疗101"),
                                       QStringLiteral("足疗"), female(), 2)),
            (QStringList{"5", "3"}));
  // A house without a board has no order to pick by, so the call throws rather than returning an
  // empty list.
  EXPECT_THROW(gateway::pickFromBoard(*p.db, gateway::Board::None, QStringLiteral("足疗101"), QStringLiteral("足疗"),
                                      female(), 1),
               std::runtime_error);
}

TEST_F(BoardPickTest, RotationStepKeepsThePlaceAndQueuesBehindTheServerTimePlusOffset) {
  tech({.id = "1", .sex = male(), .sdtime = "2026-12-15 08:00:00"});
  tech({.id = "2", .sex = male(), .sdtime = "2026-12-15 09:00:00"});
  at(QStringLiteral("2026-12-15 14:30:00"));
  // The offset is in seconds and keeps technicians who step at the same moment in a fixed order: 0
  // gives 14:30:00 and 1 gives 14:30:01. The old fsdtime moves to flztime, and the new one puts
  // them behind everyone who has waited longer.
  store::Technicians(*p.db).stepOnBoard(QStringLiteral("1"), 0);
  store::Technicians(*p.db).stepOnBoard(QStringLiteral("2"), 1);
  EXPECT_EQ(rows(QStringLiteral("select fygid, fsdtime, flztime from zy_yg order by fygid")),
            (QList<store::Row>{{"1", "2026-12-15 14:30:00", "2026-12-15 08:00:00"},
                               {"2", "2026-12-15 14:30:01", "2026-12-15 09:00:00"}}));
}

// Tests that do not call setAutoRotation run with immediate rotation; 否 switches to queued
// rotation, where the two counts mean something else.
class ShortageTest : public RotationTest {
 protected:
  // Counts are passed as text because blank and malformed values are part of what is tested. Under
  // immediate rotation a blank count throws, while under queued rotation it means that none of
  // that sex were asked for.
  QString note(const QString& maleCount, const QString& femaleCount) {
    return gateway::shortageNote(*p.db, gateway::Board::Big, maleCount, femaleCount, QStringLiteral("001"));
  }
  void setAutoRotation(const QString& v) { exec(QStringLiteral("update zy_dm set fautolz = ?"), {v}); }
};

// The place in line is the open demands minus the number short plus 1. If it is below the count of
// free technicians, the note gives the minutes to the end at that place; otherwise a full round is
// lacking. Free here means without a waiting assignment, so a technician who is busy serving still
// counts.
TEST_F(ShortageTest, ImmediateRotationWaitsForThePositionThEarliestEnd) {
  at(QStringLiteral("2026-12-15 14:00:00"));
  // Five male technicians who serve foot massage, all busy; ends at 14:10, 14:20, 14:30, 14:40, 14:50.
  for (int i = 1; i <= 5; ++i) {
    const QString id = QString::number(i);
    tech({.id = id, .sex = male(), .state = "占用", .sdtime = "2026-12-15 08:00:00"});
    serving(id, QStringLiteral("足疗102"), QStringLiteral("足疗"), male(),
            QStringLiteral("2026-12-15 14:%1:00").arg(i * 10));
  }
  // Demands of the same item type (foot massage and its longer form): three unassigned male lines.
  waitingDemand(QStringLiteral("足疗101"), QStringLiteral("足疗"), male(), QStringLiteral("2026-12-15 13:00:00"));
  waitingDemand(QStringLiteral("足疗101"), QStringLiteral("足疗加时"), male(), QStringLiteral("2026-12-15 13:01:00"));
  waitingDemand(QStringLiteral("足疗103"), QStringLiteral("足疗"), male(), QStringLiteral("2026-12-15 13:02:00"));
  // Another type does not count.
  waitingDemand(QStringLiteral("足疗103"), QStringLiteral("中式推拿"), male(), QStringLiteral("2026-12-15 13:03:00"));
  // Short by 1: position 3 - 1 + 1 = 3 < 5 free: the third-earliest end, 30 minutes away.
  EXPECT_EQ(note(QStringLiteral("1"), QStringLiteral("0")), QStringLiteral("等男技师至少30分钟，"));
  // Short by 2: position 2.
  EXPECT_EQ(note(QStringLiteral("2"), QStringLiteral("0")), QStringLiteral("等男技师至少20分钟，"));
  // A technician with an assignment waiting is not free and his service does not count.
  exec(QStringLiteral("insert into zy_xfclient (fygid, fsdstate, fsex) values ('1', '等待上点', '男')"));
  // These lines already name a technician, so the open demands stay at three while the free
  // technicians drop from five to three.
  exec(QStringLiteral("insert into zy_xfclient (fygid, fsdstate, fsex) values ('2', '等待上点', '男')"));
  // Now 3 free (3, 4, 5): position 3 is not below 3.
  EXPECT_EQ(note(QStringLiteral("1"), QStringLiteral("0")), QStringLiteral("缺一轮男技师，"));
  // Position 1 < 3: the earliest qualifying end is technician 3's, 14:30.
  EXPECT_EQ(note(QStringLiteral("3"), QStringLiteral("0")), QStringLiteral("等男技师至少30分钟，"));
}

TEST_F(ShortageTest, BothSexesShortWithNobodyFreeAndOtherSettings) {
  at(QStringLiteral("2026-12-15 14:00:00"));
  waitingDemand(QStringLiteral("足疗101"), QStringLiteral("足疗"), male(), QStringLiteral("2026-12-15 13:00:00"));
  waitingDemand(QStringLiteral("足疗101"), QStringLiteral("足疗"), female(), QStringLiteral("2026-12-15 13:00:00"));
  tech({.id = "1", .sex = male(), .state = "休假"});
  tech({.id = "2", .sex = female(), .state = "圈牌"});
  // Each sex has one open demand, so the place is 1 - 1 + 1 = 1, which no free technician covers.
  // The men's part ends in a comma even when nothing follows it, the women's part does not.
  EXPECT_EQ(note(QStringLiteral("1"), QStringLiteral("1")), QStringLiteral("缺一轮男技师，缺一轮女技师"));
  EXPECT_EQ(note(QStringLiteral("0"), QStringLiteral("0")), QString());
  EXPECT_THROW(note(QString(), QStringLiteral("1")), std::invalid_argument);
  // A setting that is neither of the two known values gives no note at all, even with the same
  // demands and counts.
  setAutoRotation(QStringLiteral("随便"));
  EXPECT_EQ(note(QStringLiteral("1"), QStringLiteral("1")), QString());
}

TEST_F(ShortageTest, QueuedRotationCountsFromWhatEarlierRequestsAreOwed) {
  // In queued rotation the counts are what earlier requests are still owed, and the place is that
  // count plus 1.
  setAutoRotation(QStringLiteral("否"));
  at(QStringLiteral("2026-12-15 14:00:00"));
  tech({.id = "1", .sex = male(), .state = "占用"});
  tech({.id = "2", .sex = male(), .state = "占用"});
  serving(QStringLiteral("1"), QStringLiteral("足疗102"), QStringLiteral("足疗"), male(),
          QStringLiteral("2026-12-15 14:25:00"));
  serving(QStringLiteral("2"), QStringLiteral("足疗103"), QStringLiteral("足疗"), male(),
          QStringLiteral("2026-12-15 14:45:00"));
  // The comparison is strict: with one man owed the place is 2, and two free men are not enough to
  // quote a time.
  const struct {
    const char* name;
    QString male, female;
    QString expected;
  } cases[] = {
      // Nothing owed and the board lists men for the item: no part; no woman on the board: position 1, none free.
      {"nothing owed", "0", "0", "缺一轮女技师"},
      {"one owed: position 2 is not below 2 free", "1", "", "缺一轮男技师，"},
      {"none asked of either", "", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(note(c.male, c.female), c.expected);
  }
  // A third free man: position 2 < 3, the second-earliest end.
  tech({.id = "3", .sex = male()});
  // The third man raises the free count but has no running service, so the ends to choose from are
  // still 14:25 and 14:45. The second of them is 45 minutes after 14:00.
  EXPECT_EQ(note(QStringLiteral("1"), QString()), QStringLiteral("等男技师至少45分钟，"));
  // Blank is accepted here, but text that is not a number still throws.
  EXPECT_THROW(note(QStringLiteral("x"), QString()), std::invalid_argument);
}
