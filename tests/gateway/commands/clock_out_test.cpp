#include "tests/gateway/commands/room_flow_support.h"

namespace {

const QString kBill = QStringLiteral("100101");
const QString kRoom = QStringLiteral("足疗101");

// The technician field is fixed at 1, the number behind card J0001. Replies to other cards carry
// no technician and are built with gateway::refused.
QString f3(const QString& text) { return gateway::replyBody(gateway::ReplyCode::F3, text, QStringLiteral("1")); }
QString f4(const QString& text) { return gateway::replyBody(gateway::ReplyCode::F4, text, QStringLiteral("1")); }

class ClockOut : public RoomFlowTest {
 protected:
  // Technician 1 (J0001) in service in 足疗101 since 14:00, planned end 15:00, busy.
  void inService(const QString& end = QStringLiteral("2026-12-15 15:00:00")) {
    openBill(kRoom, kBill);
    waitingLine(kBill, kRoom, QStringLiteral("1"), QStringLiteral("001"), QStringLiteral("2026-12-15 13:55:00"),
                QStringLiteral("上点"));
    // The update has no where clause and is right only while this is the sole line in the table.
    // An empty end is bound as NULL, which gives a service without a planned end.
    exec(QStringLiteral("update zy_xfclient set fdatetime = ?, fedatetime = ?"),
         {QStringLiteral("2026-12-15 14:00:00"), end.isEmpty() ? QVariant() : QVariant(end)});
    // The line is seeded directly and not through a clock-in request, so the busy state that goes
    // with it has to be set by hand.
    exec(QStringLiteral("update zy_yg set fstate = '占用' where fygid = '1'"));
  }
  QString clockOut() { return run(QStringLiteral("101#0#01#0#J0001#")); }
};

}  // namespace

// The decision reads the server clock against the planned end less the margin; the minutes told
// count on the local clock to the planned end itself.
TEST_F(ClockOut, TimingWithTheMargin) {
  // Seeded once, outside the loop. An accepted case ends the line, so the next one depends on
  // isolated bringing the running service back.
  inService();
  const struct {
    // Kept as text because the setting is parsed as part of the case: an empty margin and 5分 both
    // lead to the 01 error. With margin 5 the limit is 14:55, so 14:53 is refused and 14:57
    // accepted, yet the refusal still tells 7 minutes, counted to 15:00. At 14:52:30 seven and a
    // half minutes remain and the half is dropped.
    const char* margin;
    QTime at;
    QString reply;
  } cases[] = {
      {"0", QTime(14, 53, 0), f4(QStringLiteral("还有７分钟下钟，未到下点时间"))},
      {"0", QTime(14, 52, 30), f4(QStringLiteral("还有７分钟下钟，未到下点时间"))},
      {"0", QTime(15, 0, 0), f4(QStringLiteral("还有０分钟下钟，未到下点时间"))},  // equal is not later
      {"0", QTime(15, 1, 0), f3(QStringLiteral("下钟成功"))},
      {"5", QTime(14, 53, 0), f4(QStringLiteral("还有７分钟下钟，未到下点时间"))},
      {"5", QTime(14, 57, 0), f3(QStringLiteral("下钟成功"))},
      {"10", QTime(14, 52, 0), f3(QStringLiteral("下钟成功"))},
      {"", QTime(15, 1, 0), gateway::info(QStringLiteral("０１号错误"))},
      {"5分", QTime(15, 1, 0), gateway::info(QStringLiteral("０１号错误"))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.margin) + " at " + c.at.toString().toStdString());
    isolated([&] {
      // Only this one field is copied from the loaded settings; the rest of the fixture's settings
      // stay as they were.
      settings.earlyClockOutMinutes = loadedWith("ftqxd", QString::fromUtf8(c.margin)).earlyClockOutMinutes;
      p.clock.set(QDateTime(QDate(2026, 12, 15), c.at));
      const QList<store::Row> before = snapshot();
      EXPECT_EQ(clockOut(), c.reply);
      // The expected reply picks the checks, so refusals and the 01 errors alike must leave the
      // tables untouched.
      if (c.reply.startsWith(QLatin1String("f3#"))) {
        // The actual end replaces the planned one: a clock-out at 14:57 leaves 14:57:00 where
        // 15:00:00 stood.
        EXPECT_EQ(rows(QStringLiteral("select fsdstate, fedatetime from zy_xfclient")),
                  (QList<store::Row>{{"已下点", store::dateTimeText(p.clock.now())}}));
        EXPECT_EQ(value(QStringLiteral("select fstate from zy_yg where fygid = '1'")), QStringLiteral("空闲"));
      } else {
        EXPECT_EQ(snapshot(), before);
      }
    });
  }
}

