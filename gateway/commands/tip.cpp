#include "gateway/commands/tip.h"

#include "gateway/commands/shared_lookups.h"
#include "gateway/commands/value_rules.h"
#include "gateway/core/reply.h"
#include "store/tables/bills.h"
#include "store/tables/line_items.h"
#include "store/vocabulary/bills.h"
#include "store/vocabulary/line_items.h"

namespace gateway {

QString tip(Context& ctx, const QString& employeeCard, const QString& amount, const QString& roomCode) {
  store::Db& db = ctx.db;
  // Any employee's card is taken, not only a technician's.
  const QString techNo = employeeOfCard(db, employeeCard);
  if (techNo.isEmpty()) return refused(QStringLiteral("技师不存在，输入失败"));
  const QString techName = employeeName(db, techNo);

  const auto [room, bill, billState] = store::Bills(db).ofRoomCode(roomCode);
  if (room.isEmpty()) return refused(QStringLiteral("房间不存在，输入失败"));
  if (bill.isEmpty()) return refused(QStringLiteral("未开房，输入失败"));
  if (billState == store::bill_state::kSettled) return refused(QStringLiteral("房间已结账，输入失败"));

  // The amount goes in as typed, once it is an amount: the room total adds every line of the bill.
  positiveDecimal(amount);
  store::LineItem line;
  line.bill = bill;
  line.employeeId = techNo;
  line.employeeName = techName;
  line.room = room;
  line.itemId = store::line_item_id::kTip;
  line.itemName = store::line_item_name::kTip;
  line.price = amount;
  line.count = QStringLiteral("1");
  line.amount = amount;
  line.total = amount;
  line.orderKind = store::order_kind::kRequested;
  line.orderedAt = ctx.clock.now();
  store::LineItems(db).insert(line);
  return info(QStringLiteral("输入成功"));
}

}  // namespace gateway
