/*
 * Opens a room: checks the room, the cards, existing bills and the room's state, then creates the
 * bill and charges the items that come with the room. The checks come before the writes, so a
 * refused request changes nothing, and the first one that fails decides the reply. The bill number
 * drawn after them ties the later writes together.
 */
#include "gateway/commands/open_room.h"

#include "gateway/commands/shared_lookups.h"
#include "gateway/commands/value_rules.h"
#include "gateway/core/reply.h"
#include "store/tables/bills.h"
#include "store/tables/desk_requests.h"
#include "store/tables/line_items.h"
#include "store/tables/room_cards.h"
#include "store/tables/room_exclusions.h"
#include "store/tables/rooms.h"
#include "store/vocabulary/announcements.h"
#include "store/vocabulary/bills.h"
#include "store/vocabulary/line_items.h"
#include "store/vocabulary/rooms.h"

namespace gateway {

QString takeBillNumber(store::Db& db) {
  // A counter that is not plain digits (or too long to add to) matches nothing, so the command
  // fails instead of making up a number.
  const QString bill = store::Bills(db).takeNumber();
  // Thrown before openRoom has written the bill or touched the room, so a broken counter leaves no
  // half-opened room.
  if (bill.isEmpty())
    throw store::DbError(QStringLiteral("bill number counter zy_maxxfd is missing or not a whole number"));
  return bill;
}

namespace {

// Returns the bare text, which the caller wraps as a refusal. Empty means the room may be opened,
// and that covers every state not named here, not just the free one.
QString roomStateRefusal(const QString& state) {
  if (state == store::room_state::kOccupied || state == store::room_state::kServicesFinished ||
      state == store::room_state::kOvertime)
    return QStringLiteral("房间处于开房状态，开房失败");
  if (state == store::room_state::kCleaning) return QStringLiteral("清洁房间中，请先清洁完成再开房，开房失败");
  if (state == store::room_state::kOutOfUse) return QStringLiteral(" 房间已停用，开房失败");
  if (state == store::room_state::kBillSettled) return QStringLiteral("请先清洁完成再开房，开房失败");
  return {};
}

// Adds one line per automatic item of the room, finding its id by name and then its price by id.
// With a count of 1, price, total and amount are the same text, so nothing is multiplied.
void chargeAutomaticItems(store::Db& db, const QString& bill, const QString& room, const QString& user,
                          const QDateTime& now) {
  for (const QString& name : store::Bills(db).automaticChargesOf(room)) {
    const QString id = itemIdByName(db, name);
    if (id.isEmpty()) continue;  // an item neither table knows is not charged
    // The service item table is asked first, whichever table gave the id.
    const QString price = itemPrice(db, id);
    store::LineItem line;
    line.bill = bill;
    line.room = room;
    line.startAt = now;
    line.itemId = id;
    line.itemName = name;
    line.price = price;
    line.count = QStringLiteral("1");
    line.total = price;
    line.amount = price;
    line.bookedBy = user;
    store::LineItems(db).insert(line);
  }
}

}  // namespace

QString openRoom(Context& ctx, const QString& permissionCard, const QString& roomCard, const QString& persons,
                 const QString& roomCode) {
  store::Db& db = ctx.db;

  const auto [room, roomState] = store::Rooms(db).nameAndStateOf(roomCode);
  if (room.isEmpty()) return refused(QStringLiteral("房间不存在，开房失败"));
  const QString user = loginOfCard(db, permissionCard);
  if (user.isEmpty()) return refused(QStringLiteral("权限卡不存在，开房失败"));
  if (!store::RoomCards(db).isIssued(roomCard)) return refused(QStringLiteral("房卡不存在，开房失败"));
  store::Bills bills(db);
  // One call answers both questions; if both hold, the terminal hears about the card.
  const auto [cardElsewhere, roomHasOpenBill] =
      bills.cardElsewhereAndRoomBill(roomCard, store::bill_state::kOpen, room);
  if (cardElsewhere) return refused(QStringLiteral("房卡已被使用，开房失败"));
  if (roomHasOpenBill) return refused(QStringLiteral("该房间有未结账账单，不能开房"));
  // Judged on the state read at the start, after the open-bill check, so an occupied room with an
  // open bill gets the bill's message.
  const QString refusal = roomStateRefusal(roomState);
  if (!refusal.isEmpty()) return refused(refusal);

  const QDateTime now = ctx.clock.now();
  // Drawn only once nothing can be refused any more, so a refused opening uses up no number.
  const QString bill = takeBillNumber(db);
  bills.open({bill, room, now, user, roomCard, persons, store::bill_state::kOpen});
  store::RoomExclusions(db).clearRoom(room);
  store::Rooms(db).setState(room, store::room_state::kOccupied);
  bills.linkToRoom(bill, room);
  // Depends on a setting; room 301 with 2 persons is announced as "301房开房,人数2人".
  if (ctx.settings.announceOpenings)
    store::DeskRequests(db).announce({.room = room,
                                      .what = store::desk_request::kRoomOpening,
                                      .count = QStringLiteral("1"),
                                      .text = room + QStringLiteral("房开房,人数") + persons + QStringLiteral("人"),
                                      .at = now});
  // Comes after the bill has been opened and linked, and uses the same time as the bill.
  chargeAutomaticItems(db, bill, room, user, now);
  return accepted(QStringLiteral("开房成功"));
}

}  // namespace gateway
