#include "gateway/commands/command_support.h"

#include <stdexcept>
#include "store/vocabulary/bills.h"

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
