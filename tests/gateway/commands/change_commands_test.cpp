/*
 * Runs the change requests, those with 10 in the third field, where the fourth field chooses the
 * kind: 0 and 1 replace the technician, 2 the item, 3 the room and 4 the number of persons. Tests
 * lay bills, lines and employee states directly in the tables, send a request, and compare the
 * reply with the rows that remain. Replacing a technician depends on the rotation board in the
 * settings and on employee states, while an item change depends on the order kind, count and old
 * price held by the line. Refusal tables also check that nothing was written. Since settings live
 * outside the database, cases that alter them must assign them again.
 */
#include "tests/gateway/commands/room_flow_support.h"

namespace {

const QString kBill = QStringLiteral("100101");
const QString kRoom = QStringLiteral("足疗101");

class ChangeCommands : public RoomFlowTest {
 protected:
  // Replacing a technician needs a board to pick from; with none in force the request ends in the
  // general error.
  ChangeCommands() { settings.board = gateway::Board::Big; }

  // Technician 2 (J0002, a woman) on a rotation order of 足疗 in 足疗101, with an added clock
  // still running and an earlier service finished; busy, his board place before the pick kept.
  void technicianTwoServing() {
    openBill(kRoom, kBill);
    waitingLine(kBill, kRoom, QStringLiteral("2"), QStringLiteral("001"), QStringLiteral("2026-12-15 13:50:00"),
                QStringLiteral("上点"));
    // These two lines test which ones a technician change removes: the running added clock has to
    // go with the rotation line, while the finished 003 line must stay on the bill.
    exec(QStringLiteral("insert into zy_xfclient (fxfdid, froomname, fygid, fspid, fspname, fsdstate, fld) values "
                        "(?, ?, '2', '001', '足疗', '上点', '加点'), (?, ?, '2', '003', '中式推拿', '已下点', '轮单')"),
         {kBill, kRoom, kBill, kRoom});
    // A confirmed reservation for the replaced technician, which must be gone once the new one is
    // entered.
    exec(QStringLiteral("insert into zy_jsyy (froomname, fygid, fstate) values (?, '2', '已确定')"), {kRoom});
    // The time in flztime is the board place to give back. The change is expected to copy this
    // 12:00 into fsdtime.
    exec(QStringLiteral("update zy_yg set fstate = '占用', flztime = '2026-12-15 12:00:00' where fygid = '2'"));
  }
};

}  // namespace

// Follows one replacement through the lines, the reservations and the employees. Technician 3
// would be next but is barred from this room by the zy_hjs row, so technician 5 comes.
TEST_F(ChangeCommands, TechnicianChangeTakesTheNextOnTheBoardAndGivesThePlaceBack) {
  technicianTwoServing();
  // Technician 3 heads the women on the board but may not come to this room again.
  exec(QStringLiteral("insert into zy_hjs (froomname, fygid) values (?, '3')"), {kRoom});
  const QString name5 = value(QStringLiteral("select fygname from zy_yg where fygid = '5'"));
  at(14, 20, 0);

  EXPECT_EQ(run(QStringLiteral("101#0#10#0#J0002#")), gateway::accepted(QStringLiteral("换技师成功")));
  // The service does not pass over as started: the newcomer gets a waiting line, ordered at 14:20
  // and without a start, at the rotation price of 98. Of the lines of technician 2 only the
  // finished one is left.
  EXPECT_EQ(
      rows(QStringLiteral("select fygid, fygname, fspid, fspname, fjg, fxfje, ftotal, fld, fsdstate, fsex, fddtime, "
                          "ftxygid, fstate from zy_xfclient order by fid")),
      (QList<store::Row>{{"2", "", "003", "中式推拿", "", "", "", "轮单", "已下点", "", "", "", ""},
                         {"5", name5, "001", "足疗", "98", "98", "98", "轮单", "等待上点", "女", "2026-12-15 14:20:00",
                          "", "正常消费"}}));
  // Just one reservation may remain, for technician 5 and not yet confirmed. The confirmed one of
  // technician 2 would otherwise still call for a person who was replaced.
  EXPECT_EQ(
      rows(QStringLiteral("select froomname, fygid, fygname, fspname, ftext, fdatetime, fstate from zy_jsyy")),
      (QList<store::Row>{{kRoom, "5", name5, "足疗", "5号 ,足疗，足疗101房轮单", "2026-12-15 14:20:00", "未确定"}}));
  // Technician 2 is idle again with the old place of 12:00, not one at the time of the change, so
  // being replaced costs no turn. Technician 5 is busy and stamped 14:20.
  EXPECT_EQ(rows(QStringLiteral("select fygid, fstate, fsdtime from zy_yg where fygid in ('2', '5') order by fygid")),
            (QList<store::Row>{{"2", "空闲", "2026-12-15 12:00:00"}, {"5", "占用", "2026-12-15 14:20:00"}}));
}

