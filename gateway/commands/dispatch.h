#pragma once
#include "gateway/core/context.h"

namespace gateway {

// "03": sends one named technician to a room for a service item. The mode chooses a named call ("0"),
// skipping the board ("1"), the hold card ("2", not enabled) or a CALL call ("3"). A named call of a
// technician who is not idle asks the terminal first (q0); the same request with the confirmation
// flag "q" then dispatches whatever the technician's state and tells the room he is in that another
// room wants him (a queued "31" command).
QString dispatchTechnician(Context& ctx, const QString& employeeCard, const QString& technician,
                           const QString& itemCode, const QString& confirmation, const QString& mode,
                           const QString& roomCode);

}  // namespace gateway
