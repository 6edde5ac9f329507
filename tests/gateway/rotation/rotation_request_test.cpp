#include "tests/gateway/rotation/rotation_fixture.h"

// Command 04 over loopback UDP: the reply bytes and the rows it leaves.
class RotationRequestTest : public RotationTest {
 protected:
  RotationRequestTest() {
    openBill(QStringLiteral("足疗101"), QStringLiteral("B101"));
    at(QStringLiteral("2026-12-15 14:00:00"));
  }
  QByteArray request(const QString& female, const QString& male, const QString& item = QStringLiteral("001"),
                     const QString& room = QStringLiteral("101"), const QString& card = QStringLiteral("P0001")) {
    return gateway.send(room + QStringLiteral("#0#04#0#") + card + QLatin1Char('#') + female + QLatin1Char('#') + male +
                        QLatin1Char('#') + item + QLatin1Char('#'));
  }
  QByteArray accepted(const QString& text) { return replyBytes("101#0#04#0#", "f1#", text); }
  QByteArray refused(const QString& text, const QByteArray& room = "101") {
    return replyBytes(room + "#0#04#0#", "f2#", text);
  }
  QList<store::Row> lines() {
    return rows(QStringLiteral(
        "select fxfdid, fygid, fygname, froomname, fspid, fspname, fjg, fxfje, ftotal, fld, fsdstate, "
        "fsex, fddtime, fxdid, ftxygid, fstate from zy_xfclient where froomname = '足疗101' order by fid"));
  }
  QList<store::Row> everything() {
    QList<store::Row> all;
    for (const char* t : {"zy_xfclient", "zy_jsyy", "zy_yg", "zy_lzqq", "zy_lzqqyy"})
      all += rows(QStringLiteral("select * from %1 order by rowid").arg(QLatin1String(t)));
    return all;
  }

  GatewayHarness gateway{p, settings};
};

