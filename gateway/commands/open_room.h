#pragma once
#include "gateway/core/context.h"

namespace gateway {

// "02": opens the terminal's room on a new bill. Checks the room, the permission card, the room
// card and the room's state; then writes the bill, occupies the room, links the bill to the room,
// queues the opening announcement when fkfsb is "是" and charges the room's automatic items.
QString openRoom(Context& ctx, const QString& permissionCard, const QString& roomCard, const QString& persons,
                 const QString& roomCode);

// The next bill number, taken from zy_maxxfd in one statement that advances the counter and returns
// the new value, so the front desk and the gateway never hand out the same number. Throws when the
// counter is missing or not a whole number; the counter is then left as it is.
QString takeBillNumber(store::Db& db);

}  // namespace gateway
