/*
 * Resolves card, room and open bill in turn, filling the target as it goes, so a refusal can leave
 * it partly filled.
 */
#include "gateway/commands/assignment_target.h"

#include "gateway/commands/shared_lookups.h"
#include "gateway/commands/value_rules.h"
#include "gateway/core/reply.h"
#include "store/db.h"
#include "store/tables/items.h"
#include "store/vocabulary/flags.h"

namespace gateway {

QString checkAssignmentTarget(store::Db& db, const QString& employeeCard, const QString& roomCode,
                              const QString& itemCode, const QString& action, AssignmentTarget* target) {
  const QString failed = action + QStringLiteral("失败");
  target->user = loginOfCard(db, employeeCard);
  if (target->user.isEmpty()) return refused(QStringLiteral("权限卡不存在，") + failed);
  target->roomName = roomNameOf(db, roomCode);
  // An unknown room skips the bill lookup and ends in the same refusal as a room with no open
  // bill.
  target->bill = target->roomName.isEmpty() ? QString() : openBillOf(db, target->roomName);
  if (target->bill.isEmpty()) return refused(QStringLiteral("未开房，") + failed);
  if (billSettled(db, target->bill)) return refused(QStringLiteral("房间已结账，") + failed);
  // The action appears twice in the text: 派工 gives 该项目不支持派工，派工失败.
  if (!store::Items(db).isServiceWithAddOn(itemCode, store::flag::kNo))
    return refused(QStringLiteral("该项目不支持") + action + QStringLiteral("，") + failed);
  return {};
}

}  // namespace gateway
