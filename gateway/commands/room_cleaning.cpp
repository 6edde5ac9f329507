#include "gateway/commands/room_cleaning.h"

#include "gateway/commands/shared_lookups.h"
#include "gateway/commands/value_rules.h"
#include "gateway/core/reply.h"
#include "store/tables/bills.h"
#include "store/tables/cleaning_requests.h"
#include "store/tables/line_items.h"
#include "store/tables/room_exclusions.h"
#include "store/tables/rooms.h"
#include "store/vocabulary/announcements.h"
#include "store/vocabulary/bills.h"
#include "store/vocabulary/line_items.h"
#include "store/vocabulary/rooms.h"

namespace gateway {

namespace {

// The common checks; the refusal text, or "" when the room may be cleaned. Only lines of bills still
// open block: a demand left unfilled on a settled bill is nobody's to start and would block the room
// for good. A service under way also blocks while its bill is linked to the room, since its
// technician can clock out only while that link stands.
QString refusal(store::Db& db, const QString& user, const QString& room) {
  if (user.isEmpty()) return QStringLiteral("权限卡不存在，清洁失败");
  if (room.isEmpty()) return QStringLiteral("房间不存在");
  const store::CleaningBlockers blockers = store::LineItems(db).cleaningBlockersOf(room);
  if (blockers.serving) return QStringLiteral("该房间还有未下点的技师，请下点后清洁");
  if (blockers.openBill) return QStringLiteral("该房间没有结账，不能清洁房间！");
  if (blockers.waiting) return QStringLiteral("该房间还有等待上点的技师，请下点后清洁");
  return {};
}

// The room's latest bill: zy_xfmain keeps the room's earlier bills of the day as well, and the
// cleaner belongs on the one just checked out.
QString latestBillOf(store::Db& db, const QString& room) { return store::Bills(db).latestOfRoom(room); }

void recordCleaner(store::Db& db, const QString& bill, const QString& user) {
  if (bill.isEmpty()) return;  // a room that never had a bill
  store::Bills(db).recordCleaner(bill, user);
}

}  // namespace

QString roomCleaning(Context& ctx, const QString& permissionCard, const QString& mode, const QString& roomCode) {
  store::Db& db = ctx.db;
  const QString user = loginOfCard(db, permissionCard);
  const QString room = roomNameOf(db, roomCode);
  // Runs before the mode is looked at, so a refused room gets its reason whatever the mode.
  const QString why = refusal(db, user, room);
  if (!why.isEmpty()) return refused(why);

  // Read before either mode unlinks the bill from the room, and kept for recordCleaner afterwards.
  const QString bill = latestBillOf(db, room);
  const QString userName = employeeName(db, user);

  if (mode == QLatin1String("0")) {
    // Stored as open and not yet played; the open state is what mode "1" later looks for.
    store::CleaningRequests(db).request({room, user, userName, ctx.clock.now(),
                                         QStringLiteral("请到") + room + QStringLiteral("房间清洁卫生"),
                                         store::announcement_state::kOpen, store::play_state::kNotPlayed});
    store::Rooms(db).setStateAndServiceFlag(room, store::room_state::kCleaning, store::kEmptyText);
    store::Bills(db).unlinkRoom(room);
    store::RoomExclusions(db).clearRoom(room);
    recordCleaner(db, bill, user);
    return accepted(QStringLiteral("清洁请求发送成功"));
  }
  // Stands before the first write of the completion step, so an unknown mode changes nothing.
  if (mode != QLatin1String("1")) return {};

  store::Rooms rooms(db);
  // Needed further down to look for another room on the same floor.
  const QString floor = rooms.floorOf(room);
  rooms.setState(room, store::room_state::kFree);
  store::CleaningRequests requests(db);
  // Moves the room's request from open to confirmed and notes who finished it and when.
  requests.complete(room, store::announcement_state::kOpen, store::announcement_state::kConfirmed, user, userName,
                    ctx.clock.now());
  store::Bills(db).unlinkRoom(room);
  recordCleaner(db, bill, user);
  // Must follow complete(): while this room's own request is still open, the search could return
  // the room just cleaned.
  const QString next = requests.roomOnFloorInState(floor, store::announcement_state::kOpen);
  store::RoomExclusions(db).clearRoom(room);
  if (next.isEmpty()) return accepted(QStringLiteral("清房成功"));
  // With 305 still waiting on the floor, the reply is "清房成功下个房间" followed by 305 as fullWidth
  // renders it.
  return accepted(QStringLiteral("清房成功下个房间") + fullWidth(next));
}

}  // namespace gateway
