#include "gateway/commands/command_support.h"

#include "store/gbk.h"
#include "store/tables/technicians.h"

#include <QRegularExpression>
#include <cmath>
#include <stdexcept>
#include "store/vocabulary/bills.h"
#include "store/vocabulary/line_items.h"
#include "store/vocabulary/technicians.h"

QString roomNameOf(Db& db, const QString& roomCode) {
  return db.value(QStringLiteral("select froomname from zy_room where fh = ?"), {roomCode});
}

QString openBillOf(Db& db, const QString& roomName) {
  return db.value(QStringLiteral("select fxfdid from zy_xfdroombed where froomname = ?"), {roomName});
}

bool billSettled(Db& db, const QString& bill) {
  return db.value(QStringLiteral("select fstate from zy_xfmain where fxfdid = ?"), {bill}) ==
         bill_state::kSettled;
}

QString employeeOfCard(Db& db, const QString& card, const QString& department) {
  return store::Technicians(db).idOfCard(card, department);
}

QString employeeName(Db& db, const QString& employeeId) { return store::Technicians(db).nameOf(employeeId); }

QString loginOfCard(Db& db, const QString& card) {
  return db.value(QStringLiteral("select fuser from zy_login where fgkh = ?"), {card});
}

void releaseTechnician(Db& db, const QString& technician) { store::Technicians(db).releaseUnlessServing(technician); }

namespace {

// `column` of the service item matching `key`, else of the goods; column and key are our own names.
QString serviceItemThenGoods(Db& db, const char* column, const char* key, const QString& value) {
  const QString sql = QStringLiteral("select %1 from %2 where %3 = ?").arg(QLatin1String(column), QStringLiteral("%1"),
                                                                           QLatin1String(key));
  const QString v = db.value(sql.arg(QStringLiteral("zy_sp")), {value});
  if (!v.isEmpty()) return v;
  return db.value(sql.arg(QStringLiteral("zy_spxf")), {value});
}

}  // namespace

QString itemIdByName(Db& db, const QString& name) { return serviceItemThenGoods(db, "fspid", "fspname", name); }
QString itemName(Db& db, const QString& itemId) { return serviceItemThenGoods(db, "fspname", "fspid", itemId); }
QString itemPrice(Db& db, const QString& itemId) { return serviceItemThenGoods(db, "fjg", "fspid", itemId); }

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

QString billTotalText(Db& db, const QString& bill) {
  // Added up here: the totals are texts, and a sum over text columns is not valid T-SQL.
  const QList<Row> totals = db.rows(QStringLiteral("select ftotal from zy_xfclient where fxfdid = ?"), {bill});
  if (totals.isEmpty()) return {};
  double sum = 0;
  for (const Row& r : totals)
    if (!r.value(0).isEmpty()) sum += decimalNumber(r.value(0));
  return decimalText(sum);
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
  if (!(d > 0)) throw std::invalid_argument("not above zero: " + text.toStdString());
  return d;
}

QString decimalText(double value) {
  if (value == 0) return QStringLiteral("0");  // never "-0"
  return QString::number(value, 'g', 15);
}

QDateTime nowValue(Db& db) { return db.dialect().dateTimeValue(db.clock().now()); }

QString paddedLine(const QString& text, int bytes) {
  const qsizetype have = gbk::byteLength(text);
  return have >= bytes ? text : text + QString(bytes - have, QLatin1Char(' '));
}
