#pragma once
#include <QString>

#include "store/db.h"

// Lookups and value rules that several terminal commands share.

// zy_room.froomname of a terminal's room code; "" when the code is not configured.
QString roomNameOf(Db& db, const QString& roomCode);
// The room's open bill (zy_xfdroombed.fxfdid); "" when the room is not open.
QString openBillOf(Db& db, const QString& roomName);
// True when zy_xfmain holds the bill as settled.
bool billSettled(Db& db, const QString& bill);

// zy_yg.fygid of an employee card; with a department, only an employee of it. "" when unknown.
QString employeeOfCard(Db& db, const QString& card, const QString& department = {});
// zy_yg.fygname of an employee number; "" when unknown.
QString employeeName(Db& db, const QString& employeeId);
// zy_login.fuser of a permission card; "" when unknown.
QString loginOfCard(Db& db, const QString& card);
// Sets a busy technician idle, unless one of his lines anywhere is still in service or waiting:
// giving up one room must not free a technician who serves in another.
void releaseTechnician(Db& db, const QString& technician);

// Items are looked up in the service items (zy_sp) first, then in the goods (zy_spxf), each
// value on its own: a name found in one table may take its price from the other.
QString itemIdByName(Db& db, const QString& itemName);
QString itemName(Db& db, const QString& itemId);
QString itemPrice(Db& db, const QString& itemId);

// A LIKE pattern that matches `text` literally, for use with kLikeEscape; '%' and '_' (and '[' for
// SQL Server) in names would otherwise act as wildcards.
QString likeLiteral(const QString& text);
inline const char* const kLikeEscape = " escape '\\'";

// A whole number written in plain decimal; throws when the text is anything else, so the
// dispatcher answers with the command's error reply.
qint64 wholeNumber(const QString& text);
// price × count as a whole-number text; throws on a non-number or an overflow.
QString wholeAmount(const QString& price, const QString& count);

// Sum of ftotal over the bill's line items in general decimal form; "" when the bill has none.
// Throws when a total is not a number.
QString billTotalText(Db& db, const QString& bill);

// A decimal number (such as "0.5" or "198"); throws when the text is anything else.
double decimalNumber(const QString& text);
// A number above zero in plain decimal form (digits, optionally a point and more digits: "2", "0.5");
// throws on anything else, signs, spaces and exponents included.
double positiveDecimal(const QString& text);
// General decimal form with at most 15 significant digits and no trailing zeros (396, 0.5).
QString decimalText(double value);

// Local time as the date-time value bound into a statement (language-independent on SQL Server).
QDateTime nowValue(Db& db);

// The text with half-width spaces appended until it is at least `bytes` GBK bytes long; never cut.
QString paddedLine(const QString& text, int bytes);
