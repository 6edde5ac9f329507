#pragma once
#include <QString>

#include "store/vocabulary/technicians.h"

namespace gateway {

// The rotation board in force, read once at start-up from zy_dm.flzgz. Kept apart from the
// board's queries so that the start-up settings need nothing from the rotation subsystem.
enum class Board {
  Big,            // "大轮牌": the longest-waiting technician (smallest fsdtime) first
  FixedPosition,  // "定位牌": fewest rotation turns (flzs) first, then position number fxh
  None,           // neither word: nobody can be picked
};

inline Board boardOf(const QString& flzgz) {
  if (flzgz == store::rotation_rule::kBigBoard) return Board::Big;
  if (flzgz == store::rotation_rule::kFixedBoard) return Board::FixedPosition;
  return Board::None;
}

}  // namespace gateway
