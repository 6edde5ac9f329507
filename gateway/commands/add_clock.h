#pragma once
#include "gateway/core/context.h"

namespace gateway {

// "11": a technician adds one or more units (clocks) to the service in the room. The head line (the
// latest started) is closed and a new "加点" line starts at its planned end, in service, priced and
// timed by the item's added-clock price and duration per unit; the count may be a decimal (0.5).
// When the technician is awaited in another room and the terminal has not confirmed, q0 asks first.
// Refused outright while the setting fjz is "0".
QString addClock(Context& ctx, const QString& employeeCard, const QString& count, const QString& itemCode,
                 const QString& confirmation, const QString& roomCode);

}  // namespace gateway
