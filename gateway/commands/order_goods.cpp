#include "gateway/commands/order_goods.h"

#include "gateway/commands/shared_lookups.h"
#include "gateway/commands/value_rules.h"
#include "gateway/core/reply.h"
#include "store/tables/bills.h"
#include "store/tables/desk_requests.h"
#include "store/tables/items.h"
#include "store/tables/line_items.h"
#include "store/tables/skills.h"
#include "store/tables/technician_calls.h"
#include "store/vocabulary/announcements.h"
#include "store/vocabulary/bills.h"
#include "store/vocabulary/flags.h"
#include "store/vocabulary/line_items.h"

namespace gateway {

namespace {

// What both paths need, filled in by orderGoods. The employee fields stay empty for a card that
// has only a login; bill and ordererId are not empty once a path is chosen.
struct Order {
  QString bill, room, employeeId, employeeName, ordererId, count, itemId;
};

// Both kinds of order book a requested-order line at once; only the serving employee and state differ.
store::LineItem orderedLine(const Order& o, const QString& name, const QString& price, const QString& amount,
                            const QDateTime& now, const QString& servedBy, const QString& servedByName,
                            const QString& serviceState) {
  store::LineItem line;
  line.bill = o.bill;
  line.room = o.room;
  line.startAt = now;
  // Start, end and order time are the same moment, so the line has no duration.
  line.endAt = now;
  line.orderedAt = now;
  line.employeeId = servedBy;
  line.employeeName = servedByName;
  line.itemId = o.itemId;
  line.itemName = name;
  line.price = price;
  line.count = o.count;
  line.amount = amount;
  line.total = amount;
  line.orderKind = store::order_kind::kRequested;
  // Two different people may stand here: bookedBy is the employee of the card, orderedBy the
  // orderer worked out in orderGoods.
  line.bookedBy = o.employeeId;
  line.orderedBy = o.ordererId;
  line.serviceState = serviceState;
  return line;
}

QString addOnItem(Context& ctx, const Order& o) {
  store::Db& db = ctx.db;
  // An add-on item is a service item: its name comes from zy_sp only.
  const QString name = store::Items(db).serviceNameOf(o.itemId);
  if (!store::Skills(db).canServe(o.employeeId, name))
    return accepted(QStringLiteral("您不能上该项目，请直接呼叫服务"));
  // A count below one would take the item off the bill; the dispatcher answers with the error reply.
  positiveWholeNumber(o.count);

  // The room's calls that mention the item are answered: every one, open or not.
  store::TechnicianCalls(db).confirmMatching(o.room,
                                             QStringLiteral("%") + store::likeLiteral(name) + QStringLiteral("%"));

  const QString price = itemPrice(db, o.itemId);
  const QString amount = wholeAmount(price, o.count);

  const QDateTime now = ctx.clock.now();
  store::LineItems(db).insert(
      orderedLine(o, name, price, amount, now, o.employeeId, o.employeeName, store::service_state::kFinished));
  store::DeskRequests(db).confirmOpenOf(o.room, name, o.employeeId, now);
  return accepted(QStringLiteral("下单成功"));
}

QString goodsItem(Context& ctx, const Order& o) {
  store::Db& db = ctx.db;
  const std::optional<store::NamedPrice> goods = store::Items(db).goodsOf(o.itemId);
  if (!goods) return refused(QStringLiteral("该项目不支持下单，下单失败"));
  positiveWholeNumber(o.count);
  const QString price = goods->price;
  const QString name = goods->name;
  const QString amount = wholeAmount(price, o.count);

  const QDateTime now = ctx.clock.now();
  store::LineItems(db).insert(orderedLine(o, name, price, amount, now, QString(), QString(), QString()));
  // The new order replaces the room's open orders of the same goods; its other orders, calls, cups
  // and openings stay open until someone serves them.
  store::DeskRequests requests(db);
  requests.confirmOpenGoodsOrdersOf(o.room, name);
  requests.goodsOrder({.room = o.room,
                       .what = name,
                       .count = o.count,
                       .orderedBy = o.employeeId,
                       .text = o.room + QStringLiteral("号房需要") + name + QStringLiteral("数量：") + o.count,
                       .at = now});
  return accepted(QStringLiteral("下单成功"));
}

}  // namespace

QString orderGoods(Context& ctx, const QString& card, const QString& ordererId, const QString& count,
                   const QString& itemId, const QString& roomCode) {
  store::Db& db = ctx.db;
  const QString cardEmployee = employeeOfCard(db, card);
  const QString cardLogin = loginOfCard(db, card);
  if (cardEmployee.isEmpty() && cardLogin.isEmpty()) return refused(QStringLiteral("无权限下单失败"));

  Order o;
  o.ordererId = ordererId;
  if (o.ordererId.isEmpty()) o.ordererId = cardLogin;
  if (o.ordererId.isEmpty()) o.ordererId = cardEmployee;

  if (count == QLatin1String("0")) return refused(QStringLiteral("下单数量不能为零"));
  o.count = count;
  o.itemId = itemId;

  o.employeeId = cardEmployee;
  if (!o.employeeId.isEmpty())  // a login-only card has no employee
    o.employeeName = employeeName(db, o.employeeId);
  const store::RoomBill at = store::Bills(db).ofRoomCode(roomCode);
  o.room = at.room;
  o.bill = at.bill;
  if (o.bill.isEmpty()) return refused(QStringLiteral("未开房，下单失败"));
  if (at.billState == store::bill_state::kSettled) return refused(QStringLiteral("房间已结账，下单失败"));

  if (store::Items(db).isServiceWithAddOn(itemId, store::flag::kYes)) return addOnItem(ctx, o);
  return goodsItem(ctx, o);
}

}  // namespace gateway
