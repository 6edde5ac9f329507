#pragma once
#include <QString>

#include "store/db.h"

namespace gateway {

// Lookups several terminal commands (the rotation commands among them) share.

// zy_room.froomname of a terminal's room code; "" when the code is not configured.
QString roomNameOf(store::Db& db, const QString& roomCode);

// zy_yg.fygid of an employee card; with a department, only an employee of it. "" when unknown.
QString employeeOfCard(store::Db& db, const QString& card, const QString& department = {});
// zy_yg.fygname of an employee number; "" when unknown.
QString employeeName(store::Db& db, const QString& employeeId);
// zy_login.fuser of a permission card; "" when unknown.
QString loginOfCard(store::Db& db, const QString& card);
// Sets a busy technician idle, unless one of his lines anywhere is still in service or waiting:
// giving up one room must not free a technician who serves in another.
void releaseTechnician(store::Db& db, const QString& technician);

// Items are looked up in the service items (zy_sp) first, then in the goods (zy_spxf), each
// value on its own: a name found in one table may take its price from the other.
QString itemIdByName(store::Db& db, const QString& itemName);
QString itemName(store::Db& db, const QString& itemId);
QString itemPrice(store::Db& db, const QString& itemId);

// Sum of ftotal over the bill's line items in general decimal form; "" when the bill has none.
// Throws when a total is not a number.
QString billTotalText(store::Db& db, const QString& bill);

}  // namespace gateway
