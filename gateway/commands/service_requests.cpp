#include "gateway/commands/service_requests.h"

#include "common/log.h"
#include "gateway/commands/shared_lookups.h"
#include "gateway/commands/value_rules.h"
#include "gateway/core/reply.h"
#include "store/tables/bills.h"
#include "store/tables/codes.h"
#include "store/tables/desk_requests.h"
#include "store/tables/items.h"
#include "store/tables/line_items.h"
#include "store/tables/members.h"
#include "store/tables/rooms.h"
#include "store/tables/technician_calls.h"
#include "store/vocabulary/announcements.h"
#include "store/vocabulary/flags.h"
#include "store/vocabulary/line_items.h"
#include "store/vocabulary/rooms.h"

namespace gateway {

namespace {

void announce(Context& ctx, const QString& room, const QString& sender, const QString& what, const QString& count,
              const QString& text) {
  store::DeskRequests(ctx.db).request(
      {.room = room, .sender = sender, .what = what, .count = count, .text = text, .at = ctx.clock.now()});
}

// An item without a price (or with one that is no number) is not a free item: nothing is booked,
// and the guest's call, already announced, still goes out whole.
bool isZeroPrice(const QString& itemId, const QString& price) {
  bool ok = false;
  const double p = price.toDouble(&ok);
  if (!ok) {
    qCWarning(lcRoomlink).noquote() << "service call: item" << itemId << "has no price as a number (" << price
                                    << "); no zero line booked";
    return false;
  }
  return p == 0;
}

QString callService(Context& ctx, const QString& room, const QString& bill, const QString& sender, const QString& count,
                    const QString& itemId) {
  store::Db& db = ctx.db;
  store::Items items(db);
  const store::NamedPrice item = items.nameAndPriceOf(itemId);
  const QString& name = item.name;
  const QString& price = item.price;
  announce(ctx, room, sender, name, count,
           room + QStringLiteral("号房需要") + name + store::room_service_flag::kServiceCall);

  if (items.isServiceWithAddOn(itemId, store::flag::kYes))
    store::TechnicianCalls(db).addItemCall(
        room, name, room + QStringLiteral("房需要") + name + store::room_service_flag::kServiceCall, ctx.clock.now());

  // Read on every call: the front desk may switch it at any time.
  const QString zeroLines = store::Codes(db).zeroPriceCallLines();
  if (zeroLines == store::flag::kYes && isZeroPrice(itemId, price)) {
    const QDateTime now = ctx.clock.now();
    store::LineItem line;
    line.bill = bill;
    line.room = room;
    line.startAt = now;
    line.orderedAt = now;
    line.itemId = itemId;
    line.itemName = name;
    line.price = price;
    line.count = count;
    line.amount = QStringLiteral("0");
    line.total = QStringLiteral("0");
    line.bookedBy = sender;
    line.orderedBy = sender;
    store::LineItems(db).insert(line);
  }
  return accepted(QStringLiteral("呼叫服务成功"));
}

QString serviceDone(Context& ctx, const QString& room, const QString& sender) {
  store::Db& db = ctx.db;
  store::DeskRequests requests(db);
  // Confirming comes before the search for the next request; otherwise the reply could name one
  // this room has just reported served.
  requests.confirmOpen(room, sender, ctx.clock.now());
  // The next pending request of any room, in the database's order.
  const QString next = requests.anyOpenText();
  const QString reply = next.isEmpty() ? accepted(QStringLiteral("服务完成"))
                                       : accepted(QStringLiteral("服务成功下个服务：") + fullWidth(next));
  // The flag is reset whether or not another request is pending, since that one may belong to a
  // different room.
  store::Rooms(db).setServiceFlag(room, store::kEmptyText);
  return reply;
}

// Tries the cup number, then the member card, then the end of the phone number; the first that
// yields a cup wins. The tail is compared with the last four characters, so for a phone ending in
// 51234 the tail "1234" matches, while "234" passes the LIKE but is dropped here.
QString memberCup(store::Db& db, const QString& memberCard, const QString& phoneTail, const QString& cupId) {
  store::Members members(db);
  QString cup = members.cupById(cupId);
  if (cup.isEmpty()) cup = members.cupOfCard(memberCard);
  if (!cup.isEmpty()) return cup;
  // The LIKE narrows the rows; the exact last-four comparison is made here.
  for (const store::MemberCup& m : members.cupsOfPhoneLike(QStringLiteral("%") + store::likeLiteral(phoneTail)))
    if (m.phone.right(4) == phoneTail) return m.cup;
  return {};
}

QString teaCup(Context& ctx, const QString& room, const QString& sender, const QString& memberCard,
               const QString& phoneTail, const QString& cupId) {
  const QString cup = memberCup(ctx.db, memberCard, phoneTail, cupId);
  if (cup.isEmpty()) return refused(QStringLiteral("未查询到会员茶杯"));
  announce(ctx, room, sender, store::desk_request::kMemberCup, QStringLiteral("1"),
           room + QStringLiteral("号房需要") + cup + QStringLiteral("号会员杯"));
  return accepted(QStringLiteral("会员茶杯请求已发送"));
}

}  // namespace

QString serviceRequest(Context& ctx, const QString& card, const QString& field2, const QString& field3,
                       const QString& field4, const QString& mode, const QString& roomCode) {
  store::Db& db = ctx.db;
  const auto [room, bill, billState] = store::Bills(db).ofRoomCode(roomCode);
  if (room.isEmpty()) return refused(QStringLiteral("房间号配置不正确"));
  if (bill.isEmpty()) return refused(QStringLiteral("未开房，下单失败"));
  // An unknown card is no refusal: the request goes out without a sender.
  QString sender = employeeOfCard(db, card);
  if (sender.isEmpty()) sender = loginOfCard(db, card);

  if (mode == QLatin1String("0")) return callService(ctx, room, bill, sender, field2, field3);
  if (mode == QLatin1String("1") || mode == QLatin1String("3")) return serviceDone(ctx, room, sender);
  if (mode == QLatin1String("2")) return teaCup(ctx, room, sender, field2, field3, field4);
  return {};
}

}  // namespace gateway