// The change still succeeds, but the line waiting in 足疗102 keeps the technician busy and its room
// is added to the reply. Setting the state to idle here would offer someone already expected
// elsewhere.
TEST_F(ChangeCommands, ReplacedTechnicianAwaitedElsewhereStaysBusy) {
  technicianTwoServing();
  openBill(QStringLiteral("足疗102"), QStringLiteral("100102"));
  waitingLine(QStringLiteral("100102"), QStringLiteral("足疗102"), QStringLiteral("2"), QStringLiteral("001"));
  EXPECT_EQ(run(QStringLiteral("101#0#10#0#J0002#")),
            gateway::accepted(QStringLiteral("换技师成功，足疗１０２房有等待上钟")));
  EXPECT_EQ(value(QStringLiteral("select fstate from zy_yg where fygid = '2'")), QStringLiteral("占用"));
}

// The null QString expected for mode 5 stands for no reply at all, which differs from a refusal
// with text.
TEST_F(ChangeCommands, TechnicianChangeRefusals) {
  const struct {
    const char* name;
    std::function<void()> setup;
    const char* request;
    QString reply;
  } cases[] = {
      {"unknown card", [&] { technicianTwoServing(); }, "101#0#10#0#X0000#",
       gateway::refused(QStringLiteral("技师卡不存在，更换失败"))},
      {"room not open", [] {}, "101#0#10#0#J0002#", gateway::refused(QStringLiteral("未开房，更换失败"))},
      {"bill settled",
       [&] {
         technicianTwoServing();
         exec(QStringLiteral("update zy_xfmain set fstate = '已结账'"));
       },
       "101#0#10#0#J0002#", gateway::refused(QStringLiteral("该房间已经结账，更换失败"))},
      {"mode 5: no reply", [&] { technicianTwoServing(); }, "101#0#10#5#J0002#", QString()},
      {"no unfinished rotation line",
       [&] {
         // Relabelling the running line leaves a finished rotation line and a running added clock.
         // Neither counts as an unfinished rotation line, so there is nothing to replace.
         technicianTwoServing();
         exec(QStringLiteral("update zy_xfclient set fld = '点单' where fld = '轮单' and fsdstate = '上点'"));
       },
       "101#0#10#0#J0002#", gateway::refused(QStringLiteral("没有未下钟的轮钟，换技师失败"))},
      {"item not for rotation",
       [&] {
         technicianTwoServing();
         exec(QStringLiteral("update zy_sp set ffjfw = '是' where fspid = '001'"));
       },
       "101#0#10#0#J0002#", gateway::refused(QStringLiteral("该项目不支持轮单，换技师失败"))},
      {"no idle technician of that sex",
       [&] {
         // Mode 1 asks for a man although technician 2 is a woman. With the men busy the request
         // is refused, and idle women are not taken instead.
         technicianTwoServing();
         exec(QStringLiteral("update zy_yg set fstate = '占用' where fxb = '男'"));
       },
       "101#0#10#1#J0002#", gateway::refused(QStringLiteral("没有空闲技师，请手动更换技师，换技师失败"))},
      {"no board in force",
       [&] {
         technicianTwoServing();
         settings.board = gateway::Board::None;  // zy_dm.flzgz "轮牌"
       },
       "101#0#10#0#J0002#", gateway::info(QStringLiteral("１０号错误"))},
  };
  expectRefusedWritingNothing(refusals(), cases, [&](const auto& c) {
    // Set before setup(), which may clear the board for its own case; in the other order that case
    // would lose its setting.
    settings.board = gateway::Board::Big;
    c.setup();
    return Refusal{QString::fromUtf8(c.request), c.reply, c.name, {}};
  });
}

