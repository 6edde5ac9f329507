#pragma once
#include <QDateTime>
#include <QString>

namespace store {
class Db;
}  // namespace store

namespace gateway {

// How the terminal commands read and write numbers, times and padded text.

// A whole number written in plain decimal; throws when the text is anything else, so the
// dispatcher answers with the command's error reply.
qint64 wholeNumber(const QString& text);
// price × count as a whole-number text; throws on a non-number or an overflow.
QString wholeAmount(const QString& price, const QString& count);

// A whole number above zero in plain decimal (digits only: "2", "12"); throws on anything else.
qint64 positiveWholeNumber(const QString& text);

// A decimal number (such as "0.5" or "198"); throws when the text is anything else.
double decimalNumber(const QString& text);
// A number above zero in plain decimal form (digits, optionally a point and more digits: "2", "0.5");
// throws on anything else, signs, spaces and exponents included.
double positiveDecimal(const QString& text);
// General decimal form with at most 15 significant digits and no trailing zeros (396, 0.5).
QString decimalText(double value);

// Local time as the date-time value bound into a statement (language-independent on SQL Server).
QDateTime nowValue(store::Db& db);

// The text with half-width spaces appended until it is at least `bytes` GBK bytes long; never cut.
QString paddedLine(const QString& text, int bytes);

}  // namespace gateway
