#include <gtest/gtest.h>

#include "store/tables/codes.h"
#include "store/tables/items.h"
#include "store/tables/line_items.h"
#include "store/tables/rooms.h"
#include "store/tables/sms_queue.h"
#include "store/tables/technician_calls.h"
#include "tests/support/temp_parlour.h"

// Reads that were several statements and are one now must give what the single reads give.

TEST(ItemsTable, NameAndPriceTogetherFallBackToTheGoodsValueByValue) {
  TempParlour p;
  store::Db& db = *p.db;
  db.exec(
      QStringLiteral("insert into zy_sp (fspid, fspname, fjg) values ('S1', '足疗', '198'), ('S2', '茶', ''), "
                     "('S3', '', '5')"));
  db.exec(
      QStringLiteral("insert into zy_spxf (fspid, fspname, fjg) values ('S2', '红茶', '12'), ('S3', '绿茶', '8'), "
                     "('G1', '可乐', '6')"));
  struct Case {
    const char* id;
    const char* name;
    const char* price;
  };
  // S2 and S3 stand in both tables with one empty column each in zy_sp, so an empty text there has
  // to count as missing, column by column. For S2 the price 12 comes from zy_spxf while its name
  // 红茶 must not replace 茶.
  const Case cases[] = {
      {"S1", "足疗", "198"},  // both from the service item
      {"S2", "茶", "12"},     // the name from the service item, the price from the goods
      {"S3", "绿茶", "5"},    // the other way round
      {"G1", "可乐", "6"},    // goods only
      {"X9", "", ""},         // neither
  };
  store::Items items(db);
  for (const Case& c : cases) {
    const QString id = QString::fromUtf8(c.id);
    const store::NamedPrice both = items.nameAndPriceOf(id);
    EXPECT_EQ(both.name, QString::fromUtf8(c.name)) << c.id;
    EXPECT_EQ(both.price, QString::fromUtf8(c.price)) << c.id;
    // The literals above would catch an error common to both ways of reading; these two
    // comparisons catch the combined and the single reads drifting apart.
    EXPECT_EQ(both.name, items.nameOf(id)) << c.id;
    EXPECT_EQ(both.price, items.priceOf(id)) << c.id;
  }
}

TEST(ItemsTable, TypeAndNameAreTheServiceItemsOwn) {
  TempParlour p;
  store::Db& db = *p.db;
  db.exec(QStringLiteral("insert into zy_sp (fspid, fspname, fsptype) values ('S1', '足疗', '足浴')"));
  // G1 has a name and a type, but only among the goods, so a fallback to that table would show up
  // below as 可乐 instead of an empty name.
  db.exec(QStringLiteral("insert into zy_spxf (fspid, fspname, fsptype) values ('G1', '可乐', '饮料')"));
  store::Items items(db);
  EXPECT_EQ(items.serviceTypeAndNameOf(QStringLiteral("S1")).type, QStringLiteral("足浴"));
  EXPECT_EQ(items.serviceTypeAndNameOf(QStringLiteral("S1")).name, QStringLiteral("足疗"));
  EXPECT_EQ(items.serviceTypeAndNameOf(QStringLiteral("G1")).name, QString());
  EXPECT_EQ(items.serviceTypeAndNameOf(QStringLiteral("G1")).type, items.serviceTypeOf(QStringLiteral("G1")));
}

