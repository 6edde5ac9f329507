/*
 * Exercises the 07 request, whose fourth field picks one of several lookups: a technician's state,
 * free or lacking technicians, who ends soonest, the board, the last one out, a room's total or
 * member cards. Each case seeds its rows, sends one request and compares the whole reply text,
 * padding included. The cases run isolated from one another under a single test, with the board
 * setting put back each time. A separate test sends the room total through the harness to check
 * the amount field in the reply bytes.
 */
#include "tests/gateway/commands/room_flow_support.h"

namespace {

// A result line: the text with half-width spaces up to 20 bytes (full-width characters count two).
QString line(const QString& text, int spaces) { return text + QString(spaces, QLatin1Char(' ')); }

class InformationQueries : public RoomFlowTest {
 protected:
  InformationQueries() { settings.board = gateway::Board::Big; }
  // Only these technicians idle; the rest on leave.
  void onlyIdle(const QString& ids) {
    // The order matters: first the whole department goes on leave, then the listed ones come back.
    // The ids are pasted into the SQL as a list, so the caller quotes each one, and '' matches
    // nobody.
    exec(QStringLiteral("update zy_yg set fstate = '休假' where fdept = '技师'"));
    exec(QStringLiteral("update zy_yg set fstate = '空闲' where fygid in (%1)").arg(ids));
  }
  void lineItem(const QString& room, const QString& tech, const QString& state, const QString& sex,
                const QString& ordered, const QString& end, const QString& order = QStringLiteral("轮单")) {
    // The bill number is fixed, even for lines in 足疗102, and no bill is opened for it; the lookups
    // that use these lines work without one. Empty times are bound as NULL, which the count of
    // lacking technicians relies on.
    exec(QStringLiteral(
             "insert into zy_xfclient (fxfdid, froomname, fygid, fspname, fsdstate, fsex, fddtime, fedatetime, fld) "
             "values ('100101', ?, ?, '足疗', ?, ?, ?, ?, ?)"),
         {room, tech, state, sex, ordered.isEmpty() ? QVariant() : QVariant(ordered),
          end.isEmpty() ? QVariant() : QVariant(end), order});
  }
};

}  // namespace