TEST_F(ClockOut, EndsEveryLineHereAndNamesTheNextRoom) {
  inService();
  // A second line of his in this room, still waiting, ends with the first.
  waitingLine(kBill, kRoom, QStringLiteral("1"), QStringLiteral("007"), QStringLiteral("2026-12-15 14:10:00"));
  openBill(QStringLiteral("足疗103"), QStringLiteral("100103"));
  openBill(QStringLiteral("足疗102"), QStringLiteral("100102"));
  waitingLine(QStringLiteral("100103"), QStringLiteral("足疗103"), QStringLiteral("1"), QStringLiteral("003"),
              QStringLiteral("2026-12-15 14:40:00"));
  // Written out by hand to set the item name and the order kind, since both appear in the reply.
  // Ordered at 14:30, this line comes before the 14:40 one in 足疗103, so 足疗102 is the room he is
  // told.
  exec(QStringLiteral(
      "insert into zy_xfclient (fxfdid, froomname, fygid, fspid, fspname, fsdstate, fddtime, fld) values "
      "('100102', '足疗102', '1', '004', '泰式按摩', '等待上点', '2026-12-15 14:30:00', '点单')"));
  at(15, 2, 0);

  EXPECT_EQ(clockOut(), f3(QStringLiteral("下钟成功足疗１０２房，点单泰式按摩")));
  // Both lines get the same end, the second although it was never started. Leaving it waiting
  // would keep him awaited in a room he has just left.
  EXPECT_EQ(
      rows(QStringLiteral("select froomname, fsdstate, fedatetime from zy_xfclient where froomname = ? order by fid"),
           {kRoom}),
      (QList<store::Row>{{"足疗101", "已下点", "2026-12-15 15:02:00"}, {"足疗101", "已下点", "2026-12-15 15:02:00"}}));
  // Awaited elsewhere: he stays busy.
  EXPECT_EQ(value(QStringLiteral("select fstate from zy_yg where fygid = '1'")), QStringLiteral("占用"));

  // Outside the replay window: nothing is in service any more.
  at(15, 10, 0);
  EXPECT_EQ(clockOut(), f4(QStringLiteral("重复下钟")));
}

// No room waits for him: he goes idle and the scheduler pass at once may send him to one.
TEST_F(ClockOut, IdleAndOneSchedulerPass) {
  settings.assignWhenShort = true;
  settings.board = gateway::Board::Big;
  inService();
  // A male rotation demand nobody met yet; technician 1 has waited longest of the men.
  openBill(QStringLiteral("足疗102"), QStringLiteral("100102"));
  // Leaves technician 1 as the only man who can become idle, so the demand below can go to him
  // alone, and not before his clock-out frees him.
  exec(QStringLiteral("update zy_yg set fstate = '占用' where fxb = '男' and fygid <> '1'"));
  // The empty fygid marks a demand with nobody assigned; the scheduler can fill it only with a
  // man, as fsex asks for one.
  exec(QStringLiteral(
      "insert into zy_xfclient (fxfdid, froomname, fygid, fygname, fspid, fspname, fsdstate, fddtime, fld, fsex) "
      "values ('100102', '足疗102', '', '', '001', '足疗', '等待上点', '2026-12-15 14:30:00', '轮单', '男')"));
  at(15, 2, 0);

  // The commas differ from the wording for a room that already awaited him, so the text also shows
  // that this room came from the scheduler pass.
  EXPECT_EQ(clockOut(), f3(QStringLiteral("下钟成功，足疗１０２房，轮单，足疗")));
  EXPECT_EQ(rows(QStringLiteral("select fygid, fsdstate from zy_xfclient where froomname = '足疗102'")),
            (QList<store::Row>{{"1", "等待上点"}}));
  // The idle state lasts only until the pass assigns him; by the time the reply is out he is busy
  // again.
  EXPECT_EQ(value(QStringLiteral("select fstate from zy_yg where fygid = '1'")), QStringLiteral("占用"));
}

