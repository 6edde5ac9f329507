#pragma once
#include "gateway/core/context.h"

namespace gateway {

// "07": questions asked at a room terminal, by mode: "0" where technician `value` is and when he is
// free; "1" free technicians by label and sex; "2" rotation orders lacking a technician; "3" the ten
// technicians finishing soonest; "4" the head of the rotation board; "5" the last technician to
// leave this room; "6" off-duty technicians by label; "7" this room's bill total (f6); "8"/"9" member
// cards and balances by phone / by card number `value`. Lists are lines of at least 20 bytes.
// Any other mode gets no reply. Writes nothing, but for the board refresh before "4".
QString informationQuery(Context& ctx, const QString& value, const QString& mode, const QString& roomCode);

}  // namespace gateway
