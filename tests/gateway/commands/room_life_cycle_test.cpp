#include "tests/gateway/commands/room_flow_support.h"

// A room's day over real datagrams on loopback: opened, a technician sent by hand clocks in,
// the guest checks out, the room is sent to cleaning and cleaned.
TEST(RoomLifeCycle, OpenClockInCleanOverUdp) {
  TempParlour p(true);
  gateway::GatewaySettings s;
  s.announceOpenings = true;
  GatewayHarness h(p, s);
  store::Db& db = *p.db;

  const QByteArray opened = h.send(QStringLiteral("101#0#02#0#P0001#R0001#2#"));
  EXPECT_EQ(opened, replyBytes("101#0#02#0#", "f1#", QStringLiteral("开房成功")));
  EXPECT_EQ(db.rows(QStringLiteral("select fxfdid, froomname, fkduser, ffkh, frs, fstate from zy_xfmain")),
            (QList<store::Row>{{"100001", "足疗101", "F01", "R0001", "2", "未结账"}}));
  EXPECT_EQ(db.value(QStringLiteral("select fstate from zy_room where fh = '101'")), QStringLiteral("占用"));
  // The same request again within the minute: the stored reply, no second bill.
  EXPECT_EQ(h.send(QStringLiteral("101#0#02#0#P0001#R0001#2#")), opened);
  EXPECT_EQ(db.value(QStringLiteral("select count(*) from zy_xfmain")), QStringLiteral("1"));

  // Technician 7 sent to the room by hand.
  db.exec(
      QStringLiteral("insert into zy_xfclient (fxfdid, froomname, fygid, fspid, fspname, fsdstate, fddtime, fld, "
                     "fstate) values ('100001', '足疗101', '7', '007', '肩颈理疗', '等待上点', ?, '点单', '正常消费')"),
      {QStringLiteral("2026-12-15 13:58:00")});
  db.exec(QStringLiteral("insert into zy_jsyy (froomname, fygid, fstate) values ('足疗101', '7', '未确定')"));
  p.clock.set(QDateTime(QDate(2026, 12, 15), QTime(14, 5, 0)));
  EXPECT_EQ(h.send(QStringLiteral("101#0#00#0#J0007#")),
            replyBytes("101#0#00#0#", "f3#7#", QStringLiteral("肩颈理疗起钟成功")));
  EXPECT_EQ(db.rows(QStringLiteral("select fsdstate, fdatetime, fedatetime from zy_xfclient")),
            (QList<store::Row>{{"上点", "2026-12-15 14:05:00", "2026-12-15 14:50:00"}}));
  EXPECT_EQ(db.value(QStringLiteral("select fstate from zy_jsyy")), QStringLiteral("已确定"));

  // The service ends and the front desk settles the bill.
  db.exec(QStringLiteral("update zy_xfclient set fsdstate = '已下点'"));
  db.exec(QStringLiteral("update zy_xfmain set fstate = '已结账'"));
  db.exec(QStringLiteral("update zy_room set fstate = '结账' where fh = '101'"));

  p.clock.set(QDateTime(QDate(2026, 12, 15), QTime(15, 0, 0)));
  EXPECT_EQ(h.send(QStringLiteral("101#0#08#0#S0001#")),
            replyBytes("101#0#08#0#", "f1#", QStringLiteral("清洁请求发送成功")));
  EXPECT_EQ(db.value(QStringLiteral("select fstate from zy_room where fh = '101'")), QStringLiteral("清洁"));
  p.clock.set(QDateTime(QDate(2026, 12, 15), QTime(15, 20, 0)));
  EXPECT_EQ(h.send(QStringLiteral("101#0#08#1#C0001#")), replyBytes("101#0#08#1#", "f1#", QStringLiteral("清房成功")));
  EXPECT_EQ(db.rows(QStringLiteral("select fsygid, frygid, fbdatetime, fedatetime, fstate from zy_cleanyy")),
            (QList<store::Row>{{"S01", "C01", "2026-12-15 15:00:00", "2026-12-15 15:20:00", "已确定"}}));
  EXPECT_EQ(db.rows(QStringLiteral("select fstate, fcleanygid from zy_xfmain")),
            (QList<store::Row>{{"已结账", "C01"}}));
  EXPECT_EQ(db.value(QStringLiteral("select fstate from zy_room where fh = '101'")), QStringLiteral("空闲"));
  EXPECT_EQ(db.value(QStringLiteral("select count(*) from zy_xfdroombed")), QStringLiteral("0"));
  // Every exchange recorded once, as sent.
  EXPECT_EQ(db.value(QStringLiteral("select count(*) from zy_cmdata where fstate = '发送成功'")), QStringLiteral("4"));
}

// An item without a usable duration: the terminal gets nothing and no exchange is recorded.
TEST(RoomLifeCycle, ClockInWithoutDurationStaysSilent) {
  TempParlour p(true);
  GatewayHarness h(p);
  store::Db& db = *p.db;
  db.exec(QStringLiteral("insert into zy_xfdroombed (fxfdid, froomname) values ('100101', '足疗101')"));
  db.exec(
      QStringLiteral("insert into zy_xfclient (fxfdid, froomname, fygid, fspid, fsdstate) "
                     "values ('100101', '足疗101', '1', '001', '等待上点')"));
  db.exec(QStringLiteral("update zy_sp set ftimelong = '-30' where fspid = '001'"));
  EXPECT_EQ(h.send(QStringLiteral("101#0#00#0#J0001#"), 500), QByteArray());
  EXPECT_EQ(db.value(QStringLiteral("select count(*) from zy_cmdata")), QStringLiteral("0"));
  EXPECT_EQ(db.value(QStringLiteral("select fsdstate from zy_xfclient")), QStringLiteral("等待上点"));
}
