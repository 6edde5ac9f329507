#pragma once
#include "gateway/core/context.h"

namespace gateway {

// "10": changes staff make from the room terminal while the room is in use, by mode:
//   "0"/"1" technician: the rotation line of the technician whose card is field 1 goes to the next
//           idle woman/man on the board; the replaced technician gets his board place back;
//   "2" service item of the technician's current line (field 2 the new item), priced by order kind;
//   "3" room: the bill moves to the free room whose code is field 2;
//   "4" number of persons on the bill (field 2).
// Other modes get no reply (after the technician change's first checks).
QString changeCommand(Context& ctx, const QString& card, const QString& value, const QString& mode,
                      const QString& roomCode);

}  // namespace gateway