TEST_F(InformationQueries, ModesAndTheirLines) {
  const QString r101 = QStringLiteral("足疗101");
  const struct {
    const char* name;
    std::function<void()> setup;
    const char* request;
    QString reply;
  } cases[] = {
      {"0: no such technician", [] {}, "101#0#07#0##99#", gateway::info(QStringLiteral("没有该技师，请确定后查找"))},
      {"0: idle, early shift", [] {}, "101#0#07#0##1#", gateway::info(QStringLiteral("１号技师空闲早班一组"))},
      {"0: serving one room, awaited in two",
       [&] {
         exec(QStringLiteral("update zy_yg set fstate = '占用' where fygid = '1'"));
         // The end at 14:25 is told as 25 minutes because the test clock stands at 14:00. Of the
         // two waiting lines, 足疗102 is named although it is inserted last, since its order time of
         // 13:40 is the earlier; the total still counts both.
         lineItem(r101, QStringLiteral("1"), QStringLiteral("上点"), QStringLiteral("男"),
                  QStringLiteral("2026-12-15 13:00:00"), QStringLiteral("2026-12-15 14:25:00"));
         lineItem(QStringLiteral("足疗103"), QStringLiteral("1"), QStringLiteral("等待上点"), QStringLiteral("男"),
                  QStringLiteral("2026-12-15 13:50:00"), {});
         lineItem(QStringLiteral("足疗102"), QStringLiteral("1"), QStringLiteral("等待上点"), QStringLiteral("男"),
                  QStringLiteral("2026-12-15 13:40:00"), {});
       },
       "101#0#07#0##1#",
       gateway::info(QStringLiteral("１号足疗１０１房上点，２５分钟下点，足疗１０２等待，共２个房间等待，早班一组"))},
      {"0: reserved, awaited once",
       [&] {
         // No line is in service, so the first part of the reply drops out and the text opens with
         // a comma. The reservation is told before the shift here, but after it when no room
         // awaits him.
         exec(QStringLiteral("update zy_yg set fstate = '预约' where fygid = '1'"));
         lineItem(QStringLiteral("足疗102"), QStringLiteral("1"), QStringLiteral("等待上点"), QStringLiteral("男"),
                  QStringLiteral("2026-12-15 13:40:00"), {});
       },
       "101#0#07#0##1#", gateway::info(QStringLiteral("，足疗１０２等待，共１个房间等待，有预约早班一组"))},
      {"0: reserved, nothing else", [&] { exec(QStringLiteral("update zy_yg set fstate = '预约' where fygid = '1'")); },
       "101#0#07#0##1#", gateway::info(QStringLiteral("早班一组有预约"))},
      {"1: free by label and sex", [&] { onlyIdle(QStringLiteral("'1', '23', '24'")); }, "101#0#07#1##",
       gateway::info(line(QStringLiteral("一组男１位"), 10) + line(QStringLiteral("二组女２位"), 10))},
      {"1: nobody free", [&] { onlyIdle(QStringLiteral("''")); }, "101#0#07#1##", gateway::info(QString())},
      {"2: lacking technicians",
       [&] {
         // These two lines, with no technician and with an order time, make the 2 in the reply.
         for (int i = 0; i < 2; ++i)
           lineItem(r101, QString(""), QStringLiteral("等待上点"), QStringLiteral("男"),
                    QStringLiteral("2026-12-15 13:40:00"), {});
         lineItem(r101, QString(""), QStringLiteral("等待上点"), QStringLiteral("男"), {},
                  {});  // no order time: not counted
       },
       "101#0#07#2##", gateway::info(line(QStringLiteral("足疗缺男２位"), 8))},
      {"2: none lacking", [] {}, "101#0#07#2##", gateway::info(QStringLiteral("不缺技师"))},
      {"3: ending soonest, overdue first, those with a next order left out",
       [&] {
         // At 14:00 technician 2 is ten minutes overdue and is told as －１０, ahead of technician 1
         // with 25 minutes left. Technician 4 would come between them with 5 minutes, but the line
         // awaiting him in 足疗102 takes him off the list.
         lineItem(r101, QStringLiteral("1"), QStringLiteral("上点"), QStringLiteral("男"), {},
                  QStringLiteral("2026-12-15 14:25:00"));
         lineItem(r101, QStringLiteral("2"), QStringLiteral("上点"), QStringLiteral("女"), {},
                  QStringLiteral("2026-12-15 13:50:00"));
         lineItem(r101, QStringLiteral("4"), QStringLiteral("上点"), QStringLiteral("男"), {},
                  QStringLiteral("2026-12-15 14:05:00"));
         lineItem(QStringLiteral("足疗102"), QStringLiteral("4"), QStringLiteral("等待上点"), QStringLiteral("男"),
                  QStringLiteral("2026-12-15 13:40:00"), {});
       },
       "101#0#07#3##",
       gateway::info(line(QStringLiteral("２号女－１０分钟中班"), 0) + line(QStringLiteral("１号男２５分钟早班"), 2))},
      {"3: nobody in service", [] {}, "101#0#07#3##", gateway::info(QStringLiteral("没有技师上钟"))},
      {"4: big board", [&] { onlyIdle(QStringLiteral("'23', '1'")); }, "101#0#07#4##",
       gateway::info(line(QStringLiteral("１男一组"), 12) + line(QStringLiteral("２３女二组"), 10))},
      {"4: fixed-position board, counts brought up to date first",
       [&] {
         settings.board = gateway::Board::FixedPosition;
         onlyIdle(QStringLiteral("'1', '23', '24'"));
         // Gives everyone the same outdated count of 9. The two history orders below raise only
         // technician 1's fresh count, so he comes last, which the outdated figures could not
         // bring about. Technician 24, given an fjl of -1, is listed before 23.
         exec(QStringLiteral("update zy_yg set flzcount = '9'"));
         exec(QStringLiteral("update zy_yg set fjl = '-1' where fygid = '24'"));
         for (int i = 0; i < 2; ++i)
           exec(QStringLiteral(
               "insert into zy_xfclienthis (fygid, fld, fddtime) values ('1', '轮单', '2026-12-15 11:00:00')"));
       },
       "101#0#07#4##",
       gateway::info(line(QStringLiteral("２４女二组"), 10) + line(QStringLiteral("２３女二组"), 10) +
                     line(QStringLiteral("１男一组"), 12))},
      {"4: no board", [&] { settings.board = gateway::Board::None; }, "101#0#07#4##",
       gateway::info(QStringLiteral("无头牌技师"))},
      {"5: last out of this room",
       [&] {
         // Technician 7 left latest, at 13:50, but from another room. Within 足疗101, 13:45 beats
         // 13:30, so the answer is 5.
         lineItem(r101, QStringLiteral("3"), QStringLiteral("已下点"), {}, {}, QStringLiteral("2026-12-15 13:30:00"));
         lineItem(r101, QStringLiteral("5"), QStringLiteral("已下点"), {}, {}, QStringLiteral("2026-12-15 13:45:00"));
         lineItem(QStringLiteral("足疗102"), QStringLiteral("7"), QStringLiteral("已下点"), {}, {},
                  QStringLiteral("2026-12-15 13:50:00"));
       },
       "101#0#07#5##", gateway::info(QStringLiteral("最后离房技师：５"))},
      {"5: from the history",
       [&] {
         // The room has no finished line among the current ones, so the answer comes from
         // zy_xfclienthis, even from the day before.
         exec(
             QStringLiteral("insert into zy_xfclienthis (froomname, fygid, fsdstate, fedatetime) values "
                            "('足疗101', '12', '已下点', '2026-12-14 22:00:00')"));
       },
       "101#0#07#5##", gateway::info(QStringLiteral("最后离房技师：１２"))},
      {"5: nobody", [] {}, "101#0#07#5##", gateway::info(QStringLiteral("无最后离房技师"))},
      {"5: room not configured", [] {}, "999#0#07#5##", gateway::refused(QStringLiteral("房间未配置正确"))},
      {"6: off duty by label",
       [&] { exec(QStringLiteral("update zy_yg set fstate = '下班' where fygid in ('1', '2')")); }, "101#0#07#6##",
       gateway::info(line(QStringLiteral("一组２位"), 12))},
      {"6: nobody off duty", [] {}, "101#0#07#6##", gateway::info(QStringLiteral("无未上班技师"))},
      {"7: room total",
       [&] {
         openBill(r101, QStringLiteral("100101"));
         // The sum of 98 and 50 appears twice in the reply: in full-width digits within the text
         // and as the plain amount field of f6. For an open bill without lines, the next case,
         // both are left blank instead of showing zero.
         exec(QStringLiteral("insert into zy_xfclient (fxfdid, ftotal) values ('100101', '98'), ('100101', '50')"));
       },
       "101#0#07#7##",
       gateway::replyBody(gateway::ReplyCode::F6, QStringLiteral("该房间共消费：１４８元"), {}, QStringLiteral("148"))},
      {"7: open bill without lines", [&] { openBill(r101, QStringLiteral("100101")); }, "101#0#07#7##",
       gateway::replyBody(gateway::ReplyCode::F6, QStringLiteral("该房间共消费：元"), {}, QString())},
      {"7: room not open", [] {}, "101#0#07#7##",
       gateway::info(QStringLiteral("该房间未开出，请到收银台查询上笔未结账消费明细"))},
      {"7: room not configured", [] {}, "999#0#07#7##", gateway::info(QStringLiteral("房间未配置正确"))},
      {"8: cards of a phone",
       [&] { exec(QStringLiteral("update zy_hyxx set fphone = '13810007919' where fhyid = 'H012'")); },
       "101#0#07#8##13810007919#",
       gateway::info(line(QStringLiteral("Ｈ００１号６５０元"), 2) + line(QStringLiteral("Ｈ０１２号２３００元"), 0))},
      {"9: card by number", [] {}, "101#0#07#9##M0002#", gateway::info(line(QStringLiteral("Ｈ００２号８００元"), 2))},
      {"9: unknown card", [] {}, "101#0#07#9##M9999#", gateway::info(QStringLiteral("该会员卡不存在"))},
      {"other mode: no reply", [] {}, "101#0#07#a##", QString()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    isolated([&] {
      // Two of the mode 4 cases switch the board, so it is set back before each setup and cases do
      // not depend on their order.
      settings.board = gateway::Board::Big;
      c.setup();
      EXPECT_EQ(run(QString::fromUtf8(c.request)), c.reply);
    });
  }
}

// The amount field of f6 on the wire.
TEST(InformationQueriesOverUdp, RoomTotalAmountField) {
  TempParlour p(true);
  GatewayHarness h(p);
  // This test stands outside the fixture and has no openBill, so the open room is written
  // directly. Without this row the lookup would answer that the room is not open.
  p.db->exec(QStringLiteral("insert into zy_xfdroombed (fxfdid, froomname) values ('100101', '足疗101')"));
  p.db->exec(QStringLiteral("insert into zy_xfclient (fxfdid, ftotal) values ('100101', '98')"));
  // On the wire the amount is filled with zeros to five digits, 98 becoming 00098, while the text
  // keeps the bare number in full-width digits.
  EXPECT_EQ(h.send(QStringLiteral("101#0#07#7##")),
            replyBytes("101#0#07#7#", "f6#00098#", QStringLiteral("该房间共消费：９８元")));
}