// New unit price by the line's order kind; amount = count × price in general decimal form.
TEST_F(ChangeCommands, ItemChangePrices) {
  // 004 泰式按摩: 198 rotation, 228 requested or called, 70 added clock, 90 minutes.
  const struct {
    // The order kind picks the price of the new item: 198 for 轮单 and for an empty kind, 228 for 点单
    // and CALL钟, 70 for 加点.
    const char* order;
    // Kept as text because one case holds words instead of a number. That price cannot be read,
    // and the reply is the error even though cheaper items are allowed there.
    const char* oldPrice;
    const char* count;
    bool noCheaperItem;  // zy_dm.fhxm "是"
    const char* newItem;
    QString reply;
    // In the cases that are not accepted the name and price stay as laid, and the two amounts stay
    // empty because the insert never fills them.
    store::Row line;  // fspname, fjg, fxfje, ftotal
  } cases[] = {
      {"轮单",
       "98",
       "1",
       true,
       "004",
       gateway::accepted(QStringLiteral("换项目成功")),
       {"泰式按摩", "198", "198", "198"}},
      {"点单",
       "118",
       "2",
       true,
       "004",
       gateway::accepted(QStringLiteral("换项目成功")),
       {"泰式按摩", "228", "456", "456"}},
      {"CALL钟",
       "118",
       "1",
       true,
       "004",
       gateway::accepted(QStringLiteral("换项目成功")),
       {"泰式按摩", "228", "228", "228"}},
      {"加点",
       "50",
       "0.5",
       true,
       "004",
       gateway::accepted(QStringLiteral("换项目成功")),
       {"泰式按摩", "70", "35", "35"}},
      {"", "0", "1", true, "004", gateway::accepted(QStringLiteral("换项目成功")), {"泰式按摩", "198", "198", "198"}},
      {"轮单",
       "198",
       "1",
       true,
       "005",
       gateway::refused(QStringLiteral("高价项目不能换低价项目")),
       {"足疗", "198", "", ""}},
      {"轮单",
       "198",
       "1",
       false,
       "005",
       gateway::accepted(QStringLiteral("换项目成功")),
       {"精油开背", "168", "168", "168"}},
      {"轮单",
       "198",
       "1",
       true,
       "004",
       gateway::accepted(QStringLiteral("换项目成功")),
       {"泰式按摩", "198", "198", "198"}},
      {"轮单", "九十八", "1", false, "004", gateway::info(QStringLiteral("１０号错误")), {"足疗", "九十八", "", ""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.order) + " " + c.oldPrice + " x" + c.count + " to " + c.newItem);
    isolated([&] {
      // With the rule on, going from 198 to 168 is refused, while 198 to 198 passes: only a
      // strictly lower price counts as cheaper. With the rule off the 168 item is accepted.
      settings.noCheaperItem = c.noCheaperItem;
      openBill(kRoom, kBill);
      exec(QStringLiteral(
               "insert into zy_xfclient (fxfdid, froomname, fygid, fspid, fspname, fjg, fcount, fld, fsdstate) "
               "values (?, ?, '1', '001', '足疗', ?, ?, ?, '等待上点')"),
           {kBill, kRoom, QString::fromUtf8(c.oldPrice), QString::fromUtf8(c.count), QString::fromUtf8(c.order)});
      // The amounts follow from the line's own count: 2 × 228 = 456 for a requested line, and 0.5
      // × 70 = 35 for half an added clock.
      EXPECT_EQ(run(QStringLiteral("101#0#10#2#J0001#%1#").arg(QLatin1String(c.newItem))), c.reply);
      // Comparing with a list of one row also proves that the line is changed in place and no
      // second one is added.
      EXPECT_EQ(rows(QStringLiteral("select fspname, fjg, fxfje, ftotal from zy_xfclient")), QList<store::Row>{c.line});
    });
  }
}

