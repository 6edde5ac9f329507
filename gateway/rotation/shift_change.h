#pragma once
#include <QString>

#include "gateway/rotation/board.h"

namespace store {
class Db;
class Clock;
}  // namespace store

namespace gateway {

// Early and late technicians trade shifts (through the scratch list zy_jspb); middle and fixed
// shifts keep theirs.
void swapShifts(store::Db& db);

// Which shifts the fixed-position board renumbers after early, middle and late.
enum class FixedShiftNumbering { Renumbered, Kept };

// The ranking after a swap. With byShift (fczpb "1"): on the big board the middle and then the
// late shift queue behind the last early technician, one second apart, each in its old order; on the
// fixed-position board the positions fxh are handed out 1, 2, … shift by shift, by rotation count.
// Without it: the fixed-position board is numbered over all technicians by rotation count; the big
// board stays as it is.
void resetRanking(store::Db& db, const store::Clock& clock, Board board, bool byShift, FixedShiftNumbering fixedShift);

}  // namespace gateway
