#include "tests/gateway/commands/room_service_fixture.h"

namespace {

// The test clock's starting time as the tables store it; the rows are compared as text.
const QString kNow = QStringLiteral("2026-12-15 14:00:00");

class OrderGoods : public RoomServiceTest {
 protected:
  void SetUp() override {
    openBill(QStringLiteral("足疗101"), QStringLiteral("100101"));
    // A technician call and a service-desk request about the add-on, as a service call leaves them.
    p.db->exec(QStringLiteral("insert into zy_jsyy (froomname, fygid, fspname, ftext, fdatetime, fstate) "
                              "values ('足疗101', '', '拔罐', '足疗101房需要拔罐服务', ?, '未确定')"),
               {kNow});
    p.db->exec(QStringLiteral("insert into zy_jshuiyy (froomname, fshuiname, ftext, fdatetime, fstate) "
                              "values ('足疗101', '拔罐', '足疗101号房需要拔罐服务', ?, '未确定')"),
               {kNow});
  }
  // Sorted by fid so that the expected rows can be listed in booking order.
  QList<store::Row> lines() {
    return rows(
        QStringLiteral("select fxfdid, froomname, fdatetime, fedatetime, fddtime, fygid, fygname, fspid, fspname, "
                       "fjg, fcount, fxfje, ftotal, fld, fxdid, ftxygid, fsdstate, fstate from zy_xfclient "
                       "order by fid"));
  }
  // Technician calls are padded with two empty columns to fit the union, and sorting by position
  // keeps before-and-after comparisons stable. union all keeps duplicate entries visible.
  QList<store::Row> queues() {
    return rows(
        QStringLiteral("select 'jsyy', ftext, fstate, '', '' from zy_jsyy union all "
                       "select 'jshuiyy', ftext, fstate, fuser, fedatetime from zy_jshuiyy order by 1, 2"));
  }
};

}  // namespace

TEST_F(OrderGoods, RefusalsWriteNothing) {
  openBill(QStringLiteral("足疗103"), QStringLiteral("100103"), QStringLiteral("已结账"));
  p.db->exec(QStringLiteral("insert into zy_jssdtype (fygid, fksdtype) values ('5', '拔罐')"));
  struct Case {
    const char* request;
    const char* reply;
  } cases[] = {
      {"101#0#06#0#X0000##1#G01#", "f2无权限下单失败"},
      {"101#0#06#0#J0001##0#G01#", "f2下单数量不能为零"},
      {"102#0#06#0#J0001##1#G01#", "f2未开房，下单失败"},
      {"999#0#06#0#J0001##1#G01#", "f2未开房，下单失败"},
      {"103#0#06#0#J0001##1#G01#", "f2房间已结账，下单失败"},
      {"101#0#06#0#J0001##1#X99#", "f2该项目不支持下单，下单失败"},
      {"101#0#06#0#J0001##1#001#", "f2该项目不支持下单，下单失败"},      // a technician service is no add-on
      {"101#0#06#0#J0001##1#012#", "f1您不能上该项目，请直接呼叫服务"},  // add-on without the skill
      {"101#0#06#0#J0001###G01#", "f0０６号错误"},                       // empty count is no number
      // A count below one, or not a plain whole number, would take goods off the bill.
      {"101#0#06#0#J0001##-1#G01#", "f0０６号错误"},
      {"101#0#06#0#J0001##1.5#G01#", "f0０６号错误"},
      {"101#0#06#0#J0001##+2#G01#", "f0０６号错误"},
      {"101#0#06#0#J0005##-1#012#", "f0０６号错误"},
  };
  const QList<store::Row> before = queues();
  for (const Case& c : cases) {
    const QString reply = QString::fromUtf8(c.reply);
    const QString text = reply.mid(2);
    const QString expected = reply.startsWith(QLatin1String("f2"))   ? gateway::refused(text)
                             : reply.startsWith(QLatin1String("f1")) ? gateway::accepted(text)
                                                                     : gateway::info(text);
    EXPECT_EQ(run(QString::fromUtf8(c.request)), expected) << c.request;
  }
  EXPECT_EQ(lines(), QList<store::Row>());
  EXPECT_EQ(queues(), before);
}