// Item 004 lasts 90 minutes, counted from the start at 14:00 and not from the change at 14:10, so
// the end moves from 15:00 to 15:30.
TEST_F(ChangeCommands, ItemChangeMovesTheEndOfAStartedLineAndLogsTheChange) {
  openBill(kRoom, kBill);
  exec(QStringLiteral("insert into zy_xfclient (fxfdid, froomname, fygid, fygname, fspid, fspname, fjg, fcount, fld, "
                      "fsdstate, fddtime, fdatetime, fedatetime) values (?, ?, '1', '王伟', '001', '足疗', '98', '1', "
                      "'轮单', '上点', '2026-12-15 13:55:00', '2026-12-15 14:00:00', '2026-12-15 15:00:00')"),
       {kBill, kRoom});
  at(14, 10, 0);
  EXPECT_EQ(run(QStringLiteral("101#0#10#2#J0001#004#")), gateway::accepted(QStringLiteral("换项目成功")));
  EXPECT_EQ(rows(QStringLiteral("select fspid, fdatetime, fedatetime from zy_xfclient")),
            (QList<store::Row>{{"004", "2026-12-15 14:00:00", "2026-12-15 15:30:00"}}));
  // The log row keeps two times apart: fddtime repeats when the line was ordered, 13:55, and
  // fdatetime is when the item was changed, 14:10.
  EXPECT_EQ(
      rows(QStringLiteral("select fxfdid, froomname, fspname, fygid, fygname, fyy, fuser, fddtime, fdatetime, fsqr, "
                          "fnote from zy_yccz")),
      (QList<store::Row>{{kBill, kRoom, "足疗换成泰式按摩", "1", "王伟", "", "1", "2026-12-15 13:55:00",
                          "2026-12-15 14:10:00", "1", "换项目"}}));
}

// The setups also fix the order of the checks. An unknown card or room is reported even with no
// bill open, and the add-on item is refused on a bill without any line, so the item is checked
// before the line is looked up.
TEST_F(ChangeCommands, ItemChangeRefusals) {
  const struct {
    const char* name;
    std::function<void()> setup;
    const char* request;
    QString reply;
  } cases[] = {
      {"unknown technician", [] {}, "101#0#10#2#X0000#004#",
       gateway::refused(QStringLiteral("技师不存在，换项目失败"))},
      {"unknown room", [] {}, "999#0#10#2#J0001#004#", gateway::refused(QStringLiteral("房间不存在，换项目失败"))},
      {"room not open", [] {}, "101#0#10#2#J0001#004#", gateway::refused(QStringLiteral("未开房，换项目失败"))},
      {"bill settled", [&] { openBill(kRoom, kBill, QStringLiteral("已结账")); }, "101#0#10#2#J0001#004#",
       gateway::refused(QStringLiteral("房间已结账，输入失败"))},
      {"add-on item", [&] { openBill(kRoom, kBill); }, "101#0#10#2#J0001#012#",
       gateway::refused(QStringLiteral("该项目不支持换项目，换项目失败"))},
      {"line finished",
       [&] {
         // The technician's sole line is finished, so the refusal names that reason. A finished
         // line has to keep its item.
         openBill(kRoom, kBill);
         waitingLine(kBill, kRoom, QStringLiteral("1"), QStringLiteral("001"), QStringLiteral("2026-12-15 13:00:00"),
                     QStringLiteral("已下点"));
       },
       "101#0#10#2#J0001#004#", gateway::refused(QStringLiteral("项目已下点，不能换项目"))},
  };
  expectRefusedWritingNothing(refusals(), cases, [&](const auto& c) {
    c.setup();
    // The extra check makes sure that a refused change leaves no entry in the log either.
    return Refusal{QString::fromUtf8(c.request), c.reply, c.name,
                   [&] { EXPECT_EQ(count(QStringLiteral("zy_yccz")), 0); }};
  });
}

