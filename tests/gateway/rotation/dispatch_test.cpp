/*
 * Checks what command 03 answers and writes when a technician is called by number to a room. The
 * constructor opens a bill for room 101 and puts technician 7 on the board; a test sends a
 * datagram, compares the reply byte for byte and then reads the tables. Mode 0 answers a doubtful
 * state with a q0 question and writes only when the request comes again with q as confirmation.
 * Requests with the same bytes need the clock moved or rows cleared between them.
 */
#include "tests/gateway/rotation/rotation_fixture.h"

// Command 03 over loopback UDP: the reply bytes and the rows it leaves.
class DispatchTest : public RotationTest {
 protected:
  DispatchTest() {
    openBill(QStringLiteral("足疗101"), QStringLiteral("B101"));
    at(QStringLiteral("2026-12-15 14:00:00"));
    tech({.id = "7", .sex = female(), .sdtime = "2026-12-15 08:00:00", .skills = {"足疗", "中式推拿"}});
  }
  QByteArray send(const QString& mode, const QString& technician, const QString& confirmation = QString(),
                  const QString& item = QStringLiteral("001"), const QString& room = QStringLiteral("101"),
                  const QString& card = QStringLiteral("P0001")) {
    return gateway.send(room + QStringLiteral("#0#03#") + mode + QLatin1Char('#') + card + QLatin1Char('#') +
                        technician + QStringLiteral("#skip#") + item + QLatin1Char('#') + confirmation +
                        QLatin1Char('#'));
  }
  QByteArray reply(const QString& mode, const QByteArray& head, const QString& text, const QByteArray& room = "101") {
    return replyBytes(room + "#0#03#" + mode.toLatin1() + "#", head, text);
  }
  void setState(const QString& state, const QString& reserver = QString()) {
    // Both columns are written each time, so a reserver from an earlier case does not linger when
    // only the state is given.
    exec(QStringLiteral("update zy_yg set fstate = ?, fyy = ? where fygid = '7'"), {state, reserver});
  }
  QList<store::Row> everything() {
    // Whole rows of five tables in rowid order: two snapshots differ on an added, deleted or
    // altered row, but a change in another table, such as zy_xfmain, goes unseen.
    QList<store::Row> all;
    for (const char* t : {"zy_xfclient", "zy_jsyy", "zy_yg", "zy_yycmd", "zy_yyxx"})
      all += rows(QStringLiteral("select * from %1 order by rowid").arg(QLatin1String(t)));
    return all;
  }
  QList<store::Row> lineOf101() {
    return rows(
        QStringLiteral("select fxfdid, fygid, fygname, froomname, fspid, fspname, fjg, fxfje, ftotal, fld, fsdstate, "
                       "fsex, fddtime, fxdid, ftxygid, fstate, fxfnote from zy_xfclient where froomname = '足疗101'"));
  }
  QList<store::Row> calls() {
    return rows(QStringLiteral("select froomname, fygid, fygname, fspname, ftext, fdatetime, fstate from zy_jsyy"));
  }
  QString state() { return value(QStringLiteral("select fstate from zy_yg where fygid = '7'")); }

  GatewayHarness gateway{p, settings};
};

