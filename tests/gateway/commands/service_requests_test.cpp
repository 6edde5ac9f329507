/*
 * Checks request code 05 of a room terminal, whose fourth field picks the mode: 0 calls for an
 * item, 1 and 3 report the service done, 2 asks for a member's tea cup. A call becomes a row in
 * zy_jshuiyy, for some items also one in zy_jsyy, and a done request later closes the room's open
 * zy_jshuiyy rows. Most tests use run() on a new demo parlour with room 101 already open; the UDP
 * ones build their own parlour and compare whole datagrams.
 */
#include "tests/gateway/commands/room_service_fixture.h"
#include "tests/support/gateway_harness.h"

namespace {

const QString kNow = QStringLiteral("2026-12-15 14:00:00");

class ServiceRequests : public RoomServiceTest {
 protected:
  // Room 101 gets an open bill before each test, since a room without one is refused. G99 is
  // stored with a price of '0', which sets it apart from ZZZ, a code the tests use for an item
  // that is not found.
  void SetUp() override {
    openBill(QStringLiteral("足疗101"), QStringLiteral("100101"));
    p.db->exec(QStringLiteral("insert into zy_spxf (fspid, fspname, fjg, fxz) values ('G99', '白开水', '0', '是')"));
  }
  QList<store::Row> announcements() {
    return rows(
        QStringLiteral("select froomname, fsender, fshuiname, fcount, ftext, fdatetime, fstate from zy_jshuiyy "
                       "order by fid"));
  }
  void setZeroLines(const char* flag) {
    p.db->exec(QStringLiteral("update zy_dm set fhjxd = ?"), {QString::fromUtf8(flag)});
  }
};

}  // namespace

// Room 999 does not exist and 102 has no bill, so a call and a done request are both refused on
// 102. Mode 4 goes to 101, which is open, so its empty reply can only come from the mode.
TEST_F(ServiceRequests, CommonRefusalsAndUnknownModeWriteNothing) {
  EXPECT_EQ(run(QStringLiteral("999#0#05#0#S0001#1#G01##")), gateway::refused(QStringLiteral("房间号配置不正确")));
  EXPECT_EQ(run(QStringLiteral("102#0#05#0#S0001#1#G01##")), gateway::refused(QStringLiteral("未开房，下单失败")));
  EXPECT_EQ(run(QStringLiteral("102#0#05#1#S0001####")), gateway::refused(QStringLiteral("未开房，下单失败")));
  EXPECT_EQ(run(QStringLiteral("101#0#05#4#S0001#1#G01##")), QString());
  EXPECT_EQ(
      count(QStringLiteral("zy_jshuiyy")) + count(QStringLiteral("zy_jsyy")) + count(QStringLiteral("zy_xfclient")), 0);
}

// The sender is looked up by card: S0001 gives S01, L0009 the fuser of the zy_login row added
// here, and X0000 an empty name. The field after the card is the count, 2 for G01.
TEST_F(ServiceRequests, CallServiceQueuesAnnouncementsByItemKind) {
  const QString ok = gateway::accepted(QStringLiteral("呼叫服务成功"));
  p.db->exec(QStringLiteral("insert into zy_login (fgkh, fuser) values ('L0009', '夜班经理')"));
  EXPECT_EQ(run(QStringLiteral("101#0#05#0#S0001#1#012##")), ok);  // add-on: desk and technicians
  EXPECT_EQ(run(QStringLiteral("101#0#05#0#L0009#2#G01##")), ok);  // goods: desk only
  EXPECT_EQ(run(QStringLiteral("101#0#05#0#X0000#1#ZZZ##")), ok);  // unknown item and card: no refusal
  EXPECT_EQ(announcements(),
            (QList<store::Row>{{"足疗101", "S01", "拔罐", "1", "足疗101号房需要拔罐服务", kNow, "未确定"},
                               {"足疗101", "夜班经理", "矿泉水", "2", "足疗101号房需要矿泉水服务", kNow, "未确定"},
                               {"足疗101", "", "", "1", "足疗101号房需要服务", kNow, "未确定"}}));
  EXPECT_EQ(rows(QStringLiteral("select froomname, fygid, fspname, ftext, fdatetime, fstate from zy_jsyy")),
            (QList<store::Row>{{"足疗101", "", "拔罐", "足疗101房需要拔罐服务", kNow, "未确定"}}));
  EXPECT_EQ(count(QStringLiteral("zy_xfclient")), 0);  // the flag is off in the demo parlour
}