// Moves a bill from 101 to 102, then on to 103, and finally tries 101 again. The first field must
// always be the room the bill is in at that moment, which is why it changes from request to
// request.
TEST_F(ChangeCommands, RoomChangeMovesTheBill) {
  openBill(kRoom, kBill);
  waitingLine(kBill, kRoom, QStringLiteral("1"), QStringLiteral("001"));
  // The old room is marked taken first, so the 空闲 expected after the move has to be written by the
  // command.
  exec(QStringLiteral("update zy_room set fstate = '占用' where fh = '101'"));
  EXPECT_EQ(run(QStringLiteral("101#0#10#3#P0001#102#")), gateway::accepted(QStringLiteral("换房成功")));
  // The room name is stored in all three tables. If one were left behind, the bill and its lines
  // would disagree about the room.
  for (const char* table : {"zy_xfdroombed", "zy_xfmain", "zy_xfclient"})
    EXPECT_EQ(value(QStringLiteral("select froomname from %1").arg(QLatin1String(table))), QStringLiteral("足疗102"))
        << table;
  EXPECT_EQ(rows(QStringLiteral("select fh, fstate from zy_room where fh in ('101', '102') order by fh")),
            (QList<store::Row>{{"101", "空闲"}, {"102", "占用"}}));
  // The notice for technicians is filed under the old room and names no technician, whereas the
  // one in zy_jshuiyy below is filed under the new room.
  EXPECT_EQ(rows(QStringLiteral("select froomname, fygid, fygname, ftext, fstate from zy_jsyy")),
            (QList<store::Row>{{"足疗101", "", "", "足疗101房技师换到足疗102房", "未确定"}}));
  EXPECT_EQ(rows(QStringLiteral("select froomname, fshuiname, fcount, ftext, fdatetime, fstate from zy_jshuiyy")),
            (QList<store::Row>{
                {"足疗102", "足疗101换到足疗102", "1", "足疗101换到足疗102", "2026-12-15 14:00:00", "未确定"}}));

  // Back to a room that is not free.
  EXPECT_EQ(run(QStringLiteral("102#0#10#3#P0001#103#")), gateway::accepted(QStringLiteral("换房成功")));
  // Room 101 became free with the first move, so it must be given another state for the refusal to
  // occur.
  exec(QStringLiteral("update zy_room set fstate = '清洁' where fh = '101'"));
  EXPECT_EQ(run(QStringLiteral("103#0#10#3#P0001#101#")),
            gateway::refused(QStringLiteral("新房间不处于空闲状态，换房失败")));
}

// Both changes need a login card: P0001 is accepted, while the technician card J0001 is refused as
// having no permission. The successful change of persons follows after the table.
TEST_F(ChangeCommands, RoomAndPersonsRefusalsAndPersons) {
  const struct {
    const char* name;
    bool open;
    const char* request;
    QString reply;
  } cases[] = {
      {"room: no login card", true, "101#0#10#3#J0001#102#",
       gateway::refused(QStringLiteral("权限卡不存在，换房失败。"))},
      {"room: terminal not configured", true, "999#0#10#3#P0001#102#",
       gateway::refused(QStringLiteral("请配置好正确的房间号，换房失败"))},
      {"room: unknown new room", true, "101#0#10#3#P0001#999#",
       gateway::refused(QStringLiteral("请输入正确的房间号，换房失败"))},
      {"room: not open", false, "101#0#10#3#P0001#102#", gateway::refused(QStringLiteral("房间未开房，换房失败"))},
      {"persons: no login card", true, "101#0#10#4#J0001#3#",
       gateway::refused(QStringLiteral("权限卡不存在，换人数失败"))},
      {"persons: unknown room", true, "999#0#10#4#P0001#3#",
       gateway::refused(QStringLiteral("房间不存在，换人数失败"))},
      {"persons: not open", false, "101#0#10#4#P0001#3#", gateway::refused(QStringLiteral("未开房，换人数失败"))},
  };
  expectRefusedWritingNothing(refusals(), cases, [&](const auto& c) {
    // Cases that fail on the card or on a room number also have a bill open, so a missing bill
    // cannot be what refuses them.
    if (c.open) openBill(kRoom, kBill);
    return Refusal{QString::fromUtf8(c.request), c.reply, c.name, {}};
  });
  openBill(kRoom, kBill);
  EXPECT_EQ(run(QStringLiteral("101#0#10#4#P0001#12#")), gateway::accepted(QStringLiteral("换人数成功")));
  EXPECT_EQ(value(QStringLiteral("select frs from zy_xfmain")), QStringLiteral("12"));
}

