/*
 * Checks and converts number texts for the command handlers, and formats values back into text.
 * The strict parsers test the spelling against a pattern, then leave the conversion to their
 * lenient counterparts. A bad number throws, and runCommand turns that into the command's error
 * reply.
 */
#include "gateway/commands/value_rules.h"

#include <QRegularExpression>
#include <cmath>
#include <stdexcept>

#include "store/db.h"
#include "store/gbk.h"

namespace gateway {

// A leading sign is accepted, so callers must handle negative results themselves.
qint64 wholeNumber(const QString& text) {
  bool ok = false;
  const qint64 n = text.toLongLong(&ok);
  if (!ok) throw std::invalid_argument("not a whole number: " + text.toStdString());
  return n;
}

QString wholeAmount(const QString& price, const QString& count) {
  qint64 amount = 0;
  if (__builtin_mul_overflow(wholeNumber(price), wholeNumber(count), &amount))
    throw std::overflow_error("amount out of range");
  return QString::number(amount);
}

qint64 positiveWholeNumber(const QString& text) {
  static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
  if (!digits.match(text).hasMatch()) throw std::invalid_argument("not a plain whole number: " + text.toStdString());
  // Digits alone can still exceed qint64; wholeNumber throws then.
  const qint64 n = wholeNumber(text);
  if (n <= 0) throw std::invalid_argument("not above zero: " + text.toStdString());
  return n;
}

double decimalNumber(const QString& text) {
  bool ok = false;
  const double d = text.trimmed().toDouble(&ok);
  if (!ok || !std::isfinite(d)) throw std::invalid_argument("not a decimal number: " + text.toStdString());
  return d;
}

double positiveDecimal(const QString& text) {
  static const QRegularExpression plain(QStringLiteral("^[0-9]+(\\.[0-9]+)?$"));
  if (!plain.match(text).hasMatch()) throw std::invalid_argument("not a plain decimal number: " + text.toStdString());
  const double d = decimalNumber(text);
  // "0.00" fits the pattern and is stopped here.
  if (!(d > 0)) throw std::invalid_argument("not above zero: " + text.toStdString());
  return d;
}

QString decimalText(double value) {
  if (value == 0) return QStringLiteral("0");  // never "-0"
  // Fifteen digits hide binary rounding: 0.1 + 0.2 gives "0.3". From 1e15 up the text turns
  // exponential.
  return QString::number(value, 'g', 15);
}

QDateTime nowValue(store::Db& db) { return db.dialect().dateTimeValue(db.clock().now()); }

QString paddedLine(const QString& text, int bytes) {
  const qsizetype have = store::gbk::byteLength(text);
  // "技师" takes 4 GBK bytes, so a width of 6 adds two spaces.
  return have >= bytes ? text : text + QString(bytes - have, QLatin1Char(' '));
}

}  // namespace gateway
