/*
 * Empties one room's exclusion list, deleting by room name.
 */
#include "store/tables/room_exclusions.h"

#include "store/db.h"

namespace store {

void RoomExclusions::clearRoom(const QString& room) {
  db_.exec(QStringLiteral("delete from zy_hjs where froomname = ?"), {room});
}

}  // namespace store
