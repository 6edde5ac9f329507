/*
 * Drives the room opening command with '#'-separated requests (room number, command 02, permission
 * card, room card, persons) and compares the reply and the rows left behind. Each test arranges
 * state through the fixture's SQL helpers, sends a request with run(), then reads the tables back.
 * The last test skips the command and calls takeBillNumber() directly from two threads, because
 * every opening depends on that shared counter.
 */
#include <QThread>
#include <atomic>
#include <set>

#include "gateway/commands/open_room.h"
#include "tests/gateway/commands/room_flow_support.h"

using OpenRoom = RoomFlowTest;

// To isolate one reason per case, the card case puts the open bill on 足疗102, while the next puts
// it on 足疗101 under another card, R0002, so the card check cannot answer first.
TEST_F(OpenRoom, RefusalsInOrderWriteNothing) {
  struct Case {
    const char* request;
    const char* setup;  // SQL run first, or ""
    // Compared as a whole, so the leading space of the 停用 text is part of the expected reply.
    const char* text;
  } cases[] = {
      {"999#0#02#0#P0001#R0001#2#", "", "房间不存在，开房失败"},
      {"101#0#02#0#X9999#R0001#2#", "", "权限卡不存在，开房失败"},
      {"101#0#02#0#P0001#R9999#2#", "", "房卡不存在，开房失败"},
      // The card on another room's open bill is refused even though this room is free.
      {"101#0#02#0#P0001#R0001#2#",
       "insert into zy_xfmain (fxfdid, froomname, ffkh, fstate) values ('100050', '足疗102', 'R0001', '未结账')",
       "房卡已被使用，开房失败"},
      {"101#0#02#0#P0001#R0001#2#",
       "insert into zy_xfmain (fxfdid, froomname, ffkh, fstate) values ('100050', '足疗101', 'R0002', '未结账')",
       "该房间有未结账账单，不能开房"},
      {"101#0#02#0#P0001#R0001#2#", "update zy_room set fstate = '占用' where fh = '101'",
       "房间处于开房状态，开房失败"},
      {"101#0#02#0#P0001#R0001#2#", "update zy_room set fstate = '下点' where fh = '101'",
       "房间处于开房状态，开房失败"},
      {"101#0#02#0#P0001#R0001#2#", "update zy_room set fstate = '超时' where fh = '101'",
       "房间处于开房状态，开房失败"},
      {"101#0#02#0#P0001#R0001#2#", "update zy_room set fstate = '清洁' where fh = '101'",
       "清洁房间中，请先清洁完成再开房，开房失败"},
      {"101#0#02#0#P0001#R0001#2#", "update zy_room set fstate = '停用' where fh = '101'", " 房间已停用，开房失败"},
      {"101#0#02#0#P0001#R0001#2#", "update zy_room set fstate = '结账' where fh = '101'",
       "请先清洁完成再开房，开房失败"},
  };
  expectRefusedWritingNothing(refusals(), cases, [&](const Case& c) {
    if (*c.setup) exec(QString::fromUtf8(c.setup));
    return Refusal{QString::fromUtf8(c.request), gateway::refused(QString::fromUtf8(c.text)), c.setup, {}};
  });
}

TEST_F(OpenRoom, OpensTheRoomOnTheNextBill) {
  // The second room's row is there to show that opening 足疗101 clears that room's rows only.
  exec(QStringLiteral("insert into zy_hjs (froomname, fygid) values ('足疗101', '3'), ('足疗102', '4')"));
  // Ten persons keyed in: only the first character is taken.
  EXPECT_EQ(run(QStringLiteral("101#0#02#0#P0001#R0001#10#")), gateway::accepted(QStringLiteral("开房成功")));

  // The counter holds the last number handed out, so it equals the number of the new bill.
  EXPECT_EQ(value(QStringLiteral("select fmaxxfdid from zy_maxxfd")), QStringLiteral("100001"));
  // The opener is stored as the user behind the permission card (P0001 gives F01), while the room
  // card is stored as sent.
  EXPECT_EQ(rows(QStringLiteral("select fxfdid, froomname, fdatetime, fkduser, ffkh, frs, fstate from zy_xfmain")),
            (QList<store::Row>{{"100001", "足疗101", "2026-12-15 14:00:00", "F01", "R0001", "1", "未结账"}}));
  EXPECT_EQ(value(QStringLiteral("select fstate from zy_room where fh = '101'")), QStringLiteral("占用"));
  EXPECT_EQ(rows(QStringLiteral("select fxfdid, froomname from zy_xfdroombed")),
            (QList<store::Row>{{"100001", "足疗101"}}));
  EXPECT_EQ(rows(QStringLiteral("select froomname, fygid from zy_hjs")), (QList<store::Row>{{"足疗102", "4"}}));
  // The announcement carries the stored person count, so "10" reads as 1人 here too.
  EXPECT_EQ(rows(QStringLiteral("select froomname, fshuiname, fcount, ftext, fdatetime, fstate from zy_jshuiyy")),
            (QList<store::Row>{{"足疗101", "开房", "1", "足疗101房开房,人数1人", "2026-12-15 14:00:00", "未确定"}}));
  EXPECT_EQ(count(QStringLiteral("zy_xfclient")), 0);

  // Without the announcement setting, and with no persons keyed in.
  settings.announceOpenings = false;
  // The request ends after the room card; the missing count is stored as empty text, not as 0, and
  // does not stop the opening.
  EXPECT_EQ(run(QStringLiteral("102#0#02#0#P0002#R0002#")), gateway::accepted(QStringLiteral("开房成功")));
  EXPECT_EQ(rows(QStringLiteral("select fxfdid, fkduser, frs from zy_xfmain where froomname = '足疗102'")),
            (QList<store::Row>{{"100002", "F02", ""}}));
  // Still the one row from the first opening.
  EXPECT_EQ(count(QStringLiteral("zy_jshuiyy")), 1);
}

