/*
 * Checks what happens when a technician swipes a card in a room to start a service. A test seeds
 * bills and waiting lines, sets the clock where the end time matters, runs a request such as
 * 101#0#00#0#J0001#, and compares both the reply and the stored rows. A successful start moves the
 * line from 等待上点 to 上点 and fills in its start and end times. Where no start is due, the tables
 * must read the same before and after. Line items, technician calls and the duration held per item
 * together decide the outcome.
 */
#include "tests/gateway/commands/room_flow_support.h"

using ClockIn = RoomFlowTest;

namespace {

// Both helpers pass the technician number to replyBody along with the text. The tests expect F3
// for a start, or for a repeat swipe after one, and F4 when a known technician cannot start in
// this room. Replies without a technician number go through gateway::refused instead.
QString f3(const QString& tech, const QString& text) { return gateway::replyBody(gateway::ReplyCode::F3, text, tech); }
QString f4(const QString& tech, const QString& text) { return gateway::replyBody(gateway::ReplyCode::F4, text, tech); }

const QString kBill = QStringLiteral("100101");
const QString kRoom = QStringLiteral("足疗101");

}  // namespace

// Starting at 23:30:15 with a 60-minute item must give 00:30:15 on the following date, so an end
// built from the time of day alone would fail here.
TEST_F(ClockIn, StartsTheWaitingLineAndConfirmsTheCalls) {
  openBill(kRoom, kBill);
  waitingLine(kBill, kRoom, QStringLiteral("1"), QStringLiteral("001"));  // 足疗, 60 minutes
  waitingLine(kBill, kRoom, QStringLiteral("2"), QStringLiteral("003"));
  // The second and third calls each differ from the first in just one key, technician or room.
  // Only the call matching both may become 已确定, so an update that filters on one of them alone is
  // caught.
  exec(
      QStringLiteral("insert into zy_jsyy (froomname, fygid, fstate) values "
                     "('足疗101', '1', '未确定'), ('足疗101', '2', '未确定'), ('足疗102', '1', '未确定')"));
  // Late in the evening, so the end falls on the next day.
  at(23, 30, 15);

  EXPECT_EQ(run(QStringLiteral("101#0#00#0#J0001#")), f3(QStringLiteral("1"), QStringLiteral("足疗起钟成功")));
  EXPECT_EQ(
      rows(QStringLiteral("select fygid, fsdstate, fdatetime, fedatetime from zy_xfclient order by fygid")),
      (QList<store::Row>{{"1", "上点", "2026-12-15 23:30:15", "2026-12-16 00:30:15"}, {"2", "等待上点", "", ""}}));
  EXPECT_EQ(rows(QStringLiteral("select froomname, fygid, fstate from zy_jsyy order by fid")),
            (QList<store::Row>{{"足疗101", "1", "已确定"}, {"足疗101", "2", "未确定"}, {"足疗102", "1", "未确定"}}));

  // A second swipe finds nothing waiting and changes nothing.
  at(23, 45, 0);
  // Taken after the first start, so equality also proves that the swipe at 23:45 does not shift
  // the stored times to 23:45 and 00:45.
  const QList<store::Row> before = snapshot();
  EXPECT_EQ(run(QStringLiteral("101#0#00#0#J0001#")), f3(QStringLiteral("1"), QStringLiteral("已起钟，上钟成功")));
  EXPECT_EQ(snapshot(), before);
}