TEST(LineItemsTable, ServiceLinesInOneReadGiveTheFirstLinesStateAndTheEarliestOrderedLineInTheState) {
  TempParlour p;
  store::Db& db = *p.db;
  db.exec(
      QStringLiteral("insert into zy_sp (fspid, fspname, ffjfw) values ('S1', '足疗', '否'), ('A1', '加料', '是')"));
  // fid order and order time disagree: the first line (fid 1) was ordered last.
  db.exec(QStringLiteral(
      "insert into zy_xfclient (fid, fxfdid, froomname, fygid, fspid, fsdstate, fddtime, fedatetime) values "
      "(1, 'B1', '101', '7', 'S1', '已下点', '2026-12-15 15:00:00', 'e1'), "
      "(2, 'B1', '101', '7', 'S1', '上点', '2026-12-15 14:30:00', 'e2'), "
      "(3, 'B1', '101', '7', 'S1', '上点', '2026-12-15 14:45:00', 'e3'), "
      "(4, 'B1', '101', '7', '0', '上点', '2026-12-15 14:00:00', 'tip'), "
      "(5, 'B1', '101', '7', 'A1', '上点', '2026-12-15 14:00:00', 'add-on'), "
      "(6, 'B1', '102', '7', 'S1', '上点', '2026-12-15 14:00:00', 'other room'), "
      "(7, 'B2', '101', '7', 'S1', '上点', '2026-12-15 14:00:00', 'other bill'), "
      "(8, 'B1', '101', '8', 'S1', '等待上点', '2026-12-15 14:00:00', 'other technician')"));
  store::LineItems lines(db);
  struct Case {
    const char* technician;
    const char* state;
    bool any;
    const char* firstState;
    const char* firstInEnd;  // nullptr: no line in the state
  };
  const Case cases[] = {
      {"7", "上点", true, "已下点", "e2"},
      {"7", "等待上点", true, "已下点", nullptr},
      {"8", "等待上点", true, "等待上点", "other technician"},
      {"9", "上点", false, "", nullptr},
  };
  for (const Case& c : cases) {
    const store::ServiceLines got = lines.serviceLinesOf(QStringLiteral("B1"), QStringLiteral("101"),
                                                         QString::fromUtf8(c.technician), QString::fromUtf8(c.state));
    EXPECT_EQ(got.any, c.any) << c.technician << c.state;
    EXPECT_EQ(got.firstState, QString::fromUtf8(c.firstState)) << c.technician << c.state;
    ASSERT_EQ(got.firstIn.has_value(), c.firstInEnd != nullptr) << c.technician << c.state;
    if (got.firstIn) {
      EXPECT_EQ(got.firstIn->endAt, QString::fromUtf8(c.firstInEnd)) << c.technician << c.state;
      EXPECT_EQ(got.firstIn->itemId, QStringLiteral("S1")) << c.technician << c.state;
    }
  }
}

TEST(TechnicianCallsTable, ConfirmingAPairTakesEveryStateButConfirmedAndTouchesNoOtherPair) {
  TempParlour p;
  store::Db& db = *p.db;
  // States on either side of "已确定" in every collation's order, the empty text and null.
  db.exec(QStringLiteral(
      "insert into zy_jsyy (fid, froomname, fygid, fstate) values (1, '101', '7', '未确定'), (2, '101', '7', ''), "
      "(3, '101', '7', null), (4, '101', '7', 'A'), (5, '101', '7', '已确定'), (6, '101', '8', '未确定'), "
      "(7, '102', '7', '未确定'), (8, '101', '7', '一')"));
  store::TechnicianCalls(db).confirm(QStringLiteral("101"), QStringLiteral("7"));
  const QList<store::Row> rows =
      db.rows(QStringLiteral("select fid, coalesce(fstate, 'null') from zy_jsyy order by fid"));
  const QStringList expected = {QStringLiteral("已确定"), QStringLiteral("已确定"), QStringLiteral("已确定"),
                                QStringLiteral("已确定"), QStringLiteral("已确定"), QStringLiteral("未确定"),
                                QStringLiteral("未确定"), QStringLiteral("已确定")};
  ASSERT_EQ(rows.size(), expected.size());
  for (qsizetype i = 0; i < rows.size(); ++i)
    EXPECT_EQ(rows[i].value(1), expected[i]) << "fid " << rows[i].value(0).toStdString();
}

TEST(RoomsTable, AMoveFreesOneRoomAndOccupiesTheOtherAndTheSameRoomEndsEntered) {
  TempParlour p;
  store::Db& db = *p.db;
  db.exec(
      QStringLiteral("insert into zy_room (fh, froomname, fstate) values ('01', '101', 'A'), ('02', '102', 'B'), "
                     "('03', '103', 'C')"));
  store::Rooms rooms(db);
  rooms.swapStates(QStringLiteral("101"), QStringLiteral("空闲"), QStringLiteral("102"), QStringLiteral("占用"));
  EXPECT_EQ(rooms.stateOf(QStringLiteral("101")), QStringLiteral("空闲"));
  EXPECT_EQ(rooms.stateOf(QStringLiteral("102")), QStringLiteral("占用"));
  EXPECT_EQ(rooms.stateOf(QStringLiteral("103")), QStringLiteral("C"));
  // With one room as both source and target, the two states compete for the same row: the occupied
  // state has to win, or a guest's room would be left as 空闲.
  rooms.swapStates(QStringLiteral("103"), QStringLiteral("空闲"), QStringLiteral("103"), QStringLiteral("占用"));
  EXPECT_EQ(rooms.stateOf(QStringLiteral("103")), QStringLiteral("占用"));
}

