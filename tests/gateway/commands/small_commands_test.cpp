/*
 * Checks three short room requests: code 13 books a tip on the room's bill, code 20 queues a call
 * from a numbered seat, and code 21 tells the state of a technician. The suites are aliases of one
 * fixture, so each of their tests starts from a new demo parlour, plants the bills, calls or staff
 * states it needs and calls the dispatcher through run(). The last test sends the same codes over
 * UDP, where info() replies carry the head f0# and accepted() ones f1#.
 */
#include "tests/gateway/commands/room_service_fixture.h"

namespace {

const QString kNow = QStringLiteral("2026-12-15 14:00:00");

}  // namespace

using Tip = RoomServiceTest;

TEST_F(Tip, RefusalsWriteNothing) {
  openBill(QStringLiteral("足疗102"), QStringLiteral("100102"));
  openBill(QStringLiteral("足疗103"), QStringLiteral("100103"), QStringLiteral("已结账"));
  const QString error = gateway::info(QStringLiteral("１３号错误"));
  struct Case {
    const char* request;
    QString reply;
  } cases[] = {
      {"102#0#13#0#X0000#50#", gateway::refused(QStringLiteral("技师不存在，输入失败"))},
      {"999#0#13#0#J0001#50#", gateway::refused(QStringLiteral("房间不存在，输入失败"))},
      {"101#0#13#0#J0001#50#", gateway::refused(QStringLiteral("未开房，输入失败"))},
      {"103#0#13#0#J0001#50#", gateway::refused(QStringLiteral("房间已结账，输入失败"))},
      // An amount the room total could not add up, or none at all.
      {"102#0#13#0#J0001#abc#", error},
      {"102#0#13#0#J0001#-5#", error},
      {"102#0#13#0#J0001#0#", error},
      {"102#0#13#0#J0001##", error},
      {"102#0#13#0#J0001#1e3#", error},
      {"102#0#13#0#J0001# 50#", error},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(run(QString::fromUtf8(c.request)), c.reply) << c.request;
  }
  EXPECT_EQ(count(QStringLiteral("zy_xfclient")), 0);
}

// The card names who gets the tip: J0003 is stored as employee 3, S0001 as S01. The amount goes
// unchanged into fjg, fxfje and ftotal with a count of 1, so 20.5 stays 20.5.
TEST_F(Tip, BooksTheAmountAsTypedForAnyEmployee) {
  openBill(QStringLiteral("足疗101"), QStringLiteral("100101"));
  EXPECT_EQ(run(QStringLiteral("101#0#13#0#J0003#50#")), gateway::info(QStringLiteral("输入成功")));
  // A waiter's card is taken as well.
  EXPECT_EQ(run(QStringLiteral("101#0#13#0#S0001#20.5#")), gateway::info(QStringLiteral("输入成功")));
  const QString name3 = p.db->value(QStringLiteral("select fygname from zy_yg where fygid = '3'"));
  EXPECT_EQ(rows(QStringLiteral("select fxfdid, fygid, fygname, froomname, fspid, fspname, fjg, fcount, fxfje, ftotal, "
                                "fld, fddtime, ftxygid, fstate from zy_xfclient order by fid")),
            (QList<store::Row>{
                {"100101", "3", name3, "足疗101", "0", "小费", "50", "1", "50", "50", "点单", kNow, "", "正常消费"},
                {"100101", "S01", "服务员小郑", "足疗101", "0", "小费", "20.5", "1", "20.5", "20.5", "点单", kNow, "",
                 "正常消费"}}));
}

using SeatCall = RoomServiceTest;

TEST_F(SeatCall, UnknownRoomIsRefused) {
  EXPECT_EQ(run(QStringLiteral("999#0#20#0#3#")), gateway::refused(QStringLiteral("房间号配置不正确")));
  EXPECT_EQ(count(QStringLiteral("zy_jshuiyy")), 0);
}

