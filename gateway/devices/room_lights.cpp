/*
 * Maps a room's service flag and state to one light command and puts the room code in front: code
 * 05, occupied, no service call, gives 05#40#1#0#.
 */
#include "gateway/devices/room_lights.h"

#include "store/vocabulary/rooms.h"

namespace gateway {

QString lightCommand(const QString& roomCode, const QString& roomState, const QString& serviceFlag) {
  QString light;
  if (serviceFlag == store::room_service_flag::kServiceCall)
    light = QStringLiteral("#40#1#1#");
  else if (roomState == store::room_state::kFree)
    light = QStringLiteral("#40#0#0#");
  else if (roomState == store::room_state::kOccupied)
    light = QStringLiteral("#40#1#0#");
  else if (roomState == store::room_state::kServicesFinished || roomState == store::room_state::kOvertime ||
           roomState == store::room_state::kBillSettled)
    light = QStringLiteral("#40#2#0#");
  else
    return {};
  // States without a light have already returned empty, so a bare room code never comes back.
  return roomCode + light;
}

}  // namespace gateway
