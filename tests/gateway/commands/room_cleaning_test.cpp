#include "tests/gateway/commands/room_flow_support.h"

namespace {

const QString kRoom = QStringLiteral("足疗101");

}  // namespace

class RoomCleaning : public RoomFlowTest {
 protected:
  RoomCleaning() {
    // A cleaner whose login user id is her employee number, so her name can be looked up.
    exec(QStringLiteral("insert into zy_login (fgkh, fuser) values ('K0001', 'C01')"));
  }
  // Room 101 after checkout: an earlier bill of the day, the last bill settled and copied to the
  // history, the bill link still there, a pending service flag and a no-rotation list.
  void checkedOut() {
    exec(
        QStringLiteral("insert into zy_xfmain (fxfdid, froomname, fstate, fdatetime) values "
                       "('100050', '足疗101', '已结账', '2026-12-15 10:00:00'), "
                       "('100101', '足疗101', '已结账', '2026-12-15 12:00:00')"));
    exec(QStringLiteral("insert into zy_xfmainhis (fxfdid, froomname, fstate) values ('100101', '足疗101', '已结账')"));
    exec(QStringLiteral("insert into zy_xfdroombed (fxfdid, froomname) values ('100101', '足疗101')"));
    exec(QStringLiteral("update zy_room set fstate = '结账', ffzstate = '服务' where froomname = '足疗101'"));
    exec(QStringLiteral("insert into zy_hjs (froomname, fygid) values ('足疗101', '3'), ('足疗102', '4')"));
    waitingLine(QStringLiteral("100101"), kRoom, QStringLiteral("3"), QStringLiteral("001"),
                QStringLiteral("2026-12-15 11:00:00"), QStringLiteral("已下点"));
  }
  QList<store::Row> cleanRequests() {
    return rows(
        QStringLiteral("select froomname, fsygid, fsygname, frygid, frygname, fbdatetime, fedatetime, ftext, "
                       "fstate, fpfstate from zy_cleanyy order by fid"));
  }
};

TEST_F(RoomCleaning, RefusalsInOrderWriteNothing) {
  struct Case {
    const char* request;
    const char* setup;
    const char* text;
  } cases[] = {
      {"101#0#08#0#X0000#", "", "权限卡不存在，清洁失败"},
      {"999#0#08#0#K0001#", "", "房间不存在"},
      // A technician in service is named before the open bill and the waiting one.
      {"101#0#08#0#K0001#",
       "insert into zy_xfmain (fxfdid, froomname, fstate) values ('100102', '足疗101', '未结账');"
       "insert into zy_xfclient (fxfdid, froomname, fygid, fsdstate) values "
       "('100102', '足疗101', '1', '等待上点'), ('100102', '足疗101', '2', '上点')",
       "该房间还有未下点的技师，请下点后清洁"},
      // In service on the settled bill still linked to the room: the technician can still clock out.
      {"101#0#08#0#K0001#",
       "insert into zy_xfclient (fxfdid, froomname, fygid, fsdstate) values ('100101', '足疗101', '2', '上点')",
       "该房间还有未下点的技师，请下点后清洁"},
      {"101#0#08#1#K0001#", "insert into zy_xfmain (fxfdid, froomname, fstate) values ('100102', '足疗101', '未结账')",
       "该房间没有结账，不能清洁房间！"},
      // Waiting on a bill still open, though the bill is now another room's.
      {"101#0#08#0#K0001#",
       "insert into zy_xfmain (fxfdid, froomname, fstate) values ('100102', '足疗102', '未结账');"
       "insert into zy_xfclient (fxfdid, froomname, fygid, fsdstate) values ('100102', '足疗101', '1', '等待上点')",
       "该房间还有等待上点的技师，请下点后清洁"},
  };
  expectRefusedWritingNothing(refusals(), cases, [&](const Case& c) {
    checkedOut();
    for (const QString& statement : QString::fromUtf8(c.setup).split(QLatin1Char(';'), Qt::SkipEmptyParts))
      exec(statement);
    return Refusal{QString::fromUtf8(c.request),
                   gateway::refused(QString::fromUtf8(c.text)),
                   std::string(c.request) + " " + c.setup,
                   {}};
  });
  // Any mode but "0" and "1": checked, then silent.
  checkedOut();
  const QList<store::Row> before = snapshot();
  EXPECT_EQ(run(QStringLiteral("101#0#08#2#K0001#")), QString());
  EXPECT_EQ(snapshot(), before);
}