// Clock minutes are compared, not seconds elapsed: 14:00 to 14:01 is one step, to 14:02 two. The
// window runs from the stored row, since a repeat adds nothing; had the repeat at 14:01:59 renewed
// it, the call at 14:02:00 would be a repeat too.
TEST_F(SeatCall, QueuesOnceWithinOneMinuteBoundary) {
  const QString ok = gateway::accepted(QStringLiteral("呼叫服务成功"));
  auto calls = [&] {
    return rows(
        QStringLiteral("select froomname, fsender, fshuiname, fcount, ftext, fdatetime, fstate from zy_jshuiyy "
                       "order by fid"));
  };
  at(14, 0, 50);
  EXPECT_EQ(run(QStringLiteral("101#0#20#0#3#")), ok);
  EXPECT_EQ(calls(), (QList<store::Row>{{"足疗101", "", "呼叫服务", "", "足疗101号房，第3号座位需要服务",
                                         "2026-12-15 14:00:50", "未确定"}}));
  EXPECT_EQ(p.db->value(QStringLiteral("select ffzstate from zy_room where fh = '101'")), QStringLiteral("服务"));

  at(14, 1, 20);  // 30 s later
  // Seat 4 after seat 3 is still a repeat, as the seat plays no part, and the terminal gets the
  // same answer as for a new call.
  EXPECT_EQ(run(QStringLiteral("101#0#20#0#4#")), ok);
  at(14, 1, 59);  // one boundary crossed, 69 s later: still the same call
  EXPECT_EQ(run(QStringLiteral("101#0#20#0#4#")), ok);
  EXPECT_EQ(calls().size(), 1);

  at(14, 2, 0);  // two boundaries, only 70 s later: a new call
  EXPECT_EQ(run(QStringLiteral("101#0#20#0#4#")), ok);
  EXPECT_EQ(calls().size(), 2);
  EXPECT_EQ(calls().last().value(4), QStringLiteral("足疗101号房，第4号座位需要服务"));
}

// Only an open seat call of the room within the minute is the same call; an opening, a goods order
// or any other request of the room a moment earlier is not an answer to it.
TEST_F(SeatCall, OnlyARecentOpenSeatCallOfTheRoomIsARepeat) {
  // Each case after the first differs from it in one field: state, room or kind of request. The
  // planted row is 30 seconds old, so time is never what makes a case new.
  const struct {
    const char* room;
    const char* what;
    const char* state;
    bool repeat;
  } cases[] = {
      {"足疗101", "呼叫服务", "未确定", true},  {"足疗101", "呼叫服务", "已确定", false},
      {"足疗102", "呼叫服务", "未确定", false}, {"足疗101", "开房", "未确定", false},
      {"足疗101", "矿泉水", "未确定", false},   {"足疗101", "会员杯", "未确定", false},
  };
  at(14, 0, 30);
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.room) + " " + c.what + " " + c.state);
    // Rows and a room flag left by the previous case would upset the count and the flag checked
    // below.
    p.db->exec(QStringLiteral("delete from zy_jshuiyy"));
    p.db->exec(QStringLiteral("update zy_room set ffzstate = ''"));
    p.db->exec(QStringLiteral("insert into zy_jshuiyy (froomname, fshuiname, ftext, fdatetime, fstate) "
                              "values (?, ?, '', ?, ?)"),
               {QString::fromUtf8(c.room), QString::fromUtf8(c.what), kNow, QString::fromUtf8(c.state)});
    EXPECT_EQ(run(QStringLiteral("101#0#20#0#1#")), gateway::accepted(QStringLiteral("呼叫服务成功")));
    // The planted row is counted too: 1 means nothing was added, 2 a new call.
    EXPECT_EQ(count(QStringLiteral("zy_jshuiyy")), c.repeat ? 1 : 2);
    EXPECT_EQ(p.db->value(QStringLiteral("select ffzstate from zy_room where fh = '101'")),
              c.repeat ? QString() : QStringLiteral("服务"));
  }
}

using TechnicianStatus = RoomServiceTest;

TEST_F(TechnicianStatus, RefusalsAndIdleState) {
  EXPECT_EQ(run(QStringLiteral("101#0#21#0#X0000#12#")), gateway::refused(QStringLiteral("权限卡不存在，开房失败")));
  EXPECT_EQ(run(QStringLiteral("101#0#21#0#P0001#99#")), gateway::info(QStringLiteral("没有该技师")));
  EXPECT_EQ(run(QStringLiteral("101#0#21#0#P0001#S01#")),
            gateway::info(QStringLiteral("没有该技师")));  // not a technician
  EXPECT_EQ(run(QStringLiteral("101#0#21#0#P0001#12#")), gateway::info(QStringLiteral("１２号技师空闲")));
  p.db->exec(QStringLiteral("update zy_yg set fstate = '休假' where fygid = '7'"));
  EXPECT_EQ(run(QStringLiteral("101#0#21#0#P0001#7#")), gateway::info(QStringLiteral("７号技师休假")));
}

