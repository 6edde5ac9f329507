#pragma once
#include "gateway/core/context.h"

namespace gateway {

// "05": requests to the service desk. Mode "0" calls for an item, "1" and "3" report the room's
// requests served (and name the next pending one anywhere), "2" asks for a member's tea cup.
// Any other mode gets no reply.
QString serviceRequest(Context& ctx, const QString& card, const QString& field2, const QString& field3,
                       const QString& field4, const QString& mode, const QString& roomCode);

}  // namespace gateway