TEST(CodesTable, StartUpValuesInOneReadAreTheFirstRowsValues) {
  TempParlour p;
  store::Db& db = *p.db;
  // Clears whatever the schema creation may have put there, so that the first read meets an empty
  // table.
  db.exec(QStringLiteral("delete from zy_dm"));
  store::Codes codes(db);
  EXPECT_EQ(codes.startup().storeCode, QString());  // no row: every value empty
  db.exec(QStringLiteral(
      "insert into zy_dm (fczpb, fdm, flzgz, fkfsb, fhxm, fzd) values ('是', 'D01', '大轮牌', '否', '是', '否')"));
  const store::StartupCodes s = codes.startup();
  EXPECT_EQ(s.rankByShift, db.value(QStringLiteral("select fczpb from zy_dm")));
  EXPECT_EQ(s.storeCode, QStringLiteral("D01"));
  EXPECT_EQ(s.board, QStringLiteral("大轮牌"));
  EXPECT_EQ(s.announceOpenings, QStringLiteral("否"));
  EXPECT_EQ(s.noCheaperItem, QStringLiteral("是"));
  EXPECT_EQ(s.headOfficeMembers, codes.headOfficeMembers());
}

// A claim is one conditional update: it takes a free waiting row with attempts left, once; a row
// another sender holds, even on a lease that ran out (that is settled, not taken), stays theirs.
TEST(SmsQueueTable, AClaimTakesAFreeWaitingRowOnceAndOnlyItsLeaseWritesTheOutcome) {
  TempParlour p;  // its clock says 2026-12-15 14:00:00
  store::Db& db = *p.db;
  const struct {
    const char* name;
    const char* state;
    int count;
    const char* owner;  // null: free
    const char* until;
    bool claimed;
  } cases[] = {
      {"free waiting", "等待发送", 0, nullptr, nullptr, true},
      {"free waiting, third attempt made", "等待发送", 3, nullptr, nullptr, true},
      {"four attempts made", "等待发送", 4, nullptr, nullptr, false},
      {"sent", "已发送", 0, nullptr, nullptr, false},
      {"failed", "发送失败", 1, nullptr, nullptr, false},
      {"held by another sender", "等待发送", 0, "desk2#1", "2026-12-15 14:00:30", false},
      {"held on a lease that ran out", "等待发送", 0, "desk2#1", "2026-12-15 13:59:00", false},
  };
  store::SmsQueue queue(db);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    db.exec(
        QStringLiteral("insert into sms_mess (fphone, fmess, fstate, fcount, fdatetime, flease_owner, flease_until) "
                       "values ('13800000001', 'x', ?, ?, '2026-12-15 13:00:00', ?, ?)"),
        {QString::fromUtf8(c.state), c.count, c.owner ? QString::fromUtf8(c.owner) : QString(),
         c.until ? QString::fromUtf8(c.until) : QString()});
    const qlonglong fid = db.value(QStringLiteral("select max(fid) from sms_mess")).toLongLong();
    EXPECT_EQ(queue.claim(fid, QStringLiteral("desk1#1")), c.claimed);
    EXPECT_FALSE(queue.claim(fid, QStringLiteral("desk1#2"))) << "never twice";
    if (!c.claimed) continue;
    // Until when, on the database's clock.
    EXPECT_EQ(db.value(QStringLiteral("select flease_until from sms_mess where fid = ?"), {fid}),
              QStringLiteral("2026-12-15 14:01:00"));
    EXPECT_FALSE(queue.markSent(fid, QStringLiteral("1,5"), QStringLiteral("desk1#2")));
    EXPECT_FALSE(queue.countAttempt(fid, true, {}, QString()));
    EXPECT_EQ(db.value(QStringLiteral("select fstate from sms_mess where fid = ?"), {fid}), QStringLiteral("等待发送"));
    EXPECT_TRUE(queue.markSent(fid, QStringLiteral("1,5"), QStringLiteral("desk1#1")));
    EXPECT_EQ(db.value(QStringLiteral("select fstate || ftype || coalesce(flease_owner, '-') || "
                                      "coalesce(flease_until, '-') from sms_mess where fid = ?"),
                       {fid}),
              QStringLiteral("已发送1,5--"));
  }
}