TEST_F(RotationRequestTest, ChecksRefuseInOrderAndWriteNothing) {
  tech({.id = "1", .sex = male()});
  item(QStringLiteral("099"), QStringLiteral("旧项目"), QStringLiteral("足疗类"), QStringLiteral("1"),
       QStringLiteral("1"), QStringLiteral(""));
  openBill(QStringLiteral("足疗102"), QStringLiteral("B102"), QStringLiteral("已结账"));
  const QList<store::Row> before = everything();
  const struct {
    const char* name;
    QString card, room, female, male, item;
    QByteArray roomBytes;
    QString text;
  } cases[] = {
      {"unknown card", "X", "101", "0", "1", "001", "101", "权限卡不存在，轮单失败"},
      {"room not open", "P0001", "103", "0", "1", "001", "103", "未开房，轮单失败"},
      {"unknown room", "P0001", "999", "0", "1", "001", "999", "未开房，轮单失败"},
      {"bill settled", "P0001", "102", "0", "1", "001", "102", "房间已结账，轮单失败"},
      {"add-on item", "P0001", "101", "0", "1", "012", "101", "该项目不支持轮单，轮单失败"},
      {"item without the flag", "P0001", "101", "0", "1", "099", "101", "该项目不支持轮单，轮单失败"},
      {"unknown item", "P0001", "101", "0", "1", "777", "101", "该项目不支持轮单，轮单失败"},
      {"eleven in all", "P0001", "101", "5", "6", "001", "101", "男女技师一起最多只能轮十位，轮钟失败"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(request(c.female, c.male, c.item, c.room, c.card), refused(c.text, c.roomBytes));
  }
  // Counts that are not whole numbers, and a negative count that would slip past the limit: the error reply.
  for (const auto& [female, male] : {std::pair{"", "1"}, std::pair{"x", "1"}, std::pair{"-5", "14"}}) {
    SCOPED_TRACE(female);
    EXPECT_EQ(request(QString::fromUtf8(female), QString::fromUtf8(male)),
              replyBytes("101#0#04#0#", "f0#", "０４号错误"));
  }
  EXPECT_EQ(everything(), before);
}

TEST_F(RotationRequestTest, PicksWhoIsFreeAndLeavesWaitingLinesForTheRest) {
  tech({.id = "1", .sex = male(), .sdtime = "2026-12-15 09:00:00"});
  tech({.id = "2", .sex = female(), .sdtime = "2026-12-15 08:00:00"});
  tech({.id = "3", .sex = female(), .sdtime = "2026-12-15 07:00:00"});
  tech({.id = "4", .sex = female(), .sdtime = "2026-12-15 06:00:00"});
  exec(QStringLiteral("insert into zy_hjs (froomname, fygid) values ('足疗101', '4')"));

  EXPECT_EQ(request(QStringLiteral("2"), QStringLiteral("3")),
            accepted(QStringLiteral("已轮出女２人，男３人，男缺２人缺一轮男技师，")));
  const QString t = QStringLiteral("2026-12-15 14:00:00");
  EXPECT_EQ(lines(), (QList<store::Row>{
                         {"B101", "", "", "足疗101", "001", "足疗", "98", "98", "98", "轮单", "等待上点", "男", t,
                          "F01", "F01", "正常消费"},
                         {"B101", "", "", "足疗101", "001", "足疗", "98", "98", "98", "轮单", "等待上点", "男", t,
                          "F01", "F01", "正常消费"},
                         {"B101", "1", "技师1", "足疗101", "001", "足疗", "98", "98", "98", "轮单", "等待上点", "男", t,
                          "F01", "F01", "正常消费"},
                         {"B101", "3", "技师3", "足疗101", "001", "足疗", "98", "98", "98", "轮单", "等待上点", "女", t,
                          "F01", "F01", "正常消费"},
                         {"B101", "2", "技师2", "足疗101", "001", "足疗", "98", "98", "98", "轮单", "等待上点", "女", t,
                          "F01", "F01", "正常消费"},
                     }));
  EXPECT_EQ(
      rows(QStringLiteral(
          "select froomname, fygid, fygname, fspname, ftext, fdatetime, fstate, fpfstate from zy_jsyy order by fid")),
      (QList<store::Row>{{"足疗101", "1", "技师1", "足疗", "1号,足疗,足疗101房,轮钟", t, "未确定", ""},
                         {"足疗101", "3", "技师3", "足疗", "3号,足疗,足疗101房,轮钟", t, "未确定", ""},
                         {"足疗101", "2", "技师2", "足疗", "2号,足疗,足疗101房,轮钟", t, "未确定", ""}}));
  // Busy and at the back of the board, one second apart per sex in pick order; the old place kept.
  EXPECT_EQ(rows(QStringLiteral("select fygid, fstate, fsdtime, flztime from zy_yg order by fygid")),
            (QList<store::Row>{{"1", "占用", "2026-12-15 14:00:00", "2026-12-15 09:00:00"},
                               {"2", "占用", "2026-12-15 14:00:01", "2026-12-15 08:00:00"},
                               {"3", "占用", "2026-12-15 14:00:00", "2026-12-15 07:00:00"},
                               {"4", "空闲", "2026-12-15 06:00:00", ""}}));
}

TEST_F(RotationRequestTest, ZeroAskedAndTheLimitOfTen) {
  const QList<store::Row> before = everything();
  EXPECT_EQ(request(QStringLiteral("0"), QStringLiteral("0")), accepted(QStringLiteral("已轮出女０人，男０人")));
  EXPECT_EQ(everything(), before);
  // Ten in all is accepted: nobody is free, so ten waiting lines and the note for both sexes.
  EXPECT_EQ(request(QStringLiteral("4"), QStringLiteral("6")),
            accepted(QStringLiteral("已轮出女４人，男６人，男缺６人，女缺４人缺一轮男技师，缺一轮女技师")));
  EXPECT_EQ(count(QStringLiteral("zy_xfclient")), 10);
  EXPECT_EQ(count(QStringLiteral("zy_jsyy")), 0);
}

TEST_F(RotationRequestTest, FixedBoardCountsTurnsBeforeItPicks) {
  settings.board = gateway::Board::FixedPosition;
  gateway.settings.board = settings.board;
  tech({.id = "1", .sex = male(), .position = "1"});
  tech({.id = "2", .sex = male(), .position = "2"});
  // Technician 1 had a rotation turn today already; the stored count does not know it yet.
  exec(QStringLiteral("insert into zy_xfclienthis (fygid, fld, fddtime) values ('1', '轮单', '2026-12-15 11:00:00')"));
  EXPECT_EQ(request(QStringLiteral("0"), QStringLiteral("1")), accepted(QStringLiteral("已轮出女０人，男１人")));
  EXPECT_EQ(value(QStringLiteral("select fygid from zy_xfclient")), QStringLiteral("2"));
}

TEST_F(RotationRequestTest, QueuedRotationWritesTheRequestForTheFrontDesk) {
  exec(QStringLiteral("update zy_dm set fautolz = '否'"));
  tech({.id = "1", .sex = male(), .state = "占用"});
  tech({.id = "2", .sex = male(), .state = "占用"});
  tech({.id = "3", .sex = male(), .state = "占用"});
  serving(QStringLiteral("1"), QStringLiteral("足疗102"), QStringLiteral("足疗"), male(),
          QStringLiteral("2026-12-15 14:12:00"));
  serving(QStringLiteral("2"), QStringLiteral("足疗102"), QStringLiteral("足疗"), male(),
          QStringLiteral("2026-12-15 14:40:00"));
  // Earlier unconfirmed requests of the type: 2 men asked, 1 sent; a fresh one (nothing sent yet) owes its 1;
  // a confirmed one and one of another type do not count.
  exec(QStringLiteral(
      "insert into zy_lzqq (fspname, fnanjs, fpnanjs, fnvjs, fstate) values ('足疗', '2', '1', '0', '未确定')"));
  exec(QStringLiteral("insert into zy_lzqq (fspname, fnanjs, fnvjs, fstate) values ('足疗加时', '1', '0', '未确定')"));
  exec(QStringLiteral("insert into zy_lzqq (fspname, fnanjs, fpnanjs, fstate) values ('足疗', '5', '0', '已确定')"));
  exec(
      QStringLiteral("insert into zy_lzqq (fspname, fnanjs, fpnanjs, fstate) values ('中式推拿', '5', '0', '未确定')"));
  const int requests = count(QStringLiteral("zy_lzqq"));

  // Two men owed: position 3, not below the three who are free; an empty female count is figured too
  // (nothing owed, no woman on the board) and stored as "0".
  EXPECT_EQ(request(QString(), QStringLiteral("2")),
            accepted(QStringLiteral("轮钟请求发送成功缺一轮男技师，缺一轮女技师")));
  // Once the front desk confirms it and a fourth man is free: position 3 is below 4, and only two
  // services run, so the later end (40 minutes) is the wait.
  exec(QStringLiteral("update zy_lzqq set fstate = '已确定' where fid > ?"), {requests});
  tech({.id = "4", .sex = male()});
  EXPECT_EQ(request(QStringLiteral("0"), QStringLiteral("1")),
            accepted(QStringLiteral("轮钟请求发送成功等男技师至少４０分钟，")));
  EXPECT_EQ(rows(QStringLiteral(
                     "select froomname, fxfdid, fspid, fspname, fnvjs, fnanjs, fstate, fdatetime, fuser from zy_lzqq "
                     "where fid > ? order by fid"),
                 {requests}),
            (QList<store::Row>{{"足疗101", "B101", "001", "足疗", "0", "2", "已确定", "2026-12-15 14:00:00", "F01"},
                               {"足疗101", "B101", "001", "足疗", "0", "1", "未确定", "2026-12-15 14:00:00", "F01"}}));
  EXPECT_EQ(rows(QStringLiteral("select ftext, fdatetime, fpfstate from zy_lzqqyy")),
            (QList<store::Row>{{"足疗101房有轮钟请求", "2026-12-15 14:00:00", "未播放"},
                               {"足疗101房有轮钟请求", "2026-12-15 14:00:00", "未播放"}}));
  EXPECT_EQ(count(QStringLiteral("zy_xfclient")), 2);  // only the two services set up above
}

// Queued counts are summed by the database later: one that is no whole number gets the error reply
// and writes nothing, and a row some other program left with such a count reads as 0.
TEST_F(RotationRequestTest, QueuedRotationRefusesCountsThatAreNoWholeNumber) {
  exec(QStringLiteral("update zy_dm set fautolz = '否'"));
  tech({.id = "1", .sex = male()});
  const QList<store::Row> before = everything();
  for (const auto& [female, male] : {std::pair{"0", "1.5"}, std::pair{"2人", "0"}, std::pair{"0", "-1"},
                                     std::pair{"x", "1"}, std::pair{"0", "２"}}) {
    SCOPED_TRACE(female);
    SCOPED_TRACE(male);
    EXPECT_EQ(request(QString::fromUtf8(female), QString::fromUtf8(male)),
              replyBytes("101#0#04#0#", "f0#", "０４号错误"));
  }
  EXPECT_EQ(everything(), before);
  exec(QStringLiteral(
      "insert into zy_lzqq (fspname, fnanjs, fpnanjs, fnvjs, fstate) values ('足疗', '1.5', '', '2人', '未确定')"));
  EXPECT_EQ(request(QStringLiteral("1"), QStringLiteral("1")),
            accepted(QStringLiteral("轮钟请求发送成功缺一轮女技师")));
}

// Asking nobody needs no board: nothing is counted, picked or written, whatever the rule in force.
TEST_F(RotationRequestTest, ZeroAskedTouchesNoBoard) {
  tech({.id = "1", .sex = male()});
  // A rotation turn today that the stored count does not know yet: counting would raise it.
  exec(QStringLiteral("insert into zy_xfclienthis (fygid, fld, fddtime) values ('1', '轮单', '2026-12-15 11:00:00')"));
  int minute = 0;
  for (const gateway::Board board : {gateway::Board::Big, gateway::Board::FixedPosition, gateway::Board::None}) {
    SCOPED_TRACE(int(board));
    gateway.settings.board = board;
    // Minutes apart, so the same request is not taken for a repeat of the one before.
    at(QStringLiteral("2026-12-15 14:%1:00").arg(minute += 2, 2, 10, QLatin1Char('0')));
    const QList<store::Row> before = everything();
    EXPECT_EQ(request(QStringLiteral("0"), QStringLiteral("0")), accepted(QStringLiteral("已轮出女０人，男０人")));
    EXPECT_EQ(everything(), before);
  }
}

// A skill listed twice on the board is still one technician: one line each, each keeps his own place.
TEST_F(RotationRequestTest, SkillListedTwicePicksDistinctTechnicians) {
  for (const gateway::Board board : {gateway::Board::Big, gateway::Board::FixedPosition}) {
    SCOPED_TRACE(int(board));
    at(board == gateway::Board::Big ? QStringLiteral("2026-12-15 14:00:00") : QStringLiteral("2026-12-15 14:05:00"));
    exec(QStringLiteral("delete from zy_yg"));
    exec(QStringLiteral("delete from zy_jssdtype"));
    exec(QStringLiteral("delete from zy_xfclient"));
    gateway.settings.board = board;
    tech({.id = "1", .sex = male(), .sdtime = "2026-12-15 09:00:00", .skills = {"足疗", "足疗"}});
    tech({.id = "2", .sex = male(), .sdtime = "2026-12-15 10:00:00"});
    EXPECT_EQ(request(QStringLiteral("0"), QStringLiteral("2")), accepted(QStringLiteral("已轮出女０人，男２人")));
    EXPECT_EQ(rows(QStringLiteral("select fygid from zy_xfclient order by fid")), (QList<store::Row>{{"1"}, {"2"}}));
    EXPECT_EQ(rows(QStringLiteral("select fygid, fstate, flztime from zy_yg order by fygid")),
              (QList<store::Row>{{"1", "占用", "2026-12-15 09:00:00"}, {"2", "占用", "2026-12-15 10:00:00"}}));
  }
}

// The line's price is the service item's own (zy_sp.fjg), never a goods price of the same code.
TEST_F(RotationRequestTest, PriceComesFromTheServiceItemOnly) {
  tech({.id = "1", .sex = male()});
  exec(QStringLiteral("update zy_sp set fjg = '' where fspid = '001'"));
  exec(QStringLiteral("insert into zy_spxf (fspid, fspname, fjg) values ('001', '足疗', '15')"));
  EXPECT_EQ(request(QStringLiteral("0"), QStringLiteral("1")), accepted(QStringLiteral("已轮出女０人，男１人")));
  EXPECT_EQ(rows(QStringLiteral("select fygid, fjg, fxfje, ftotal from zy_xfclient")),
            (QList<store::Row>{{"1", "", "", ""}}));
}