// Each case passes the checks listed before it and fails its own. Two cases also break a later
// rule, which pins the order: 7 lacks the skill for item 012 and 99 has no skills at all, yet the
// replies name the item and the missing technician.
TEST_F(DispatchTest, SevenChecksInOrderWriteNothing) {
  openBill(QStringLiteral("足疗102"), QStringLiteral("B102"), QStringLiteral("已结账"));
  // A finished service of 8 on B101 still counts as being on the bill, so 8 is refused although
  // his default skill covers item 001.
  exec(QStringLiteral(
      "insert into zy_xfclient (fxfdid, froomname, fygid, fsdstate) values ('B101', '足疗101', '8', '已下点')"));
  tech({.id = "8", .sex = male()});
  const QList<store::Row> before = everything();
  const struct {
    const char* name;
    QString card, room, technician, item;
    QByteArray roomBytes;
    QString text;
  } cases[] = {
      {"unknown card", "X", "101", "7", "001", "101", "权限卡不存在，派工失败"},
      {"room not open", "P0001", "103", "7", "001", "103", "未开房，派工失败"},
      {"bill settled", "P0001", "102", "7", "001", "102", "房间已结账，派工失败"},
      {"add-on item", "P0001", "101", "7", "012", "101", "该项目不支持派工，派工失败"},
      {"unknown technician", "P0001", "101", "99", "001", "101", "技师不存在，派工失败"},
      {"already on the bill, finished or not", "P0001", "101", "8", "001", "101", "技师已经有头钟，添加服务请加钟操作"},
      {"cannot serve the item", "P0001", "101", "7", "002", "101", "技师不能上该项目，派工失败"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A confirmation must not carry a request past a refusal. The two forms also differ in their
    // bytes, so the second is no repeat of the first.
    for (const QString& confirmation : {QString(), QStringLiteral("q")})
      EXPECT_EQ(send(QStringLiteral("0"), c.technician, confirmation, c.item, c.room, c.card),
                reply(QStringLiteral("0"), "f2#", c.text, c.roomBytes));
  }
  EXPECT_EQ(send(QStringLiteral("2"), QStringLiteral("7")),
            reply(QStringLiteral("2"), "f0#", QStringLiteral("留牌功能未启用")));
  EXPECT_EQ(everything(), before);
}

TEST_F(DispatchTest, NamedCallOfAnIdleTechnician) {
  exec(QStringLiteral("insert into zy_yyxx (fygid) values ('7')"));
  // The full stop belongs to the reply for an idle technician; the confirmed call of a busy one
  // ends without it.
  EXPECT_EQ(send(QStringLiteral("0"), QStringLiteral("7")),
            reply(QStringLiteral("0"), "f1#", QStringLiteral("点钟成功。")));
  const QString t = QStringLiteral("2026-12-15 14:00:00");
  // 118 is the called price of item 001, not its normal 98, and F01 is the user of card P0001.
  EXPECT_EQ(lineOf101(), (QList<store::Row>{{"B101", "7", "技师7", "足疗101", "001", "足疗", "118", "118", "118",
                                             "点单", "等待上点", "女", t, "F01", "F01", "正常消费", ""}}));
  EXPECT_EQ(calls(), (QList<store::Row>{{"足疗101", "7", "技师7", "足疗", "7号,足疗,足疗101房,点钟", t, "未确定"}}));
  EXPECT_EQ(state(), QStringLiteral("占用"));
  // The board place stays; the reservation of a named call of an idle technician stays too.
  EXPECT_EQ(value(QStringLiteral("select fsdtime from zy_yg where fygid = '7'")),
            QStringLiteral("2026-12-15 08:00:00"));
  EXPECT_EQ(count(QStringLiteral("zy_yyxx")), 1);
}

TEST_F(DispatchTest, BusyTechnicianIsAskedThenDispatchedOnConfirmation) {
  setState(QStringLiteral("占用"));
  // Serving in room 102 until 14:12 and awaited in room 103: at 14:00 that gives the question its
  // 12 minutes and its one waiting room.
  exec(
      QStringLiteral("insert into zy_xfclient (fxfdid, froomname, fygid, fsdstate, fedatetime) "
                     "values ('B102', '足疗102', '7', '上点', '2026-12-15 14:12:00')"));
  exec(QStringLiteral(
      "insert into zy_xfclient (fxfdid, froomname, fygid, fsdstate) values ('B103', '足疗103', '7', '等待上点')"));
  exec(QStringLiteral("insert into zy_yyxx (fygid) values ('7')"));
  const QList<store::Row> before = everything();
  EXPECT_EQ(send(QStringLiteral("0"), QStringLiteral("7")),
            reply(QStringLiteral("0"), "q0#",
                  QStringLiteral("技师足疗１０２房上点１２分钟下钟，还有１个房在等待，是否派工")));
  EXPECT_EQ(everything(), before);

  EXPECT_EQ(send(QStringLiteral("0"), QStringLiteral("7"), QStringLiteral("q")),
            reply(QStringLiteral("0"), "f1#", QStringLiteral("点钟成功")));
  const QString t = QStringLiteral("2026-12-15 14:00:00");
  EXPECT_EQ(lineOf101(), (QList<store::Row>{{"B101", "7", "技师7", "足疗101", "001", "足疗", "118", "118", "118",
                                             "点单", "等待上点", "女", t, "F01", "F01", "正常消费", ""}}));
  EXPECT_EQ(calls(), (QList<store::Row>{{"足疗101", "7", "技师7", "足疗", "7号,足疗,足疗101房,点钟", t, "未确定"}}));
  // The room where he serves is told that room 101 wants him.
  EXPECT_EQ(rows(QStringLiteral("select fh, fcmd, fdatetime, flage from zy_yycmd")),
            (QList<store::Row>{{"102", "102#31#1#7#101#", t, "否"}}));
  // Here the reservation row goes, while the call of an idle technician leaves it.
  EXPECT_EQ(count(QStringLiteral("zy_yyxx")), 0);
  EXPECT_EQ(state(), QStringLiteral("占用"));
}

TEST_F(DispatchTest, QuestionsForEveryStateOfANamedCall) {
  // There are no service lines, so 占用 yields only the tail of the question, without minutes or
  // waiting rooms. The reserver's letters and digits come back in full width, Lee 2 as Ｌｅｅ ２.
  const struct {
    QString state, reserver;
    QByteArray head;
    QString text;
  } cases[] = {
      {"占用", "", "q0#", "，是否派工"},
      {"休假", "", "q0#", "技师为休假状态，是否继续派工"},
      {"圈牌", "", "q0#", "技师为圈牌状态，是否继续派工"},
      {"下班", "", "q0#", "技师为下班状态，是否继续派工"},
      {"预约", "Lee 2", "q0#", "技师被Ｌｅｅ ２预约是否继续派工"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.state.toStdString());
    p.clock.advanceSeconds(180);  // past the replay window of the same request
    setState(c.state, c.reserver);
    EXPECT_EQ(send(QStringLiteral("0"), QStringLiteral("7")), reply(QStringLiteral("0"), c.head, c.text));
  }
  // A state outside the known words: no reply at all, nothing written.
  p.clock.advanceSeconds(180);
  setState(QStringLiteral("外出"));
  EXPECT_EQ(send(QStringLiteral("0"), QStringLiteral("7")), QByteArray());
  // Nothing is cleared between the cases, so this zero covers the five questions as well.
  EXPECT_EQ(count(QStringLiteral("zy_xfclient")) + count(QStringLiteral("zy_jsyy")), 0);
}

TEST_F(DispatchTest, SkipTheBoardAndCallCall) {
  // Each case starts from the same rows (each datagram commits, so no savepoint can undo it).
  const auto reset = [this] {
    // The three cases in mode 3 send identical bytes at the same clock time, so only the rows
    // deleted here and the technician's state set one apart from the next.
    for (const char* table : {"zy_xfclient", "zy_jsyy", "zy_yycmd", "zy_cmdata", "zy_yyxx"})
      exec(QStringLiteral("delete from ") + QLatin1String(table));
    exec(QStringLiteral("insert into zy_yyxx (fygid) values ('7')"));
    exec(QStringLiteral("update zy_yg set fsdtime = '2026-12-15 08:00:00' where fygid = '7'"));
  };
  // An empty order marks a refusal: 休假 and 占用 are turned down here, where mode 0 would ask. With
  // restamped, the board place moves from 08:00 to the clock's 15:30, which mode 1 does on
  // success; mode 3 keeps the old place.
  const struct {
    QString mode, state;
    QByteArray head;
    QString text, order, call;
    bool restamped;
  } cases[] = {
      {"1", "休假", "f2#", "技师为休假状态，跳牌派工失败", "", "", false},
      {"3", "占用", "f2#", "技师为占用状态，CALL钟失败", "", "", false},
      {"1", "预约", "f1#", "跳牌点钟成功", "轮单", "7号足疗,跳牌轮钟,足疗101房", true},
      {"3", "预约", "f1#", "CALL钟成功", "CALL钟", "7号足疗,CALL钟,足疗101房", false},
      {"3", "空闲", "f1#", "CALL钟成功", "CALL钟", "7号足疗,CALL钟,足疗101房", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE((c.mode + c.state).toStdString());
    reset();
    at(QStringLiteral("2026-12-15 15:30:00"));
    setState(c.state);
    EXPECT_EQ(send(c.mode, QStringLiteral("7")), reply(c.mode, c.head, c.text));
    if (c.order.isEmpty()) {
      EXPECT_EQ(count(QStringLiteral("zy_xfclient")), 0);
      EXPECT_EQ(count(QStringLiteral("zy_yyxx")), 1);
    } else {
      EXPECT_EQ(rows(QStringLiteral("select fld, fjg, fsdstate from zy_xfclient")),
                (QList<store::Row>{{c.order, "118", "等待上点"}}));
      EXPECT_EQ(rows(QStringLiteral("select ftext from zy_jsyy")), (QList<store::Row>{{c.call}}));
      EXPECT_EQ(rows(QStringLiteral("select fstate, fsdtime, flztime from zy_yg where fygid = '7'")),
                (QList<store::Row>{{"占用", c.restamped ? "2026-12-15 15:30:00" : "2026-12-15 08:00:00", ""}}));
      // Both modes remove the reservation row, even for an idle technician, whose row mode 0
      // leaves in place.
      EXPECT_EQ(count(QStringLiteral("zy_yyxx")), 0);
    }
  }
  reset();
  setState(QStringLiteral("空闲"));
  // The technician is idle, so the silence comes from the mode and not from his state.
  EXPECT_EQ(send(QStringLiteral("9"), QStringLiteral("7")), QByteArray());
}
