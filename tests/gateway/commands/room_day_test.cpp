#include <QRegularExpression>

#include "tests/gateway/commands/room_flow_support.h"

// A room's whole service over real datagrams on loopback: opened, a technician rotated in and
// clocked in, one clock added, the total asked, the guest checking out by text-message code, and
// the technician clocking out after the end and sent on by the scheduler pass to a room that waits.
TEST(RoomDay, RotationAddClockTotalSelfCheckoutAndClockOut) {
  TempParlour p(true);
  gateway::GatewaySettings s;
  s.addClockInRoom = true;
  s.board = gateway::Board::Big;
  s.assignWhenShort = true;
  GatewayHarness h(p, s);
  store::Db& db = *p.db;
  auto at = [&](int hh, int mm) { p.clock.set(QDateTime(QDate(2026, 12, 15), QTime(hh, mm, 0))); };

  at(14, 0);
  EXPECT_EQ(h.send(QStringLiteral("101#0#02#0#P0001#R0001#2#")),
            replyBytes("101#0#02#0#", "f1#", QStringLiteral("开房成功")));
  // One man for 足疗 by rotation: the man who has waited longest on the big board.
  EXPECT_TRUE(h.send(QStringLiteral("101#0#04#0#P0001#0#1#001#")).startsWith("101#0#04#0#f1#"));
  const QString tech = db.value(QStringLiteral("select fygid from zy_xfclient where froomname = '足疗101'"));
  ASSERT_EQ(tech, QStringLiteral("1"));

  at(14, 5);
  EXPECT_EQ(h.send(QStringLiteral("101#0#00#0#J0001#")),
            replyBytes("101#0#00#0#", "f3#1#", QStringLiteral("足疗起钟成功")));
  EXPECT_EQ(h.send(QStringLiteral("101#0#11#0#J0001#1###")),
            replyBytes("101#0#11#0#", "f1#", QStringLiteral("加钟成功")));
  EXPECT_EQ(
      db.rows(QStringLiteral("select fld, fsdstate, fdatetime, fedatetime, ftotal from zy_xfclient order by fid")),
      (QList<store::Row>{{"轮单", "已下点", "2026-12-15 14:05:00", "2026-12-15 15:05:00", "98"},
                         {"加点", "上点", "2026-12-15 15:05:00", "2026-12-15 15:35:00", "50"}}));
  EXPECT_EQ(h.send(QStringLiteral("101#0#07#7##")),
            replyBytes("101#0#07#7#", "f6#00148#", QStringLiteral("该房间共消费：１４８元")));

  // Meanwhile room 102 asks for a man while every other man is busy: the demand waits.
  at(15, 0);
  db.exec(QStringLiteral("update zy_yg set fstate = '占用' where fxb = '男' and fygid <> '1'"));
  EXPECT_EQ(h.send(QStringLiteral("102#0#02#0#P0001#R0002#1#")),
            replyBytes("102#0#02#0#", "f1#", QStringLiteral("开房成功")));
  EXPECT_TRUE(h.send(QStringLiteral("102#0#04#0#P0001#0#1#001#")).startsWith("102#0#04#0#f1#"));

  // Self-checkout: the code goes out as a waiting message, the member lists his cards and picks one.
  EXPECT_EQ(h.send(QStringLiteral("101#0#09#0#P0001#13810007919#")),
            replyBytes("101#0#09#0#", "f1#", QStringLiteral("验证码已发送")));
  const QList<store::Row> sms = db.rows(QStringLiteral("select fphone, fstate, ftype, fmess from sms_mess"));
  ASSERT_EQ(sms.size(), 1);
  EXPECT_EQ(sms.first().mid(0, 3), (store::Row{"13810007919", "等待发送", "会员验证"}));
  const QString code = QRegularExpression(QStringLiteral("\\{(\\d{6})\\}")).match(sms.first().value(3)).captured(1);
  ASSERT_EQ(code.size(), 6);
  const QString list = QStringLiteral("101#0#09#1#P0001##13810007919#") + code + QStringLiteral("#");
  EXPECT_EQ(h.send(list),
            replyBytes("101#0#09#1#", "q1#",
                       QStringLiteral("消费额：１４８") + QString(6, QLatin1Char(' ')) +
                           QStringLiteral("编号：１会员卡号：Ｈ００１余额：６５０") + QString(22, QLatin1Char(' '))));
  EXPECT_EQ(h.send(list + QStringLiteral("1#")), replyBytes("101#0#09#1#", "f1#", QStringLiteral("自助结账成功")));
  EXPECT_EQ(db.rows(QStringLiteral("select fxfdid, froomname, fhyid, fjzstate, fjztype from zy_zzjz")),
            (QList<store::Row>{{"100001", "足疗101", "H001", "等待结账", "验证结账"}}));

  // Before the end he is told the minutes left; after it, the scheduler pass sends him to 102.
  at(15, 20);
  EXPECT_EQ(h.send(QStringLiteral("101#0#01#0#J0001#")),
            replyBytes("101#0#01#0#", "f4#1#", QStringLiteral("还有１５分钟下钟，未到下点时间")));
  at(15, 36);
  EXPECT_EQ(h.send(QStringLiteral("101#0#01#0#J0001#")),
            replyBytes("101#0#01#0#", "f3#1#", QStringLiteral("下钟成功，足疗１０２房，轮单，足疗")));
  EXPECT_EQ(
      db.rows(QStringLiteral("select fsdstate, fedatetime from zy_xfclient where froomname = '足疗101' order by fid")),
      (QList<store::Row>{{"已下点", "2026-12-15 15:36:00"}, {"已下点", "2026-12-15 15:36:00"}}));
  EXPECT_EQ(db.rows(QStringLiteral("select fygid, fsdstate from zy_xfclient where froomname = '足疗102'")),
            (QList<store::Row>{{"1", "等待上点"}}));

  // The code never reached the console or the exchange records.
  EXPECT_FALSE(h.console.lines().join(QLatin1Char('\n')).contains(code));
  for (const store::Row& r : db.rows(QStringLiteral("select fjscode from zy_cmdata")))
    EXPECT_FALSE(r.value(0).contains(code));
}
