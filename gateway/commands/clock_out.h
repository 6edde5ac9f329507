#pragma once
#include "gateway/core/context.h"

namespace gateway {

// "01": a technician swipes their employee card to end the service in the room. Before the planned
// end (less the early clock-out margin ftqxd) the reply says how many minutes are left; otherwise
// every line of the technician on this bill and room ends at the server time and the reply names
// the room where the technician is awaited next. With none, the technician goes idle and one
// scheduler pass runs at once, which may give them a new room. Empty body (no reply) when the
// item's duration is empty or negative.
QString clockOut(Context& ctx, const QString& employeeCard, const QString& roomCode);

}  // namespace gateway