TEST_F(ClockOut, IdleWhenTheSchedulerFindsNothing) {
  settings.assignWhenShort = true;
  settings.board = gateway::Board::Big;
  inService();
  at(15, 2, 0);
  // Same settings as the test before but no open demand: the reply names no room and the idle
  // state stands.
  EXPECT_EQ(clockOut(), f3(QStringLiteral("下钟成功")));
  EXPECT_EQ(value(QStringLiteral("select fstate from zy_yg where fygid = '1'")), QStringLiteral("空闲"));
}

TEST_F(ClockOut, RefusalsWriteNothing) {
  const struct {
    const char* name;
    std::function<void()> setup;
    const char* request;
    QString reply;
  } cases[] = {
      {"unknown card", [] {}, "101#0#01#0#X0000#", gateway::refused(QStringLiteral("技师不存在，下钟失败"))},
      {"not a technician", [] {}, "101#0#01#0#S0001#", gateway::refused(QStringLiteral("技师不存在，下钟失败"))},
      {"unknown room", [] {}, "999#0#01#0#J0001#", gateway::refused(QStringLiteral("房间不存在"))},
      {"room not open", [] {}, "101#0#01#0#J0001#", gateway::refused(QStringLiteral("未开房，下钟失败"))},
      {"no line here", [&] { openBill(kRoom, kBill); }, "101#0#01#0#J0001#",
       f4(QStringLiteral("未在该房间起钟，落钟失败"))},
      {"not started",
       [&] {
         openBill(kRoom, kBill);
         waitingLine(kBill, kRoom, QStringLiteral("1"), QStringLiteral("001"));
       },
       "101#0#01#0#J0001#", f4(QStringLiteral("请先上钟，下钟失败"))},
      {"already ended",
       [&] {
         openBill(kRoom, kBill);
         waitingLine(kBill, kRoom, QStringLiteral("1"), QStringLiteral("001"), QStringLiteral("2026-12-15 13:00:00"),
                     QStringLiteral("已下点"));
       },
       "101#0#01#0#J0001#", f4(QStringLiteral("重复下钟"))},
      {"in service without a planned end, margin set",
       [&] {
         // With a margin set, the limit has to be worked out from the planned end. There is none
         // here, so the request ends in the 01 error.
         settings.earlyClockOutMinutes = 5;
         inService(QString());
       },
       "101#0#01#0#J0001#", gateway::info(QStringLiteral("０１号错误"))},
      {"item without a duration: no reply",
       [&] {
         // The planned end is already stored and past, yet the item's duration still matters at
         // clock-out: changing it after the start suppresses the reply.
         inService();
         exec(QStringLiteral("update zy_sp set ftimelong = '' where fspid = '001'"));
       },
       "101#0#01#0#J0001#", QString()},
      {"negative duration: no reply",
       [&] {
         inService();
         exec(QStringLiteral("update zy_sp set ftimelong = '-5' where fspid = '001'"));
       },
       "101#0#01#0#J0001#", QString()},
  };
  // Half an hour past the planned end of 15:00, so none of these cases can be refused merely for
  // being too early.
  at(15, 30, 0);
  expectRefusedWritingNothing(refusals(), cases, [&](const auto& c) {
    // Put back before each setup, so the 5 set by one case cannot carry over into the cases after
    // it.
    settings.earlyClockOutMinutes = 0;
    c.setup();
    return Refusal{QString::fromUtf8(c.request), c.reply, c.name, {}};
  });
}

