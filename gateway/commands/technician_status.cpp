#include "gateway/commands/technician_status.h"

#include "gateway/commands/shared_lookups.h"
#include "gateway/commands/value_rules.h"
#include "gateway/core/reply.h"
#include "store/tables/line_items.h"
#include "store/tables/technicians.h"
#include "store/vocabulary/line_items.h"
#include "store/vocabulary/technicians.h"

namespace gateway {

QString technicianStatus(Context& ctx, const QString& permissionCard, const QString& techNo) {
  store::Db& db = ctx.db;
  // The terminals share this wording with room opening.
  if (loginOfCard(db, permissionCard).isEmpty()) return refused(QStringLiteral("权限卡不存在，开房失败"));
  // One read answers both: whether he is a technician, and his state.
  const std::optional<store::Technician> tech = store::Technicians(db).findTechnician(techNo);
  if (!tech) return info(QStringLiteral("没有该技师"));

  const QString state = tech->state;
  if (state != store::employee_state::kBusy) return info(fullWidth(techNo + QStringLiteral("号技师") + state));

  QString text;
  // Minutes left on the (first) service in progress, negative when overdue.
  store::LineItems lines(db);
  const std::optional<QString> minutesLeft = lines.minutesLeftOnFirst(techNo, store::service_state::kInService);
  if (minutesLeft) text = fullWidth(*minutesLeft) + QStringLiteral("分下点");
  const QString waiting = lines.countInState(techNo, store::service_state::kWaiting);
  if (waiting != QLatin1String("0")) text += fullWidth(waiting) + QStringLiteral("个等待");
  if (text.isEmpty()) return {};
  return info(text);
}

}  // namespace gateway
