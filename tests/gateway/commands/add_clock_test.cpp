/*
 * Sends the add-clock request (third field 11) through the gateway and checks the reply together
 * with the rows it leaves. A test first seeds a bill and a service line, may move the clock, then
 * sends a request holding the room code, the card, the count and optionally an item and a
 * confirmation. Accepted requests must append a line to zy_xfclient that begins at the planned end
 * of the line before it. Refused ones go through case tables whose helper seeds each case anew and
 * expects no writes.
 */
#include "tests/gateway/commands/room_flow_support.h"

namespace {

const QString kBill = QStringLiteral("100101");
// Requests carry the code 101, while the tables and the announcement text use this name.
const QString kRoom = QStringLiteral("足疗101");

class AddClock : public RoomFlowTest {
 protected:
  // With the setting off a request is refused before its card is even looked up, so tests about
  // anything else need it on.
  AddClock() { settings.addClockInRoom = true; }

  // Technician 1 (J0001, a man) serving 足疗 (001: added clock 50 a unit, 30 minutes) since 14:00 until 15:00.
  void serving(const QString& state = QStringLiteral("上点")) {
    openBill(kRoom, kBill);
    waitingLine(kBill, kRoom, QStringLiteral("1"), QStringLiteral("001"), QStringLiteral("2026-12-15 13:55:00"), state);
    // There is no where clause, so every line present gets these times. Lines with other times, or
    // with none, must be inserted after serving() has run.
    exec(
        QStringLiteral("update zy_xfclient set fdatetime = '2026-12-15 14:00:00', fedatetime = '2026-12-15 15:00:00'"));
  }
  // Only lines with fld 加点 count, so the head line seeded by serving() never appears here.
  QList<store::Row> addedLines() {
    return rows(
        QStringLiteral("select fdatetime, fedatetime, fspid, fjg, fcount, fxfje, ftotal from zy_xfclient "
                       "where fld = '加点' order by fid"));
  }
};

}  // namespace

TEST_F(AddClock, NewLineFromThePlannedEnd) {
  serving();
  // The seeded head line has no fygname; the new line takes it from the employee row, so the
  // expectation reads it there.
  const QString name = value(QStringLiteral("select fygname from zy_yg where fygid = '1'"));
  // Twenty minutes before the planned end: the new line is stamped 14:40 in fddtime but starts at
  // 15:00, which tells the two times apart.
  at(14, 40, 0);
  // Count 2 gives 2 x 30 minutes, so 15:00 to 16:00, and 2 x 50 = 100.
  EXPECT_EQ(run(QStringLiteral("101#0#11#0#J0001#2###")), gateway::accepted(QStringLiteral("加钟成功")));
  // Both lines are compared in full. The old one passes to 已下点 but keeps its planned end, and the
  // new one takes over 上点.
  EXPECT_EQ(rows(QStringLiteral("select fxfdid, fygid, fygname, fdatetime, fedatetime, froomname, fspid, fspname, fjg, "
                                "fcount, fxfje, ftotal, fld, fsdstate, fsex, fddtime, fxdid, ftxygid, fstate, fnote "
                                "from zy_xfclient order by fid")),
            (QList<store::Row>{{kBill,
                                "1",
                                "",
                                "2026-12-15 14:00:00",
                                "2026-12-15 15:00:00",
                                kRoom,
                                "001",
                                "足疗",
                                "",
                                "",
                                "",
                                "",
                                "轮单",
                                "已下点",
                                "",
                                "2026-12-15 13:55:00",
                                "",
                                "",
                                "正常消费",
                                ""},
                               {kBill,
                                "1",
                                name,
                                "2026-12-15 15:00:00",
                                "2026-12-15 16:00:00",
                                kRoom,
                                "001",
                                "足疗",
                                "50",
                                "2",
                                "100",
                                "100",
                                "加点",
                                "上点",
                                "男",
                                "2026-12-15 14:40:00",
                                "1",
                                "1",
                                "正常消费",
                                "加点"}}));
  EXPECT_EQ(rows(QStringLiteral("select ftext, fdatetime, fpfstate from zy_lzqqyy")),
            (QList<store::Row>{{"足疗101房1号加钟", "2026-12-15 14:40:00", "未播放"}}));
  // Closing the old line must not free the technician, who goes on serving under the new one.
  EXPECT_EQ(value(QStringLiteral("select fstate from zy_yg where fygid = '1'")), QStringLiteral("占用"));

  // The next add clock starts where this one ends, here with another item and half a unit.
  exec(QStringLiteral("update zy_sp set fjztimelong = '45' where fspid = '003'"));
  // The line just added is now the head line, so this one starts at 16:00. Half of 45 minutes is
  // 22 minutes 30 seconds, and half of 60 is 30.
  EXPECT_EQ(run(QStringLiteral("101#0#11#0#J0001#0.5#003##")), gateway::accepted(QStringLiteral("加钟成功")));
  EXPECT_EQ(addedLines(),
            (QList<store::Row>{{"2026-12-15 15:00:00", "2026-12-15 16:00:00", "001", "50", "2", "100", "100"},
                               {"2026-12-15 16:00:00", "2026-12-15 16:22:30", "003", "60", "0.5", "30", "30"}}));
  // fcount 2 picks out the first added line, closed in its turn when the second took over.
  EXPECT_EQ(value(QStringLiteral("select fsdstate from zy_xfclient where fcount = '2'")), QStringLiteral("已下点"));
}