TEST_F(OpenRoom, ChargesTheRoomsAutomaticItems) {
  // A goods id that is also a service item's id takes the service item's price.
  exec(QStringLiteral("insert into zy_spxf (fspid, fspname, fjg) values ('012', '毛巾', '5')"));
  // The name without a matching item yields no line and does not fail the opening. 毛巾 is found
  // among the goods as id 012 at 5, but the service item 拔罐 has the same id, so 38 is charged.
  exec(
      QStringLiteral("insert into zy_roomxf (froomname, fspname) values "
                     "('SPA301', '拔罐'), ('SPA301', '毛巾'), ('SPA301', '不存在的项目')"));
  // Three persons, yet every line below has a count of 1: automatic items are charged per opening,
  // not per person.
  EXPECT_EQ(run(QStringLiteral("301#0#02#0#P0001#R0005#3#")), gateway::accepted(QStringLiteral("开房成功")));
  const QString t = QStringLiteral("2026-12-15 14:00:00");
  EXPECT_EQ(
      rows(QStringLiteral("select fxfdid, froomname, fdatetime, fspid, fspname, fjg, fcount, ftotal, fxfje, fxdid, "
                          "fstate from zy_xfclient order by fspname")),
      (QList<store::Row>{{"100001", "SPA301", t, "G11", "包房费", "50", "1", "50", "50", "F01", "正常消费"},
                         {"100001", "SPA301", t, "012", "拔罐", "38", "1", "38", "38", "F01", "正常消费"},
                         {"100001", "SPA301", t, "012", "毛巾", "38", "1", "38", "38", "F01", "正常消费"}}));
}

TEST_F(OpenRoom, BadBillCounterFailsWithoutWriting) {
  // A word, a fraction, an empty text, a leading space that many number parsers would skip, and
  // twenty digits, which overflow 64 bits.
  const char* bad[] = {"abc", "12.5", "", " 100", "99999999999999999999"};
  expectRefusedWritingNothing(refusals(), bad, [&](const char* counter) {
    exec(QStringLiteral("update zy_maxxfd set fmaxxfdid = ?"), {QString::fromUtf8(counter)});
    return Refusal{
        QStringLiteral("101#0#02#0#P0001#R0001#2#"), gateway::info(QStringLiteral("０２号错误")), counter, {}};
  });
  // A missing counter row gives the same reply as an unreadable one.
  exec(QStringLiteral("delete from zy_maxxfd"));
  EXPECT_EQ(run(QStringLiteral("101#0#02#0#P0001#R0001#2#")), gateway::info(QStringLiteral("０２号错误")));
  EXPECT_EQ(count(QStringLiteral("zy_xfmain")), 0);
}

// The counter is shared with the front desk: two connections taking numbers at the same time never
// get the same one.
TEST_F(OpenRoom, BillNumbersStayUniqueAcrossConnections) {
  constexpr int kEach = 500;
  // Each thread appends to its own list, and both are read only after the threads have ended, so
  // no lock is needed.
  QList<QString> taken[2];
  std::atomic<int> failures{0};
  // Both loops start only when two connections are open, so that their calls overlap.
  std::atomic<int> ready{0};
  auto taker = [&](int i) {
    // i is copied because taker's parameter is gone once taker returns; the other captures outlive
    // the threads.
    return QThread::create([&, i] {
      try {
        auto db = store::Db::open(p.connectString(), p.clock);
        ++ready;
        while (ready.load() < 2) QThread::yieldCurrentThread();
        for (int n = 0; n < kEach; ++n) taken[i].append(gateway::takeBillNumber(*db));
      } catch (const std::exception&) {
        // An exception leaving the thread function would end the program, so it is counted here
        // and asserted after the join.
        ++failures;
      }
    });
  };
  QThread* a = taker(0);
  QThread* b = taker(1);
  a->start();
  b->start();
  // A QThread must have finished before it is deleted.
  a->wait();
  b->wait();
  delete a;
  delete b;
  ASSERT_EQ(failures.load(), 0);
  std::set<QString> all(taken[0].begin(), taken[0].end());
  all.insert(taken[1].begin(), taken[1].end());
  // The set drops repeats, so 1000 entries mean 1000 different numbers.
  EXPECT_EQ(all.size(), size_t(2 * kEach));
  // Ending at 101000 also shows that no number was skipped.
  EXPECT_EQ(value(QStringLiteral("select fmaxxfdid from zy_maxxfd")), QString::number(100000 + 2 * kEach));
}
