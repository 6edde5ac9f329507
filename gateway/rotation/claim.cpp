#include "gateway/rotation/claim.h"

#include "store/db.h"
#include "store/vocabulary/technicians.h"

namespace {

std::function<void()>& hook() {
  static std::function<void()> h;
  return h;
}

}  // namespace

bool claimTechnician(Db& db, const QString& technician, const QString& from, const QString& alsoSet) {
  const QString extra = alsoSet.isEmpty() ? QString() : QStringLiteral(", ") + alsoSet;
  return db.exec(QStringLiteral("update zy_yg set fstate = ?%1 where fygid = ? and fstate = ?").arg(extra),
                 {employee_state::kBusy, technician, from}) > 0;
}

void setBeforeClaimHook(std::function<void()> h) { hook() = std::move(h); }

void beforeClaim() {
  if (hook()) hook()();
}
