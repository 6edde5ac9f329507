/*
 * Tests a card by reading its id back, so an empty stored id counts as not issued.
 */
#include "store/tables/room_cards.h"

#include "store/db.h"

namespace store {

bool RoomCards::isIssued(const QString& card) {
  return !db_.value(QStringLiteral("select fcardid from zy_cardset where fcardid = ?"), {card}).isEmpty();
}

}  // namespace store