// Four calls in turn: G99 with the flag off, G99 with it on, the priced G04, and ZZZ. Just the
// second is booked, with count 3 and total 0, but all four are announced, so the announcement does
// not depend on price or flag.
TEST_F(ServiceRequests, ZeroPriceCallsAreBookedWhileTheFlagIsOn) {
  const QString ok = gateway::accepted(QStringLiteral("呼叫服务成功"));
  auto zeroLines = [&] {
    return rows(
        QStringLiteral("select fxfdid, froomname, fdatetime, fddtime, fygid, fygname, fspid, fspname, fjg, fcount, "
                       "fxfje, ftotal, fld, fxdid, ftxygid, fsdstate, fstate from zy_xfclient order by fid"));
  };
  EXPECT_EQ(run(QStringLiteral("101#0#05#0#S0001#1#G99##")), ok);
  EXPECT_EQ(zeroLines(), QList<store::Row>());
  // The flag is read on every call, so switching it at the front desk takes effect at once.
  setZeroLines("是");
  EXPECT_EQ(run(QStringLiteral("101#0#05#0#S0001#3#G99##")), ok);
  EXPECT_EQ(run(QStringLiteral("101#0#05#0#S0001#1#G04##")), ok);  // priced: not booked
  EXPECT_EQ(zeroLines(), (QList<store::Row>{{"100101", "足疗101", kNow, kNow, "", "", "G99", "白开水", "0", "3", "0",
                                             "0", "", "S01", "S01", "", "正常消费"}}));
  // An item without a price is not free: the call goes out, nothing is booked.
  EXPECT_EQ(run(QStringLiteral("101#0#05#0#S0001#1#ZZZ##")), ok);
  EXPECT_EQ(announcements().size(), 4);
  EXPECT_EQ(zeroLines().size(), 1);
}

// Over the wire the command and its exchange record are one unit: a call for an item without a
// price (or with one that is no number) is announced whole and answered, with no line booked.
TEST(ServiceRequestsOverUdp, CallForAnItemWithoutAPriceStaysVisible) {
  TempParlour p(true);
  p.db->exec(
      QStringLiteral("insert into zy_xfmain (fxfdid, froomname, fstate) values ('100205', '足疗205', '未结账')"));
  p.db->exec(QStringLiteral("insert into zy_xfdroombed (fxfdid, froomname) values ('100205', '足疗205')"));
  p.db->exec(QStringLiteral("update zy_dm set fhjxd = '是'"));
  p.db->exec(QStringLiteral("update zy_sp set fjg = '' where fspid = '013'"));
  p.db->exec(QStringLiteral("update zy_spxf set fjg = '面议' where fspid = 'G05'"));
  GatewayHarness h(p);
  const struct {
    const char* request;
    const char* text;
  } cases[] = {
      {"205#0#05#0#S0002#1#013##", "足疗205号房需要刮痧服务"},  // an add-on: a technician call as well
      {"205#0#05#0#S0002#1#G05##", "足疗205号房需要果盘服务"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.request);
    EXPECT_EQ(h.send(QString::fromUtf8(c.request)), replyBytes("205#0#05#0#", "f1#", QStringLiteral("呼叫服务成功")));
    EXPECT_EQ(p.db->value(QStringLiteral("select fstate from zy_jshuiyy where ftext = ?"), {QString::fromUtf8(c.text)}),
              QStringLiteral("未确定"));
  }
  EXPECT_EQ(p.db->value(QStringLiteral("select count(*) from zy_jsyy where fspname = '刮痧'")), QStringLiteral("1"));
  EXPECT_EQ(p.db->value(QStringLiteral("select count(*) from zy_xfclient")), QStringLiteral("0"));
}

// A done request covers the whole room: the seat call and the G01 call are two open rows of 101,
// and one request closes both with the same user and time. The call of 102 stays open and is named
// in the reply, its digits in full width.
TEST_F(ServiceRequests, ServiceDoneClosesTheRoomAndNamesTheNextRequest) {
  openBill(QStringLiteral("足疗102"), QStringLiteral("100102"));
  run(QStringLiteral("101#0#20#0#2#"));  // seat call sets the service flag
  run(QStringLiteral("101#0#05#0#S0001#1#G01##"));
  run(QStringLiteral("102#0#05#0#S0001#1#G02##"));
  p.clock.set(QDateTime(QDate(2026, 12, 15), QTime(14, 3, 0)));

  EXPECT_EQ(run(QStringLiteral("101#0#05#1#S0002####")),
            gateway::accepted(QStringLiteral("服务成功下个服务：足疗１０２号房需要可乐服务")));
  EXPECT_EQ(rows(QStringLiteral("select froomname, fuser, fedatetime, fstate from zy_jshuiyy order by fid")),
            (QList<store::Row>{{"足疗101", "S02", "2026-12-15 14:03:00", "已确定"},
                               {"足疗101", "S02", "2026-12-15 14:03:00", "已确定"},
                               {"足疗102", "", "", "未确定"}}));
  // The flag set by the seat call is gone; an empty and a null QString compare equal, so either
  // passes.
  EXPECT_EQ(p.db->value(QStringLiteral("select ffzstate from zy_room where fh = '101'")), QString());

  EXPECT_EQ(run(QStringLiteral("102#0#05#3#C0001####")), gateway::accepted(QStringLiteral("服务完成")));
  EXPECT_EQ(p.db->value(QStringLiteral("select fuser from zy_jshuiyy where froomname = '足疗102'")),
            QStringLiteral("C01"));
}