TEST_F(OrderGoods, GoodsAreBookedAndAnnounced) {
  // A login-only card: no employee, its user is the orderer.
  p.db->exec(QStringLiteral("insert into zy_login (fgkh, fuser) values ('L0009', '夜班经理')"));
  EXPECT_EQ(run(QStringLiteral("101#0#06#0#L0009##2#G02#")), gateway::accepted(QStringLiteral("下单成功")));
  // Id cut to three characters; the orderer id typed on the terminal wins.
  EXPECT_EQ(run(QStringLiteral("101#0#06#0#J0004#A7#3#G05XYZ#")), gateway::accepted(QStringLiteral("下单成功")));

  EXPECT_EQ(lines(), (QList<store::Row>{{"100101", "足疗101", kNow, kNow, kNow, "", "", "G02", "可乐", "8", "2", "16",
                                         "16", "点单", "", "夜班经理", "", "正常消费"},
                                        {"100101", "足疗101", kNow, kNow, kNow, "", "", "G05", "果盘", "48", "3", "144",
                                         "144", "点单", "4", "A7", "", "正常消费"}}));
  EXPECT_EQ(rows(QStringLiteral("select ftext, fshuiname, fcount, fxdid, fprint, fstate from zy_jshuiyy order by fid")),
            (QList<store::Row>{{"足疗101号房需要拔罐服务", "拔罐", "", "", "", "未确定"},
                               {"足疗101号房需要可乐数量：2", "可乐", "2", "", "未确定", "未确定"},
                               {"足疗101号房需要果盘数量：3", "果盘", "3", "4", "未确定", "未确定"}}));
  // Technician calls are not touched by goods.
  EXPECT_EQ(p.db->value(QStringLiteral("select fstate from zy_jsyy")), QStringLiteral("未确定"));
}

// A goods order replaces the room's open orders of the same goods and nothing else: a call, a cup,
// an opening or an order of other goods is still to be served.
TEST_F(OrderGoods, ConfirmsOnlyOpenOrdersOfTheSameGoods) {
  const struct {
    const char* room;
    const char* what;
    const char* print;  // fprint: set on goods orders only
    const char* state;
    const char* after;
  } queued[] = {
      {"足疗101", "矿泉水", "未确定", "未确定", "已确定"},  // the order it replaces
      {"足疗101", "矿泉水", "已确定", "未确定", "已确定"},  // printed, not yet served
      {"足疗101", "可乐", "未确定", "未确定", "未确定"},    // other goods
      {"足疗101", "矿泉水", "", "未确定", "未确定"},        // a service call for water
      {"足疗101", "呼叫服务", "", "未确定", "未确定"},      // a seat call
      {"足疗101", "会员杯", "", "未确定", "未确定"},        // a tea cup
      {"足疗101", "开房", "", "未确定", "未确定"},          // the opening
      {"足疗102", "矿泉水", "未确定", "未确定", "未确定"},  // another room
      {"足疗101", "矿泉水", "未确定", "已确定", "已确定"},  // served already
  };
  p.db->exec(QStringLiteral("delete from zy_jshuiyy"));
  QList<store::Row> expected;
  for (const auto& r : queued) {
    p.db->exec(QStringLiteral("insert into zy_jshuiyy (froomname, fshuiname, fprint, ftext, fdatetime, fstate) "
                              "values (?, ?, ?, '', ?, ?)"),
               {QString::fromUtf8(r.room), QString::fromUtf8(r.what),
                *r.print ? QVariant(QString::fromUtf8(r.print)) : QVariant(), kNow, QString::fromUtf8(r.state)});
    expected.append({QString::fromUtf8(r.room), QString::fromUtf8(r.what), QString::fromUtf8(r.after)});
  }
  EXPECT_EQ(run(QStringLiteral("101#0#06#0#J0001##2#G01#")), gateway::accepted(QStringLiteral("下单成功")));
  expected.append({"足疗101", "矿泉水", "未确定"});  // the new order
  EXPECT_EQ(rows(QStringLiteral("select froomname, fshuiname, fstate from zy_jshuiyy order by fid")), expected);
}

TEST_F(OrderGoods, AddOnIsBookedAsServedAndConfirmsItsCalls) {
  // The skill is matched by item name, although the request carries the id 012.
  p.db->exec(QStringLiteral("insert into zy_jssdtype (fygid, fksdtype) values ('5', '拔罐')"));
  // Two calls that must stay open: the same room with another item, then another room with the
  // same item.
  p.db->exec(QStringLiteral(
      "insert into zy_jsyy (froomname, ftext, fstate) values ('足疗101', '足疗101房需要刮痧服务', '未确定')"));
  p.db->exec(QStringLiteral(
      "insert into zy_jsyy (froomname, ftext, fstate) values ('足疗102', '足疗102房需要拔罐服务', '未确定')"));
  // Ten minutes after the calls were queued, so times written by the order differ from those
  // already there.
  p.clock.set(QDateTime(QDate(2026, 12, 15), QTime(14, 10, 0)));
  const QString later = QStringLiteral("2026-12-15 14:10:00");

  EXPECT_EQ(run(QStringLiteral("101#0#06#0#J0005##2#012#")), gateway::accepted(QStringLiteral("下单成功")));
  const QString name5 = p.db->value(QStringLiteral("select fygname from zy_yg where fygid = '5'"));
  // The line is booked as already finished (已下点) with all three times equal, so no clocking in or
  // out follows. The technician is both server and orderer, and 38 × 2 gives 76.
  EXPECT_EQ(lines(), (QList<store::Row>{{"100101", "足疗101", later, later, later, "5", name5, "012", "拔罐", "38", "2",
                                         "76", "76", "点单", "5", "5", "已下点", "正常消费"}}));
  EXPECT_EQ(rows(QStringLiteral("select froomname, ftext, fstate from zy_jsyy order by fid")),
            (QList<store::Row>{{"足疗101", "足疗101房需要拔罐服务", "已确定"},
                               {"足疗101", "足疗101房需要刮痧服务", "未确定"},
                               {"足疗102", "足疗102房需要拔罐服务", "未确定"}}));
  // Still a single row: unlike goods, an add-on queues no desk request of its own but confirms the
  // waiting one, with user and time.
  EXPECT_EQ(rows(QStringLiteral("select fstate, fuser, fedatetime from zy_jshuiyy")),
            (QList<store::Row>{{"已确定", "5", later}}));
}

