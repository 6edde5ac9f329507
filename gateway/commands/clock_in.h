#pragma once
#include "gateway/core/context.h"

namespace gateway {

// "00": a technician swipes their employee card on the room's terminal to start the service they
// were sent for. Starts the waiting line items (server time as start, local clock plus the item's
// duration as end), confirms the technician calls and answers f3 with the item's name; a
// technician at the wrong terminal is told which room to go to. Empty body (no reply) when the
// item's duration is empty or negative.
QString clockIn(Context& ctx, const QString& employeeCard, const QString& roomCode);

}  // namespace gateway
