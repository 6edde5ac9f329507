/*
 * Carries out the changes a room terminal asks for while a room is in use: another technician,
 * item, room or head count. changeCommand picks the handler by mode. The handler resolves the card
 * and the room code, with the room's bill, and returns a refusal at the first check that fails.
 * Table writes follow the last refusal, apart from the board pick in changeTechnician, which is
 * itself the last check. No handler opens a transaction of its own, so a handler's several writes
 * belong together only through its caller.
 */
#include "gateway/commands/change_commands.h"

#include "store/tables/line_items.h"

#include "gateway/commands/shared_lookups.h"
#include "gateway/commands/value_rules.h"
#include "gateway/core/reply.h"
#include "gateway/rotation/board.h"
#include "store/tables/bills.h"
#include "store/tables/desk_requests.h"
#include "store/tables/item_changes.h"
#include "store/tables/items.h"
#include "store/tables/rooms.h"
#include "store/tables/technician_calls.h"
#include "store/tables/technicians.h"
#include "store/vocabulary/announcements.h"
#include "store/vocabulary/bills.h"
#include "store/vocabulary/flags.h"
#include "store/vocabulary/line_items.h"
#include "store/vocabulary/rooms.h"
#include "store/vocabulary/technicians.h"

namespace gateway {

namespace {

// Room and head-count changes ask only that the card has a login; the two changes to a
// technician's line take the technician's own employee card instead.
bool loginExists(store::Db& db, const QString& card) { return !loginOfCard(db, card).isEmpty(); }

// Gives the replaced technician's unfinished rotation item to the next one on the board as a new
// line, then clears the old technician's work in this room. The item code has to be read before
// the old lines are dropped, because it comes from one of them.
QString changeTechnician(Context& ctx, const QString& card, const QString& mode, const QString& roomCode) {
  store::Db& db = ctx.db;
  const QString old = employeeOfCard(db, card, store::department::kTechnician);
  if (old.isEmpty()) return refused(QStringLiteral("技师卡不存在，更换失败"));
  const store::RoomBill at = store::Bills(db).ofRoomCode(roomCode);
  const QString& room = at.room;
  // An unknown room code leaves the bill empty too, so it gets the same refusal as a room without
  // an open bill.
  const QString bill = room.isEmpty() ? QString() : at.bill;
  if (bill.isEmpty()) return refused(QStringLiteral("未开房，更换失败"));
  if (at.billState == store::bill_state::kSettled) return refused(QStringLiteral("该房间已经结账，更换失败"));
  QString sex;
  // The sex asked for in the replacement, not that of the technician being replaced. Any mode but
  // "0" and "1" leaves here with an empty reply, before anything is written.
  if (mode == QLatin1String("0"))
    sex = store::sex::kFemale;
  else if (mode == QLatin1String("1"))
    sex = store::sex::kMale;
  else
    return {};

  store::LineItems lines(db);
  const QString itemCode = lines.unfinishedRotationItem(old, bill, store::service_state::kFinished);
  if (itemCode.isEmpty()) return refused(QStringLiteral("没有未下钟的轮钟，换技师失败"));
  // The new line is priced from these current rotation terms, not from the price on the old line.
  const std::optional<store::NamedPrice> item = store::Items(db).rotationTerms(itemCode, store::flag::kNo);
  if (!item) return refused(QStringLiteral("该项目不支持轮单，换技师失败"));
  const QString itemName = item->name, price = item->price;

  // Never the technician being replaced: idle and first on the board, he would get his own line back
  // and lose it with the lines deleted below. Taken to the back of the board in the same statement.
  const QList<BoardPick> taken =
      takeFromBoard(db, ctx.settings.board, room, itemName, sex, 1, old, store::BoardPlace::Last);
  // The last refusal: with nobody taken from the board, the old technician keeps both line and
  // call.
  if (taken.isEmpty()) return refused(QStringLiteral("没有空闲技师，请手动更换技师，换技师失败"));
  const BoardPick& next = taken.first();
  // One reading of the clock serves the call and the new line, so both carry the same time.
  const QDateTime now = ctx.clock.now();

  // With technician 8, item 足疗 and room 201 the text reads "8号 ,足疗，201房轮单".
  store::TechnicianCalls(db).add(
      {room, next.id, next.name, itemName,
       next.id + QStringLiteral("号 ,") + itemName + QStringLiteral("，") + room + QStringLiteral("房轮单"), now});
  store::LineItem line;
  line.bill = bill;
  line.employeeId = next.id;
  line.employeeName = next.name;
  line.room = room;
  line.itemId = itemCode;
  line.itemName = itemName;
  // One unit of service, so unit price, amount and total start out equal.
  line.price = line.amount = line.total = price;
  line.orderKind = store::order_kind::kRotation;
  line.serviceState = store::service_state::kWaiting;
  line.sex = sex;
  line.orderedAt = db.dialect().dateTimeValue(now);
  store::LineItems(db).insert(line);

  // The replaced technician: his unfinished lines go, his finished ones stay, his board place comes back.
  store::TechnicianCalls(db).dropOfTechnicianInRoom(old, room);
  lines.dropUnfinished(room, bill, old, store::service_state::kFinished);
  store::Technicians(db).restoreBoardPlace(old);
  // A technician with a waiting line in another room is still expected there, so the reply names
  // that room and releaseTechnician is skipped.
  const QString awaited = lines.latestRoomInStateElsewhere(old, store::service_state::kWaiting, room);
  if (!awaited.isEmpty())
    return accepted(QStringLiteral("换技师成功，") + fullWidth(awaited) + QStringLiteral("房有等待上钟"));
  releaseTechnician(db, old);
  return accepted(QStringLiteral("换技师成功"));
}

// The unit price of a line's order kind. A kind the price rules do not know (a service-call line)
// keeps the rotation price, so the change still has a price to work with.
QString priceForOrder(const QString& order, const store::ServicePrices& item) {
  if (order == store::order_kind::kRequested || order == store::order_kind::kCalled) return item.namedPrice;
  if (order == store::order_kind::kAddedClock) return item.addedPrice;
  return item.rotationPrice;
}

// Edits the technician's unfinished line in place: order kind, count and start stay, while item,
// name, price, amount and planned end change. The change is then logged with the old and the new
// item name.
QString changeItem(Context& ctx, const QString& card, const QString& itemCode, const QString& roomCode) {
  store::Db& db = ctx.db;
  const QString tech = employeeOfCard(db, card, store::department::kTechnician);
  if (tech.isEmpty()) return refused(QStringLiteral("技师不存在，换项目失败"));
  const store::RoomBill at = store::Bills(db).ofRoomCode(roomCode);
  const QString& room = at.room;
  if (room.isEmpty()) return refused(QStringLiteral("房间不存在，换项目失败"));
  const QString& bill = at.bill;
  if (bill.isEmpty()) return refused(QStringLiteral("未开房，换项目失败"));
  if (at.billState == store::bill_state::kSettled) return refused(QStringLiteral("房间已结账，输入失败"));

  const std::optional<store::ServicePrices> item = store::Items(db).servicePrices(itemCode, store::flag::kNo);
  if (!item) return refused(QStringLiteral("该项目不支持换项目，换项目失败"));
  const QString newName = item->name, minutes = item->minutes;

  store::LineItems lines(db);
  // No value covers both a technician without a line on this bill and one whose lines here are all
  // finished.
  const std::optional<store::UnfinishedLine> line =
      lines.unfinishedLineOf(bill, room, tech, store::service_state::kFinished);
  if (!line) return refused(QStringLiteral("项目已下点，不能换项目"));
  const store::UnfinishedLine& l = *line;

  // The line's own order kind picks the price, so an added clock stays an added clock and pays the
  // new item's addedPrice.
  const QString newPrice = priceForOrder(l.orderKind, *item);
  // Compared as numbers, since as text "98" would sort after "128".
  const double oldPrice = decimalNumber(l.price);
  const double price = decimalNumber(newPrice);
  // Unit prices are compared, not amounts, and an equal price passes: with the setting on, 128 to
  // 128 is allowed and 128 to 98 refused.
  if (ctx.settings.noCheaperItem && oldPrice > price) return refused(QStringLiteral("高价项目不能换低价项目"));
  // A line without a count (the front desk may leave it empty) is one unit.
  const QString count = l.count.isEmpty() ? QStringLiteral("1") : l.count;
  // For example, a count of 1.5 at 98 gives 147.
  const QString amount = decimalText(decimalNumber(count) * price);

  // A service under way keeps its start, and its end is counted again from there: started at 14:00
  // and changed at 14:40 to a 90-minute item, it ends at 15:30. A line not yet started has an
  // empty start and gets no end.
  const QDateTime started = store::parseDateTimeText(l.startAt);
  if (started.isValid()) {
    const QDateTime end = started.addSecs(wholeNumber(minutes) * 60);
    lines.changeItem(l.id, itemCode, newName, newPrice, amount, db.dialect().dateTimeValue(end));
  } else if (!l.startAt.isEmpty()) {
    // Thrown before the line is touched, so an unreadable start never leaves a new item with the
    // old item's end.
    throw std::invalid_argument("line start is not a date-time: " + l.startAt.toStdString());
  } else {
    lines.changeItem(l.id, itemCode, newName, newPrice, amount, QDateTime());
  }
  // l was read before the update, so its itemName is still the old item's.
  store::ItemChanges(db).record(
      {bill, room, l.itemName + store::item_change::kChangedTo + newName, tech, l.employeeName, store::kEmptyText, tech,
       l.orderedAt.isEmpty() ? QDateTime() : db.dialect().dateTimeValue(store::parseDateTimeText(l.orderedAt)),
       nowValue(db), tech, store::item_change::kNote});
  return accepted(QStringLiteral("换项目成功"));
}

// Moves the open bill with all its lines to a free room and frees the old one.
QString changeRoom(Context& ctx, const QString& card, const QString& newCode, const QString& roomCode) {
  store::Db& db = ctx.db;
  if (!loginExists(db, card)) return refused(QStringLiteral("权限卡不存在，换房失败。"));
  const auto [from, bill, billState] = store::Bills(db).ofRoomCode(roomCode);
  if (from.isEmpty()) return refused(QStringLiteral("请配置好正确的房间号，换房失败"));
  const QString to = roomNameOf(db, newCode);
  if (to.isEmpty()) return refused(QStringLiteral("请输入正确的房间号，换房失败"));
  if (bill.isEmpty()) return refused(QStringLiteral("房间未开房，换房失败"));
  store::Rooms rooms(db);
  // This also stops a move into the room the bill is already in, unless that room is marked free.
  if (rooms.stateOf(to) != store::room_state::kFree) return refused(QStringLiteral("新房间不处于空闲状态，换房失败"));

  // Bill and lines must move together: clock-in and clock-out look lines up by bill and room, and
  // would not find those left under the old room.
  store::Bills(db).moveToRoom(bill, to);
  store::LineItems(db).moveBillToRoom(bill, to);
  rooms.swapStates(from, store::room_state::kFree, to, store::room_state::kOccupied);
  // Names no technician and is filed under the old room. From 201 to 305 it reads "201房技师换到305房".
  store::TechnicianCalls(db).add({from, QStringLiteral(""), QStringLiteral(""), QString(),
                                  from + QStringLiteral("房技师换到") + to + QStringLiteral("房"), ctx.clock.now()});
  const QString moved = from + QStringLiteral("换到") + to;
  // The front desk's notice is filed under the new room, with a text such as "201换到305".
  store::DeskRequests(db).announce(
      {.room = to, .what = moved, .count = QStringLiteral("1"), .text = moved, .at = nowValue(db)});
  return accepted(QStringLiteral("换房成功"));
}

// Writes the head count on the bill alone; lines and amounts stay as they are.
QString changePersons(Context& ctx, const QString& card, const QString& persons, const QString& roomCode) {
  store::Db& db = ctx.db;
  if (!loginExists(db, card)) return refused(QStringLiteral("权限卡不存在，换人数失败"));
  const auto [room, bill, billState] = store::Bills(db).ofRoomCode(roomCode);
  if (room.isEmpty()) return refused(QStringLiteral("房间不存在，换人数失败"));
  if (bill.isEmpty()) return refused(QStringLiteral("未开房，换人数失败"));
  store::Bills(db).setPersons(bill, persons);
  return accepted(QStringLiteral("换人数成功"));
}

}  // namespace

// What value means depends on mode: an item code, a room code or a head count.
QString changeCommand(Context& ctx, const QString& card, const QString& value, const QString& mode,
                      const QString& roomCode) {
  if (mode == QLatin1String("2")) return changeItem(ctx, card, value, roomCode);
  if (mode == QLatin1String("3")) return changeRoom(ctx, card, value, roomCode);
  if (mode == QLatin1String("4")) return changePersons(ctx, card, value, roomCode);
  // Value is not passed on, because the replacement comes from the board.
  return changeTechnician(ctx, card, mode, roomCode);
}

}  // namespace gateway