TEST_F(OrderGoods, AddOnWithoutPriceTakesTheGoodsPriceOfTheSameId) {
  // With the service price null, the lookup falls back to the goods row of id 013, so one piece
  // costs 30.
  p.db->exec(QStringLiteral("update zy_sp set fjg = null where fspid = '013'"));
  p.db->exec(QStringLiteral("insert into zy_spxf (fspid, fspname, fjg) values ('013', '刮痧', '30')"));
  p.db->exec(QStringLiteral("insert into zy_jssdtype (fygid, fksdtype) values ('6', '刮痧')"));
  EXPECT_EQ(run(QStringLiteral("101#0#06#0#J0006##1#013#")), gateway::accepted(QStringLiteral("下单成功")));
  EXPECT_EQ(rows(QStringLiteral("select fspname, fjg, fxfje from zy_xfclient")),
            (QList<store::Row>{{"刮痧", "30", "30"}}));
}

TEST_F(OrderGoods, ItemNamesMatchLiterallyInCallTexts) {
  // '_' and '%' in a name are plain characters, not wildcards.
  p.db->exec(QStringLiteral("insert into zy_sp (fspid, fspname, fjg, ffjfw) values ('0A1', '热_石%', '10', '是')"));
  p.db->exec(QStringLiteral("insert into zy_jssdtype (fygid, fksdtype) values ('5', '热_石%')"));
  // As a LIKE pattern, 热_石% would also match this text and the next, since _ stands for any one
  // character and % for any run. Only the third text contains the name itself.
  p.db->exec(
      QStringLiteral("insert into zy_jsyy (froomname, ftext, fstate) values ('足疗101', '需要热敷石%按摩', '未确定')"));
  p.db->exec(
      QStringLiteral("insert into zy_jsyy (froomname, ftext, fstate) values ('足疗101', '需要热_石头', '未确定')"));
  p.db->exec(
      QStringLiteral("insert into zy_jsyy (froomname, ftext, fstate) values ('足疗101', '需要热_石%服务', '未确定')"));
  EXPECT_EQ(run(QStringLiteral("101#0#06#0#J0005##1#0A1#")), gateway::accepted(QStringLiteral("下单成功")));
  // The filter leaves out the call from SetUp(), whose text begins with the room name.
  EXPECT_EQ(
      rows(QStringLiteral("select ftext, fstate from zy_jsyy where ftext like '需要%' order by fid")),
      (QList<store::Row>{{"需要热敷石%按摩", "未确定"}, {"需要热_石头", "未确定"}, {"需要热_石%服务", "已确定"}}));
}

TEST(OrderGoodsOverUdp, GoodsOrderReplyAndRows) {
  TempParlour p(true);
  p.db->exec(
      QStringLiteral("insert into zy_xfmain (fxfdid, froomname, fstate) values ('100205', '足疗205', '未结账')"));
  // The room is tied to its bill by this row as well as by the bill itself.
  p.db->exec(QStringLiteral("insert into zy_xfdroombed (fxfdid, froomname) values ('100205', '足疗205')"));
  GatewayHarness h(p);
  // The reply repeats the first four fields of the request before the result code.
  EXPECT_EQ(h.send(QStringLiteral("205#0#06#0#S0002##1#G04#")),
            replyBytes("205#0#06#0#", "f1#", QStringLiteral("下单成功")));
  EXPECT_EQ(p.db->rows(QStringLiteral("select fxfdid, fspid, fspname, ftotal, fxdid, ftxygid from zy_xfclient")),
            (QList<store::Row>{{"100205", "G04", "铁观音", "38", "S02", "S02"}}));
  EXPECT_EQ(h.send(QStringLiteral("205#0#06#0#S0002##0#G04#")),
            replyBytes("205#0#06#0#", "f2#", QStringLiteral("下单数量不能为零")));
  // Only the accepted order queued a desk request; the one with count zero added none.
  EXPECT_EQ(p.db->value(QStringLiteral("select count(*) from zy_jshuiyy where froomname = '足疗205'")),
            QStringLiteral("1"));
}