// A head line already ended is accepted; the new line starts at its planned end, in the past.
TEST_F(AddClock, AfterTheServiceEnded) {
  serving(QStringLiteral("已下点"));
  at(15, 30, 0);
  EXPECT_EQ(run(QStringLiteral("101#0#11#0#J0001#1###")), gateway::accepted(QStringLiteral("加钟成功")));
  // The clock reads 15:30, yet the unit of 30 minutes runs from 15:00, so it ends at the very
  // moment it is ordered.
  EXPECT_EQ(addedLines(),
            (QList<store::Row>{{"2026-12-15 15:00:00", "2026-12-15 15:30:00", "001", "50", "1", "50", "50"}}));
}

TEST_F(AddClock, AwaitedElsewhereAsksFirst) {
  serving();
  openBill(QStringLiteral("足疗102"), QStringLiteral("100102"));
  waitingLine(QStringLiteral("100102"), QStringLiteral("足疗102"), QStringLiteral("1"), QStringLiteral("001"));
  // Taken after both rooms are seeded, so the comparison below covers only what the question
  // itself might write.
  const QList<store::Row> before = snapshot();
  EXPECT_EQ(run(QStringLiteral("101#0#11#0#J0001#1###")),
            gateway::replyBody(gateway::ReplyCode::Q0, QStringLiteral("足疗１０２房有等待上点，请确认加钟")));
  EXPECT_EQ(snapshot(), before);
  // Confirmed with "q" in the item's place (whatever field 4 held), or with field 4 set.
  EXPECT_EQ(run(QStringLiteral("101#0#11#0#J0001#1#q##")), gateway::accepted(QStringLiteral("加钟成功")));
  // Each confirmed request adds its own line; the second is not taken for a repeat of the first.
  EXPECT_EQ(run(QStringLiteral("101#0#11#0#J0001#1#001#y#")), gateway::accepted(QStringLiteral("加钟成功")));
  EXPECT_EQ(addedLines().size(), 2);
}

