/*
 * Runs the checks shared by commands that assign something to a room, in a fixed order: card, open
 * bill, unsettled bill, item. The first failure returns a refusal, an empty string means all
 * passed. The target is filled along the way, so after a refusal it may be only partly set.
 */
#include "gateway/commands/assignment_target.h"

#include "gateway/commands/shared_lookups.h"
#include "gateway/commands/value_rules.h"
#include "gateway/core/reply.h"
#include "store/db.h"
#include "store/tables/bills.h"
#include "store/tables/items.h"
#include "store/vocabulary/bills.h"
#include "store/vocabulary/flags.h"

namespace gateway {

QString checkAssignmentTarget(store::Db& db, const QString& employeeCard, const QString& roomCode,
                              const QString& itemCode, const QString& action, AssignmentTarget* target) {
  const QString failed = action + QStringLiteral("失败");
  target->user = loginOfCard(db, employeeCard);
  if (target->user.isEmpty()) return refused(QStringLiteral("权限卡不存在，") + failed);
  const store::RoomBill room = store::Bills(db).ofRoomCode(roomCode);
  target->roomName = room.room;
  // A room code that matches nothing clears the bill too, so it gets the same refusal as a room
  // that is not open.
  target->bill = target->roomName.isEmpty() ? QString() : room.bill;
  if (target->bill.isEmpty()) return refused(QStringLiteral("未开房，") + failed);
  if (room.billState == store::bill_state::kSettled) return refused(QStringLiteral("房间已结账，") + failed);
  const std::optional<store::ServiceItem> item = store::Items(db).serviceItem(itemCode, store::flag::kNo);
  if (!item || !item->hasAddOn) return refused(QStringLiteral("该项目不支持") + action + QStringLiteral("，") + failed);
  target->item = *item;
  return {};
}

}  // namespace gateway
