#pragma once
#include "gateway/core/context.h"

namespace gateway {

// "13": books a tip for the technician whose employee card is given on the room's open bill.
QString tip(Context& ctx, const QString& employeeCard, const QString& amount, const QString& roomCode);

}  // namespace gateway