// Minutes left are the end of the running line minus now: 14:05 gives 5, 13:58 gives -2, shown
// with its sign. Waiting lines are counted apart and finished ones ignored, so technician 5 has 2
// waiting. A part with nothing to tell is left out, as for 6 and 8.
TEST_F(TechnicianStatus, BusyShowsMinutesLeftAndWaitingCount) {
  p.db->exec(QStringLiteral("update zy_yg set fstate = '占用' where fygid in ('5', '6', '8')"));
  auto line = [&](const char* tech, const char* state, const char* end) {
    p.db->exec(QStringLiteral("insert into zy_xfclient (fygid, fsdstate, fedatetime) values (?, ?, ?)"),
               {QString::fromUtf8(tech), QString::fromUtf8(state), QString::fromUtf8(end)});
  };
  line("5", "上点", "2026-12-15 14:05:00");
  line("5", "等待上点", "");
  line("5", "等待上点", "");
  line("5", "已下点", "");
  line("6", "上点", "2026-12-15 13:58:00");
  line("8", "等待上点", "");
  EXPECT_EQ(run(QStringLiteral("101#0#21#0#P0001#5#")), gateway::info(QStringLiteral("５分下点２个等待")));
  EXPECT_EQ(run(QStringLiteral("101#0#21#0#P0001#6#")), gateway::info(QStringLiteral("－２分下点")));
  EXPECT_EQ(run(QStringLiteral("101#0#21#0#P0001#8#")), gateway::info(QStringLiteral("１个等待")));
  // Busy with nothing in service and nothing waiting: no reply.
  p.db->exec(QStringLiteral("update zy_yg set fstate = '占用' where fygid = '9'"));
  EXPECT_EQ(run(QStringLiteral("101#0#21#0#P0001#9#")), QString());
}

TEST(SmallCommandsOverUdp, TipSeatCallAndStatus) {
  TempParlour p(true);
  p.db->exec(
      QStringLiteral("insert into zy_xfmain (fxfdid, froomname, fstate) values ('100101', '足疗101', '未结账')"));
  p.db->exec(QStringLiteral("insert into zy_xfdroombed (fxfdid, froomname) values ('100101', '足疗101')"));
  GatewayHarness h(p);

  EXPECT_EQ(h.send(QStringLiteral("101#0#13#0#J0002#30#")),
            replyBytes("101#0#13#0#", "f0#", QStringLiteral("输入成功")));
  EXPECT_EQ(p.db->value(QStringLiteral("select ftotal from zy_xfclient where fygid = '2' and fspname = '小费'")),
            QStringLiteral("30"));

  EXPECT_EQ(h.send(QStringLiteral("101#0#20#0#2#")), replyBytes("101#0#20#0#", "f1#", QStringLiteral("呼叫服务成功")));
  // Seat 3 makes this a different datagram from the one before, so the single row below comes from
  // the seat call's own repeat rule, not from a stored reply to an identical request.
  EXPECT_EQ(h.send(QStringLiteral("101#0#20#0#3#")), replyBytes("101#0#20#0#", "f1#", QStringLiteral("呼叫服务成功")));
  EXPECT_EQ(p.db->value(QStringLiteral("select count(*) from zy_jshuiyy where froomname = '足疗101'")),
            QStringLiteral("1"));

  EXPECT_EQ(h.send(QStringLiteral("101#0#21#0#P0001#2#")),
            replyBytes("101#0#21#0#", "f0#", QStringLiteral("２号技师空闲")));
  p.db->exec(QStringLiteral("update zy_yg set fstate = '占用' where fygid = '2'"));
  // The second field is 1 here, so this is not the request answered just above and cannot be met
  // with its stored reply.
  EXPECT_EQ(h.send(QStringLiteral("101#1#21#0#P0001#2#"), 300), QByteArray());  // busy, nothing on: no reply
}