// Out of this room, the technician is set idle only when none of his lines is in service or waiting.
TEST_F(ClockOut, IdleOnlyWhenNotServingElsewhere) {
  const struct {
    const char* what;
    const char* elsewhere;  // his line in 足疗102 on another bill, if any
    const char* stateAfter;
  } cases[] = {
      {"serving in another room", "上点", "占用"},
      {"finished in another room", "已下点", "空闲"},
      {"no line elsewhere", "", "空闲"},
  };
  at(15, 2, 0);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    isolated([&] {
      // Has to run before the line in 足疗102 is added, because its update would stamp 14:00 and
      // 15:00 on that line too.
      inService();
      if (*c.elsewhere) {
        openBill(QStringLiteral("足疗102"), QStringLiteral("100102"));
        waitingLine(QStringLiteral("100102"), QStringLiteral("足疗102"), QStringLiteral("1"), QStringLiteral("001"),
                    QStringLiteral("2026-12-15 14:30:00"), QString::fromUtf8(c.elsewhere));
      }
      // The reply is the same in each case. A line in service elsewhere keeps him busy but is not
      // named as a next room, which happens only for waiting lines.
      EXPECT_EQ(clockOut(), f3(QStringLiteral("下钟成功")));
      EXPECT_EQ(value(QStringLiteral("select fstate from zy_yg where fygid = '1'")), QString::fromUtf8(c.stateAfter));
    });
  }
}

// A tip or an add-on booked on the bill ahead of her service is nothing to clock out of, and stays as booked.
TEST_F(ClockOut, LooksAtServiceLinesOnly) {
  const struct {
    const char* what;
    const char* before;  // her line ahead of the service
  } cases[] = {
      {"tip",
       "insert into zy_xfclient (fxfdid, froomname, fygid, fspid, fspname, fjg, fld, fddtime) values "
       "('100101', '足疗101', '1', '0', '小费', '50', '点单', '2026-12-15 13:45:00')"},
      {"add-on",
       "insert into zy_xfclient (fxfdid, froomname, fygid, fspid, fspname, fjg, fld, fddtime, fdatetime, "
       "fedatetime, fsdstate) values ('100101', '足疗101', '1', '012', '拔罐', '38', '点单', "
       "'2026-12-15 13:45:00', '2026-12-15 13:45:00', '2026-12-15 13:45:00', '已下点')"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    isolated([&] {
      openBill(kRoom, kBill);
      exec(QString::fromUtf8(c.before));
      const QList<store::Row> booked = rows(QStringLiteral("select * from zy_xfclient"));
      waitingLine(kBill, kRoom, QStringLiteral("1"), QStringLiteral("001"), QStringLiteral("2026-12-15 13:55:00"),
                  QStringLiteral("上点"));
      exec(
          QStringLiteral("update zy_xfclient set fdatetime = '2026-12-15 14:00:00', "
                         "fedatetime = '2026-12-15 15:00:00' where fspid = '001'"));
      settings.earlyClockOutMinutes = 0;
      at(14, 30, 0);
      EXPECT_EQ(clockOut(), f4(QStringLiteral("还有３０分钟下钟，未到下点时间")));
      at(15, 2, 0);
      EXPECT_EQ(clockOut(), f3(QStringLiteral("下钟成功")));
      EXPECT_EQ(rows(QStringLiteral("select fsdstate, fedatetime from zy_xfclient where fspid = '001'")),
                (QList<store::Row>{{"已下点", "2026-12-15 15:02:00"}}));
      EXPECT_EQ(rows(QStringLiteral("select * from zy_xfclient where fspid <> '001'")), booked);
    });
  }
}
