#pragma once
#include "gateway/core/context.h"

namespace gateway {

// "08": mode "0" asks for the room to be cleaned (room to "清洁", cleaning request queued), mode "1"
// reports it clean (room to "空闲", request confirmed, cleaner pointed to the next room of the
// floor). Both record the cleaner on the room's bill. Any other mode checks and stays silent.
QString roomCleaning(Context& ctx, const QString& permissionCard, const QString& mode, const QString& roomCode);

}  // namespace gateway
