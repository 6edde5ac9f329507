#pragma once
#include <QString>

#include "gateway/rotation/board.h"
#include "store/tables/items.h"

namespace store {
class Db;
}  // namespace store

namespace gateway {

// The shortage note a rotation request's reply ends with: how long the room waits for a technician
// of each sex, or that a whole turn of technicians is lacking. Male part first ("…，"), then the
// female part; empty when nothing is short. Counts are decimal texts:
//  - immediate rotation (zy_dm.fautolz "是"): the numbers of technicians the request was short of;
//  - queued rotation ("否"): technicians still owed to earlier requests of the item's type, or empty
//    for a sex the request asks none of.
// A count that must be a number and is not throws std::invalid_argument. Only reads.
QString shortageNote(store::Db& db, Board board, const QString& maleCount, const QString& femaleCount,
                     const QString& itemCode);
// The same with what the caller has read already: zy_dm.fautolz and the service item's type and name.
QString shortageNote(store::Db& db, Board board, const QString& maleCount, const QString& femaleCount,
                     const QString& autoRotation, const store::ItemKind& kind);

}  // namespace gateway