TEST_F(AddClock, ChecksInOrder) {
  // Where a request fails several checks, the reply shows which comes first: the first case has
  // the flag off and an unknown card, and the room that is not open has no head line either.
  // Faults in the numbers get the general error reply instead of a refusal with a reason. One of
  // them is 0.001 of 30 minutes, 1.8 seconds, which is no whole number of seconds.
  const struct {
    const char* name;
    const char* fjz;
    std::function<void()> setup;
    const char* request;
    QString reply;
  } cases[] = {
      {"fjz 0 refuses first", "0", [&] { serving(); }, "101#0#11#0#X0000#1###",
       gateway::refused(QStringLiteral("不能在房间内加钟，加点失败"))},
      {"unknown card", "1", [&] { serving(); }, "101#0#11#0#X0000#1###",
       gateway::refused(QStringLiteral("技师不存在，加点失败"))},
      {"unknown room", "1", [&] { serving(); }, "999#0#11#0#J0001#1###",
       gateway::refused(QStringLiteral("房间不存在，加点失败"))},
      {"room not open", "1", [] {}, "101#0#11#0#J0001#1###", gateway::refused(QStringLiteral("未开房，加钟失败"))},
      {"bill settled", "1",
       [&] {
         // The bill has to exist before it can be settled, so serving() goes first.
         serving();
         exec(QStringLiteral("update zy_xfmain set fstate = '已结账'"));
       },
       "101#0#11#0#J0001#1###", gateway::refused(QStringLiteral("房间已结账，加钟失败"))},
      {"no head line", "1", [&] { openBill(kRoom, kBill); }, "101#0#11#0#J0001#1###",
       gateway::refused(QStringLiteral("无头钟，加点失败"))},
      {"head line not started", "1", [&] { serving(QStringLiteral("等待上点")); }, "101#0#11#0#J0001#1###",
       gateway::refused(QStringLiteral("请先上钟后再加钟"))},
      {"add-on item", "1", [&] { serving(); }, "101#0#11#0#J0001#1#012##",
       gateway::refused(QStringLiteral("该项目不支持加钟，加钟失败"))},
      {"no added-clock price", "1",
       [&] {
         // The request names no item, so the price is looked up for the head line's item, 001.
         serving();
         exec(QStringLiteral("update zy_sp set fjzjg = '' where fspid = '001'"));
       },
       "101#0#11#0#J0001#1###", gateway::refused(QStringLiteral("未设置加钟价格，加钟失败"))},
      {"no added-clock duration", "1",
       [&] {
         serving();
         exec(QStringLiteral("update zy_sp set fjztimelong = '' where fspid = '001'"));
       },
       "101#0#11#0#J0001#1###", gateway::refused(QStringLiteral("未设置项目加钟时长，加钟失败"))},
      {"count not a number", "1", [&] { serving(); }, "101#0#11#0#J0001#两###",
       gateway::info(QStringLiteral("１１号错误"))},
      {"not whole seconds", "1", [&] { serving(); }, "101#0#11#0#J0001#0.001###",
       gateway::info(QStringLiteral("１１号错误"))},
      {"head line without a planned end", "1",
       [&] {
         // The line is in service and passes the earlier checks, but without a planned end there
         // is no start for the new line.
         serving();
         exec(QStringLiteral("update zy_xfclient set fedatetime = null"));
       },
       "101#0#11#0#J0001#1###", gateway::info(QStringLiteral("１１号错误"))},
  };
  expectRefusedWritingNothing(refusals(), cases, [&](const auto& c) {
    // The flag goes through the settings loader as text, so its conversion is tested too; only
    // this one setting is replaced.
    settings.addClockInRoom = loadedWith("fjz", QString::fromUtf8(c.fjz)).addClockInRoom;
    c.setup();
    return Refusal{QString::fromUtf8(c.request), c.reply, c.name,
                   [&] { EXPECT_EQ(count(QStringLiteral("zy_lzqqyy")), 0); }};
  });
}

