/*
 * Each lookup builds a short-lived table object on the caller's connection and returns its answer,
 * so no state is kept between calls. The number rules work on texts and throw on bad input instead
 * of returning a default, which lets callers use the results unchecked. A bill total passes
 * through both halves: its line totals are read as texts, parsed, added and written back as text.
 */
#include "gateway/commands/command_support.h"

#include "store/gbk.h"
#include "store/tables/bills.h"
#include "store/tables/items.h"
#include "store/tables/rooms.h"
#include "store/tables/line_items.h"
#include "store/tables/logins.h"
#include "store/tables/technicians.h"

#include <QRegularExpression>
#include <cmath>
#include <stdexcept>
#include "store/vocabulary/bills.h"
#include "store/vocabulary/line_items.h"
#include "store/vocabulary/technicians.h"

QString roomNameOf(Db& db, const QString& roomCode) { return store::Rooms(db).nameOf(roomCode); }

QString openBillOf(Db& db, const QString& roomName) { return store::Bills(db).linkedBillOf(roomName); }

bool billSettled(Db& db, const QString& bill) { return store::Bills(db).stateOf(bill) == bill_state::kSettled; }

QString employeeOfCard(Db& db, const QString& card, const QString& department) {
  return store::Technicians(db).idOfCard(card, department);
}

QString employeeName(Db& db, const QString& employeeId) { return store::Technicians(db).nameOf(employeeId); }

QString loginOfCard(Db& db, const QString& card) { return store::Logins(db).userOfCard(card); }

void releaseTechnician(Db& db, const QString& technician) { store::Technicians(db).releaseUnlessServing(technician); }

QString itemIdByName(Db& db, const QString& name) { return store::Items(db).idByName(name); }
QString itemName(Db& db, const QString& itemId) { return store::Items(db).nameOf(itemId); }
QString itemPrice(Db& db, const QString& itemId) { return store::Items(db).priceOf(itemId); }

// The backslash is escaped as well, because it is the escape character itself: 50%_a becomes
// 50\%\_a.
QString likeLiteral(const QString& text) {
  QString out;
  out.reserve(text.size() + 4);
  for (const QChar c : text) {
    if (c == QLatin1Char('\\') || c == QLatin1Char('%') || c == QLatin1Char('_') || c == QLatin1Char('['))
      out += QLatin1Char('\\');
    out += c;
  }
  return out;
}

// Empty text, "1.5" and values beyond 64 bits all leave ok false and throw; a minus sign is
// accepted.
qint64 wholeNumber(const QString& text) {
  bool ok = false;
  const qint64 n = text.toLongLong(&ok);
  if (!ok) throw std::invalid_argument("not a whole number: " + text.toStdString());
  return n;
}

// Both factors must be whole: "198" and "2" give "396", while "1.5" throws.
QString wholeAmount(const QString& price, const QString& count) {
  qint64 amount = 0;
  if (__builtin_mul_overflow(wholeNumber(price), wholeNumber(count), &amount))
    throw std::overflow_error("amount out of range");
  return QString::number(amount);
}

QString billTotalText(Db& db, const QString& bill) {
  // Added up here: the totals are texts, and a sum over text columns is not valid T-SQL.
  const QStringList totals = store::LineItems(db).totalsOfBill(bill);
  // No lines at all gives an empty text, but lines whose totals are all empty add up to "0";
  // callers can tell the two apart.
  if (totals.isEmpty()) return {};
  double sum = 0;
  for (const QString& t : totals)
    if (!t.isEmpty()) sum += decimalNumber(t);
  return decimalText(sum);
}

double decimalNumber(const QString& text) {
  bool ok = false;
  const double d = text.trimmed().toDouble(&ok);
  if (!ok || !std::isfinite(d)) throw std::invalid_argument("not a decimal number: " + text.toStdString());
  return d;
}

// The pattern sees the text before decimalNumber trims it, so " 2" is refused here although
// decimalNumber would take it.
double positiveDecimal(const QString& text) {
  static const QRegularExpression plain(QStringLiteral("^[0-9]+(\\.[0-9]+)?$"));
  if (!plain.match(text).hasMatch()) throw std::invalid_argument("not a plain decimal number: " + text.toStdString());
  const double d = decimalNumber(text);
  // "0" and "0.00" match the pattern and are stopped here.
  if (!(d > 0)) throw std::invalid_argument("not above zero: " + text.toStdString());
  return d;
}

QString decimalText(double value) {
  if (value == 0) return QStringLiteral("0");  // never "-0"
  // Fifteen digits hide binary rounding: 0.1 + 0.2 gives 0.3. From 1e15 upwards this form switches
  // to an exponent, which positiveDecimal would refuse.
  return QString::number(value, 'g', 15);
}

QDateTime nowValue(Db& db) { return db.dialect().dateTimeValue(db.clock().now()); }

// Length is counted in GBK bytes, where a Chinese character takes two: the four characters of
// "消费额：" are 8 bytes, so padding to 20 adds 12 spaces.
QString paddedLine(const QString& text, int bytes) {
  const qsizetype have = gbk::byteLength(text);
  return have >= bytes ? text : text + QString(bytes - have, QLatin1Char(' '));
}