// The look-ups are tried in turn until one gives a cup. Card M0001 finds H001, whose cup was
// emptied; the tail 4321 then fits both H001 and H009, and H001 must be passed over to reach cup
// 9. In the last case cup 77 and card NONE find nothing, and the tail gives 9 again.
TEST_F(ServiceRequests, MemberTeaCupLookupsInOrder) {
  // Member 1 shares the phone tail with member 9 but has no cup, and comes first.
  p.db->exec(QStringLiteral("update zy_hyxx set fphone = '13900004321', fhybid = '' where fhyid = 'H001'"));
  p.db->exec(QStringLiteral("update zy_hyxx set fphone = '13700004321' where fhyid = 'H009'"));
  struct Case {
    const char* fields;  // card, member card, phone tail, cup id
    const char* cup;
  } cases[] = {
      {"S0001#M0003#4321#15#", "15"},  // the cup id itself wins
      {"S0001#M0003#4321##", "3"},     // then the member card
      {"S0001#M0001#4321##", "9"},     // member 1 has no cup: phone tail of a member with one
      {"S0001#NONE#4321#77#", "9"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(run(QStringLiteral("101#0#05#2#") + QString::fromUtf8(c.fields)),
              gateway::accepted(QStringLiteral("会员茶杯请求已发送")))
        << c.fields;
    EXPECT_EQ(announcements().last(),
              (store::Row{"足疗101", "S01", "会员杯", "1",
                          QStringLiteral("足疗101号房需要") + QString::fromUtf8(c.cup) + "号会员杯", kNow, "未确定"}))
        << c.fields;
  }
  // A tail that finds nobody, no tail at all, and one with a % sign. Put unescaped into a like
  // pattern, an empty tail would fit every phone and %321 would fit 4321.
  for (const char* miss : {"S0001#NONE#9999##", "S0001#NONE###", "S0001#NONE#%321##"})
    EXPECT_EQ(run(QStringLiteral("101#0#05#2#") + QString::fromUtf8(miss)),
              gateway::refused(QStringLiteral("未查询到会员茶杯")))
        << miss;
  // One announcement per case that found a cup, so the misses above queued nothing.
  EXPECT_EQ(announcements().size(), qsizetype(std::size(cases)));
}

TEST(ServiceRequestsOverUdp, CallAndDone) {
  TempParlour p(true);
  p.db->exec(QStringLiteral("insert into zy_xfmain (fxfdid, froomname, fstate) values ('100301', 'SPA301', '未结账')"));
  p.db->exec(QStringLiteral("insert into zy_xfdroombed (fxfdid, froomname) values ('100301', 'SPA301')"));
  GatewayHarness h(p);
  EXPECT_EQ(h.send(QStringLiteral("301#0#05#0#S0001#1#014##")),
            replyBytes("301#0#05#0#", "f1#", QStringLiteral("呼叫服务成功")));
  EXPECT_EQ(p.db->rows(QStringLiteral("select ftext, fstate from zy_jsyy")),
            (QList<store::Row>{{"SPA301房需要艾灸服务", "未确定"}}));
  EXPECT_EQ(h.send(QStringLiteral("301#0#05#1#S0002####")),
            replyBytes("301#0#05#1#", "f1#", QStringLiteral("服务完成")));
  EXPECT_EQ(p.db->rows(QStringLiteral("select ftext, fstate, fuser from zy_jshuiyy")),
            (QList<store::Row>{{"SPA301号房需要艾灸服务", "已确定", "S02"}}));
  // The unknown mode, an empty string from run(), is no datagram at all on the wire.
  EXPECT_EQ(h.send(QStringLiteral("301#0#05#4#S0002####"), 300), QByteArray());
}
