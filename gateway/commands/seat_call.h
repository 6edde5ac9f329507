#pragma once
#include "gateway/core/context.h"

namespace gateway {

// "20": a guest calls for service from a seat; repeated calls within the minute are not queued again.
QString seatCall(Context& ctx, const QString& seatNumber, const QString& roomCode);

}  // namespace gateway
