#pragma once
#include "gateway/core/context.h"

namespace gateway {

// "21": an employee with a permission card asks what a technician is doing. Empty when a busy
// technician has nothing in service and nothing waiting (no reply).
QString technicianStatus(Context& ctx, const QString& permissionCard, const QString& techNo);

}  // namespace gateway