TEST_F(RoomCleaning, RequestQueuesTheCleaningAndDetachesTheBill) {
  checkedOut();
  EXPECT_EQ(run(QStringLiteral("101#0#08#0#K0001#")), gateway::accepted(QStringLiteral("清洁请求发送成功")));
  EXPECT_EQ(cleanRequests(), (QList<store::Row>{{"足疗101", "C01", "保洁刘姐", "", "", "2026-12-15 14:00:00", "",
                                                 "请到足疗101房间清洁卫生", "未确定", "未播放"}}));
  EXPECT_EQ(rows(QStringLiteral("select fstate, ffzstate from zy_room where froomname = '足疗101'")),
            (QList<store::Row>{{"清洁", ""}}));
  EXPECT_EQ(count(QStringLiteral("zy_xfdroombed")), 0);
  EXPECT_EQ(rows(QStringLiteral("select froomname from zy_hjs")), (QList<store::Row>{{"足疗102"}}));
  // The cleaner goes on the bill just checked out, not on the room's earlier bill.
  EXPECT_EQ(rows(QStringLiteral("select fxfdid, fcleanygid from zy_xfmain order by fxfdid")),
            (QList<store::Row>{{"100050", ""}, {"100101", "C01"}}));
  EXPECT_EQ(rows(QStringLiteral("select fxfdid, fcleanygid from zy_xfmainhis")),
            (QList<store::Row>{{"100101", "C01"}}));
}

// What settled bills left behind blocks nothing: nobody can start a demand never filled on a settled
// bill, nor clock out of a service on a bill the room no longer links to.
TEST_F(RoomCleaning, LinesOfSettledBillsDoNotBlock) {
  const struct {
    const char* what;
    const char* bill;
    const char* tech;
    const char* state;
  } cases[] = {
      {"unfilled demand on the settled bill still linked", "100101", "", "等待上点"},
      {"waiting on the room's earlier settled bill", "100050", "7", "等待上点"},
      {"in service on the room's earlier settled bill", "100050", "7", "上点"},
      {"waiting on a bill the front desk no longer keeps", "gone", "7", "等待上点"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    isolated([&] {
      checkedOut();
      exec(QStringLiteral("insert into zy_xfclient (fxfdid, froomname, fygid, fsdstate) values (?, ?, ?, ?)"),
           {QString::fromUtf8(c.bill), kRoom, QString::fromUtf8(c.tech), QString::fromUtf8(c.state)});
      EXPECT_EQ(run(QStringLiteral("101#0#08#0#K0001#")), gateway::accepted(QStringLiteral("清洁请求发送成功")));
      EXPECT_EQ(run(QStringLiteral("101#0#08#1#K0001#")), gateway::accepted(QStringLiteral("清房成功")));
    });
  }
}

TEST_F(RoomCleaning, DoneFreesTheRoomAndPointsToTheNextOfTheFloor) {
  checkedOut();
  // Room 103 (same floor) never had a bill; 201 waits on another floor.
  ASSERT_EQ(run(QStringLiteral("201#0#08#0#K0001#")), gateway::accepted(QStringLiteral("清洁请求发送成功")));
  ASSERT_EQ(run(QStringLiteral("101#0#08#0#K0001#")), gateway::accepted(QStringLiteral("清洁请求发送成功")));
  ASSERT_EQ(run(QStringLiteral("103#0#08#0#C0001#")), gateway::accepted(QStringLiteral("清洁请求发送成功")));
  exec(QStringLiteral("update zy_xfmain set fcleanygid = '' where fxfdid = '100101'"));
  exec(QStringLiteral("insert into zy_hjs (froomname, fygid) values ('足疗101', '5')"));
  at(14, 25, 0);

  EXPECT_EQ(run(QStringLiteral("101#0#08#1#K0001#")), gateway::accepted(QStringLiteral("清房成功下个房间足疗１０３")));
  EXPECT_EQ(value(QStringLiteral("select fstate from zy_room where froomname = '足疗101'")), QStringLiteral("空闲"));
  EXPECT_EQ(rows(QStringLiteral("select froomname, frygid, frygname, fedatetime, fstate from zy_cleanyy order by fid")),
            (QList<store::Row>{{"足疗201", "", "", "", "未确定"},
                               {"足疗101", "C01", "保洁刘姐", "2026-12-15 14:25:00", "已确定"},
                               {"足疗103", "", "", "", "未确定"}}));
  EXPECT_EQ(value(QStringLiteral("select fcleanygid from zy_xfmain where fxfdid = '100101'")), QStringLiteral("C01"));
  EXPECT_EQ(rows(QStringLiteral("select froomname from zy_hjs")), (QList<store::Row>{{"足疗102"}}));

  // A login user that is not an employee number: the name stays empty. No room of floor 1 is left.
  exec(QStringLiteral("insert into zy_login (fgkh, fuser) values ('X0001', '临时工')"));
  EXPECT_EQ(run(QStringLiteral("103#0#08#1#X0001#")), gateway::accepted(QStringLiteral("清房成功")));
  EXPECT_EQ(rows(QStringLiteral("select frygid, frygname, fstate from zy_cleanyy where froomname = '足疗103'")),
            (QList<store::Row>{{"临时工", "", "已确定"}}));
  // Done twice: nothing left to confirm, the room is still freed.
  exec(QStringLiteral("update zy_room set fstate = '清洁' where froomname = '足疗101'"));
  EXPECT_EQ(run(QStringLiteral("101#0#08#1#K0001#")), gateway::accepted(QStringLiteral("清房成功")));
  EXPECT_EQ(value(QStringLiteral("select fstate from zy_room where froomname = '足疗101'")), QStringLiteral("空闲"));
}