// The item change on lines other commands wrote: a counted line holds "1", and a line the front
// desk left without a count reads as one unit.
TEST_F(ChangeCommands, ItemChangeOnLinesTheCommandsWrote) {
  const struct {
    const char* what;
    // In the first case 0#1 brings the man J0001, in the second 1#0 brings the woman J0002, whom
    // the next request replaces with J0003. The item change is then tried on the line of whoever
    // ended up in the room.
    QStringList requests;  // to 足疗101 with its bill open
    const char* card;      // the technician on the line changed
    store::Row line;       // fcount, fspname, fjg, fxfje, ftotal after the change to 004
  } cases[] = {
      {"rotation", {"101#0#04#0#P0001#0#1#001#"}, "J0001", {"1", "泰式按摩", "198", "198", "198"}},
      {"technician change",
       {"101#0#04#0#P0001#1#0#001#", "101#0#10#0#J0002#"},
       "J0003",
       {"1", "泰式按摩", "198", "198", "198"}},
      {"dispatch", {"101#0#03#0#P0001#5##001##"}, "J0005", {"1", "泰式按摩", "228", "228", "228"}},
      {"front-desk line without a count", {}, "J0007", {"", "泰式按摩", "198", "198", "198"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    isolated([&] {
      openBill(kRoom, kBill);
      // Laid in every case, though only the last one changes it. The column fcount is left out on
      // purpose: the amount must come out as 198, as for one unit, while the count itself stays
      // empty.
      exec(QStringLiteral("insert into zy_xfclient (fxfdid, froomname, fygid, fspid, fspname, fjg, fld, fsdstate) "
                          "values (?, ?, '7', '001', '足疗', '98', '轮单', '等待上点')"),
           {kBill, kRoom});
      // A preparing request that fails would leave no line to change, so each has to be accepted
      // before the result means anything.
      for (const QString& r : c.requests) EXPECT_TRUE(run(r).startsWith(QLatin1String("f1#"))) << r.toStdString();
      const QString card = QString::fromUtf8(c.card);
      EXPECT_EQ(run(QStringLiteral("101#0#10#2#") + card + QStringLiteral("#004#")),
                gateway::accepted(QStringLiteral("换项目成功")));
      // The employee id is the card number without its letter and leading zeros: J0005 gives 0005,
      // then 5. This filter also keeps the line of technician 7 out of the other cases.
      EXPECT_EQ(rows(QStringLiteral("select fcount, fspname, fjg, fxfje, ftotal from zy_xfclient where fygid = ?"),
                     {QString::number(card.mid(1).toInt())}),
                QList<store::Row>{c.line});
    });
  }
}

// The replaced technician goes back to idle only when none of his lines is in service or waiting;
// the one being replaced is never the one who comes, even when idle and first on the board.
TEST_F(ChangeCommands, ReplacedTechnicianElsewhereAndNeverPickedAgain) {
  const struct {
    const char* what;
    const char* elsewhere;  // his line in 足疗102, if any
    // Idle in the last case only, to tempt the board into choosing the person who is being
    // replaced.
    const char* state;      // his employee state before the change
    QString reply;
    const char* stateAfter;
  } cases[] = {
      {"serving in another room", "上点", "占用", gateway::accepted(QStringLiteral("换技师成功")), "占用"},
      {"awaited in another room", "等待上点", "占用",
       gateway::accepted(QStringLiteral("换技师成功，足疗１０２房有等待上钟")), "占用"},
      {"finished in another room", "已下点", "占用", gateway::accepted(QStringLiteral("换技师成功")), "空闲"},
      {"idle and first on the board", "", "空闲", gateway::accepted(QStringLiteral("换技师成功")), "空闲"},
  };
  // A line in service elsewhere keeps the technician busy without a remark in the reply; a waiting
  // one does the same and adds the room. A finished line does not hold the technician back.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    isolated([&] {
      openBill(kRoom, kBill);
      waitingLine(kBill, kRoom, QStringLiteral("2"), QStringLiteral("001"));
      // An empty string means no second bill, so the line in 足疗101 is the only one of technician
      // 2.
      if (*c.elsewhere) {
        openBill(QStringLiteral("足疗102"), QStringLiteral("100102"));
        waitingLine(QStringLiteral("100102"), QStringLiteral("足疗102"), QStringLiteral("2"), QStringLiteral("001"),
                    QStringLiteral("2026-12-15 13:40:00"), QString::fromUtf8(c.elsewhere));
      }
      // Technician 2 heads the women on the board.
      exec(QStringLiteral("update zy_yg set fstate = ?, fsdtime = '2026-12-15 08:00:00' where fygid = '2'"),
           {QString::fromUtf8(c.state)});
      EXPECT_EQ(run(QStringLiteral("101#0#10#0#J0002#")), c.reply);
      // Limited to this room because the line in 足疗102 must survive. Technician 3 has to appear
      // even in the case where technician 2 is idle with the earliest place.
      EXPECT_EQ(rows(QStringLiteral("select fygid, fsdstate from zy_xfclient where froomname = ?"), {kRoom}),
                (QList<store::Row>{{"3", "等待上点"}}));
      EXPECT_EQ(value(QStringLiteral("select fstate from zy_yg where fygid = '2'")), QString::fromUtf8(c.stateAfter));
    });
  }
}
