#pragma once
#include "gateway/core/context.h"

namespace gateway {

// "06": puts an item on the room's open bill. A service item marked as add-on is booked as served
// by the card's technician (who must have the skill); a goods item is booked and announced to the
// service desk.
QString orderGoods(Context& ctx, const QString& card, const QString& ordererId, const QString& count,
                   const QString& itemId, const QString& roomCode);

}  // namespace gateway