// The count is a positive number in plain decimal form; anything else is the error reply and nothing
// is written (a negative count would end the new line before it starts).
TEST_F(AddClock, CountsThatAreNotPositivePlainDecimals) {
  // Several of these would pass a lenient number parser: the exponent, the hexadecimal form, the
  // surrounding spaces. The last is a full-width digit one, not the ASCII digit.
  const char* counts[] = {"-1", "0", "0.0", "1e1", " 2", "2 ", "+1", ".5", "1.", "0x1", "１"};
  expectRefusedWritingNothing(refusals(), counts, [&](const char* n) {
    serving();
    return Refusal{QStringLiteral("101#0#11#0#J0001#%1###").arg(QString::fromUtf8(n)),
                   gateway::info(QStringLiteral("１１号错误")), n,
                   [&] { EXPECT_EQ(count(QStringLiteral("zy_lzqqyy")), 0); }};
  });
  // Leading and trailing zeros are still plain decimals. Only the reply is checked here, not the
  // times or amounts.
  for (const char* n : {"1", "0.5", "02", "1.50"}) {
    SCOPED_TRACE(n);
    isolated([&] {
      serving();
      EXPECT_EQ(run(QStringLiteral("101#0#11#0#J0001#%1###").arg(QString::fromUtf8(n))),
                gateway::accepted(QStringLiteral("加钟成功")));
    });
  }
}

// Only "0" forbids adding clock; any other value of the flag allows it.
TEST_F(AddClock, FlagValues) {
  // The empty text counts as allowed, like any word other than "0".
  for (const char* flag : {"1", "2", "是", ""}) {
    SCOPED_TRACE(flag);
    isolated([&] {
      settings.addClockInRoom = loadedWith("fjz", QString::fromUtf8(flag)).addClockInRoom;
      serving();
      EXPECT_EQ(run(QStringLiteral("101#0#11#0#J0001#1###")), gateway::accepted(QStringLiteral("加钟成功")));
    });
  }
}

// An add-on ordered during the service (booked with "now" as its start) or a tip is no head line:
// the added clock follows the service itself, named or not.
TEST_F(AddClock, HeadLineIsTheLatestServiceLine) {
  const struct {
    const char* what;
    const char* request;
    const char* item;
  } cases[] = {
      {"head line's item", "101#0#11#0#J0001#1###", "001"},
      {"item named", "101#0#11#0#J0001#1#003##", "003"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    isolated([&] {
      serving();
      // This line starts later than the service and is finished, a state that a head line may
      // have. Choosing by the latest start alone would pick it and begin the added clock at 14:20.
      exec(QStringLiteral(
          "insert into zy_xfclient (fxfdid, froomname, fygid, fspid, fspname, fjg, fld, fddtime, fdatetime, "
          "fedatetime, fsdstate) values ('100101', '足疗101', '1', '012', '拔罐', '38', '点单', "
          "'2026-12-15 14:20:00', '2026-12-15 14:20:00', '2026-12-15 14:20:00', '已下点')"));
      // The tip is the newest row and has no times. Choosing by fid would find no planned end and
      // give the error reply.
      exec(
          QStringLiteral("insert into zy_xfclient (fxfdid, froomname, fygid, fspid, fspname, fjg, fld, fddtime) "
                         "values ('100101', '足疗101', '1', '0', '小费', '50', '点单', '2026-12-15 14:25:00')"));
      at(14, 40, 0);
      EXPECT_EQ(run(QString::fromUtf8(c.request)), gateway::accepted(QStringLiteral("加钟成功")));
      // The add-on must stay untouched. Both cases end at 15:30 because 003 also has 30 minutes a
      // unit here; the 45 set in another test does not carry over.
      EXPECT_EQ(
          rows(QStringLiteral("select fspid, fsdstate, fdatetime, fedatetime from zy_xfclient "
                              "where fspid in ('001', '012') or fld = '加点' order by fid")),
          (QList<store::Row>{{"001", "已下点", "2026-12-15 14:00:00", "2026-12-15 15:00:00"},
                             {"012", "已下点", "2026-12-15 14:20:00", "2026-12-15 14:20:00"},
                             {QString::fromLatin1(c.item), "上点", "2026-12-15 15:00:00", "2026-12-15 15:30:00"}}));
    });
  }
}
