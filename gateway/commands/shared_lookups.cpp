#include "gateway/commands/shared_lookups.h"

#include "gateway/commands/value_rules.h"
#include "store/tables/items.h"
#include "store/tables/line_items.h"
#include "store/tables/logins.h"
#include "store/tables/rooms.h"
#include "store/tables/technicians.h"

namespace gateway {

QString roomNameOf(store::Db& db, const QString& roomCode) { return store::Rooms(db).nameOf(roomCode); }

QString employeeOfCard(store::Db& db, const QString& card, const QString& department) {
  return store::Technicians(db).idOfCard(card, department);
}

QString employeeName(store::Db& db, const QString& employeeId) { return store::Technicians(db).nameOf(employeeId); }

QString loginOfCard(store::Db& db, const QString& card) { return store::Logins(db).userOfCard(card); }

void releaseTechnician(store::Db& db, const QString& technician) {
  store::Technicians(db).releaseUnlessServing(technician);
}

QString itemIdByName(store::Db& db, const QString& name) { return store::Items(db).idByName(name); }
QString itemName(store::Db& db, const QString& itemId) { return store::Items(db).nameOf(itemId); }
QString itemPrice(store::Db& db, const QString& itemId) { return store::Items(db).priceOf(itemId); }

QString billTotalText(store::Db& db, const QString& bill) {
  // Added up here: the totals are texts, and a sum over text columns is not valid T-SQL.
  const QStringList totals = store::LineItems(db).totalsOfBill(bill);
  if (totals.isEmpty()) return {};
  double sum = 0;
  // Empty totals are skipped because decimalNumber would throw on them. Totals of "198", "" and
  // "0.5" give "198.5"; a bill whose totals are all empty gives "0", not the empty text of a bill
  // without lines.
  for (const QString& t : totals)
    if (!t.isEmpty()) sum += decimalNumber(t);
  return decimalText(sum);
}

}  // namespace gateway