TEST_F(ClockIn, RefusalsAndDirectionsWriteNothing) {
  const QString none = QStringLiteral("");
  struct Case {
    const char* name;
    // Stored as a function and run only when the case's turn comes, because several cases open the
    // same bill 100101 in different states.
    std::function<void()> setup;
    const char* request;
    QString reply;
  } cases[] = {
      {"unknown card", [] {}, "101#0#00#0#X0000#", gateway::refused(QStringLiteral("技师不存在，上钟失败"))},
      {"card of a non-technician", [] {}, "101#0#00#0#S0001#",
       gateway::refused(QStringLiteral("技师不存在，上钟失败"))},
      {"unknown room", [] {}, "999#0#00#0#J0001#", gateway::refused(QStringLiteral("房间不存在，上钟失败"))},
      {"room not open, nothing waiting", [] {}, "101#0#00#0#J0001#",
       gateway::refused(QStringLiteral("未开房，上钟失败"))},
      {"room not open, waiting elsewhere",
       [&] {
         // Room 101 has no bill here, yet the waiting line in 102 turns the plain "not open"
         // refusal into a direction to that room. The reply writes the room's digits full-width.
         openBill(QStringLiteral("足疗102"), QStringLiteral("100102"));
         waitingLine(QStringLiteral("100102"), QStringLiteral("足疗102"), QStringLiteral("1"), QStringLiteral("001"));
       },
       "101#0#00#0#J0001#", f4(QStringLiteral("1"), QStringLiteral("请到足疗１０２房起钟，起钟失败"))},
      {"still in service elsewhere, though waiting here",
       [&] {
         // Both conditions hold at once, a line waiting here and one running in SPA301, which pins
         // the precedence: the running service blocks the start.
         openBill(kRoom, kBill);
         waitingLine(kBill, kRoom, QStringLiteral("1"), QStringLiteral("001"));
         openBill(QStringLiteral("SPA301"), QStringLiteral("100301"));
         waitingLine(QStringLiteral("100301"), QStringLiteral("SPA301"), QStringLiteral("1"), QStringLiteral("001"),
                     QStringLiteral("2026-12-15 13:00:00"), QStringLiteral("上点"));
       },
       "101#0#00#0#J0001#", f4(QStringLiteral("1"), QStringLiteral("ＳＰＡ３０１房未下钟不能起钟"))},
      {"not sent here, nothing waiting", [&] { openBill(kRoom, kBill); }, "101#0#00#0#J0001#",
       f4(QStringLiteral("1"), QStringLiteral("未被派工，上钟失败"))},
      {"not sent here, pointed to the earliest assignment",
       [&] {
         // Room 103 is seeded first but carries the later time, 13:55 against 13:40, so following
         // insertion order would wrongly point to 103.
         openBill(kRoom, kBill);
         openBill(QStringLiteral("足疗103"), QStringLiteral("100103"));
         openBill(QStringLiteral("足疗102"), QStringLiteral("100102"));
         waitingLine(QStringLiteral("100103"), QStringLiteral("足疗103"), QStringLiteral("1"), QStringLiteral("001"),
                     QStringLiteral("2026-12-15 13:55:00"));
         waitingLine(QStringLiteral("100102"), QStringLiteral("足疗102"), QStringLiteral("1"), QStringLiteral("001"),
                     QStringLiteral("2026-12-15 13:40:00"));
       },
       "101#0#00#0#J0001#", f4(QStringLiteral("1"), QStringLiteral("请到足疗１０２房起钟，起钟失败"))},
      // An item without a duration, or a negative one, gets no reply at all.
      {"empty duration",
       [&] {
         openBill(kRoom, kBill);
         waitingLine(kBill, kRoom, QStringLiteral("1"), QStringLiteral("001"));
         // The duration is changed on the item after the line was booked, so the outcome depends
         // on the item's value at the moment of the swipe.
         exec(QStringLiteral("update zy_sp set ftimelong = '' where fspid = '001'"));
       },
       "101#0#00#0#J0001#", none},
      {"negative duration",
       [&] {
         openBill(kRoom, kBill);
         waitingLine(kBill, kRoom, QStringLiteral("1"), QStringLiteral("001"));
         exec(QStringLiteral("update zy_sp set ftimelong = '-10' where fspid = '001'"));
       },
       "101#0#00#0#J0001#", none},
      {"duration not a whole number",
       [&] {
         openBill(kRoom, kBill);
         waitingLine(kBill, kRoom, QStringLiteral("1"), QStringLiteral("001"));
         // Unlike an empty or negative duration, a fractional one is answered, with an info
         // message, but still writes nothing.
         exec(QStringLiteral("update zy_sp set ftimelong = '1.5' where fspid = '001'"));
       },
       "101#0#00#0#J0001#", gateway::info(QStringLiteral("００号错误"))},
  };
  // The set-up has to finish before the Refusal is returned, so that its rows exist by the time
  // the helper has a request to send.
  expectRefusedWritingNothing(refusals(), cases, [&](const Case& c) {
    c.setup();
    return Refusal{QString::fromUtf8(c.request), c.reply, c.name, {}};
  });
}

// The line that waits is started, with its own item and length: not her earlier service on the
// bill, not an add-on or a tip booked before it.
TEST_F(ClockIn, StartsTheWaitingServiceLineWhateverCameBeforeIt) {
  const QString tech = QStringLiteral("1");
  struct Case {
    const char* name;
    std::function<void()> before;  // what the bill holds of hers ahead of the waiting line
    const char* waitingItem;
    QString reply;
    const char* end;
  } cases[] = {
      {"second service after a finished one",
       [&] {
         // The finished line is item 001, 60 minutes long, and the waiting one is 006. From 14:00
         // the expected end is 15:30, which is 90 minutes, so taking the length from the earlier
         // line would give 15:00 and fail.
         waitingLine(kBill, kRoom, tech, QStringLiteral("001"), QStringLiteral("2026-12-15 12:00:00"),
                     QStringLiteral("已下点"));
       },
       "006", f3(tech, QStringLiteral("全身精油SPA起钟成功")), "2026-12-15 15:30:00"},
      {"add-on booked before her service",
       [&] {
         waitingLine(kBill, kRoom, tech, QStringLiteral("012"), QStringLiteral("2026-12-15 13:40:00"),
                     QStringLiteral("已下点"));
       },
       "001", f3(tech, QStringLiteral("足疗起钟成功")), "2026-12-15 15:00:00"},
      {"tip booked before her service",
       [&] {
         // Inserted directly, with item id 0 and no fsdstate, so the tip has no waiting state that
         // could be started.
         exec(QStringLiteral("insert into zy_xfclient (fxfdid, froomname, fygid, fspid, fspname, fjg, fld, fddtime) "
                             "values (?, ?, ?, '0', '小费', '50', '点单', '2026-12-15 13:45:00')"),
              {kBill, kRoom, tech});
       },
       "001", f3(tech, QStringLiteral("足疗起钟成功")), "2026-12-15 15:00:00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    isolated([&] {
      openBill(kRoom, kBill);
      c.before();
      // Read before the waiting line is added, so it holds just the earlier rows. The last check
      // uses its final fid as the upper bound, which relies on fid being the first column of the
      // table.
      const QList<store::Row> earlier = rows(QStringLiteral("select * from zy_xfclient order by fid"));
      waitingLine(kBill, kRoom, tech, QString::fromLatin1(c.waitingItem));
      at(14, 0, 0);
      EXPECT_EQ(run(QStringLiteral("101#0#00#0#J0001#")), c.reply);
      // Filtering on the running state and expecting a single row also shows that no second line
      // was started.
      EXPECT_EQ(rows(QStringLiteral("select fspid, fsdstate, fdatetime, fedatetime from zy_xfclient "
                                    "where fsdstate = '上点'")),
                (QList<store::Row>{
                    {QString::fromLatin1(c.waitingItem), "上点", "2026-12-15 14:00:00", QString::fromLatin1(c.end)}}));
      // What came before stays as it was.
      EXPECT_EQ(rows(QStringLiteral("select * from zy_xfclient where fid <= ? order by fid"),
                     {earlier.isEmpty() ? QStringLiteral("0") : earlier.last().value(0)}),
                earlier);
    });
  }
}

// A tip is no assignment: a technician with only a tip on the bill was not sent here.
TEST_F(ClockIn, ATipAloneIsNoAssignment) {
  openBill(kRoom, kBill);
  // With no service line beside the tip, the reply must be the same as for a technician who has
  // nothing on the bill.
  exec(QStringLiteral("insert into zy_xfclient (fxfdid, froomname, fygid, fspid, fspname, fjg, fld, fddtime) "
                      "values (?, ?, '1', '0', '小费', '50', '点单', '2026-12-15 13:45:00')"),
       {kBill, kRoom});
  const QList<store::Row> before = snapshot();
  EXPECT_EQ(run(QStringLiteral("101#0#00#0#J0001#")), f4(QStringLiteral("1"), QStringLiteral("未被派工，上钟失败")));
  EXPECT_EQ(snapshot(), before);
}
