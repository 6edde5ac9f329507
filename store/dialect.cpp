#include "store/dialect.h"

static bool isServer(Backend b) { return b == Backend::SqlServer; }

QString Dialect::minutesBetween(const QString& a, const QString& b) const {
  return isServer(backend_) ? QStringLiteral("DATEDIFF(mi, %1, %2)").arg(a, b)
                            : QStringLiteral("datediff_mi(%1, %2)").arg(a, b);
}

QString Dialect::top(int n) const { return isServer(backend_) ? QStringLiteral("top %1 ").arg(n) : QString(); }

QString Dialect::limit(int n) const { return isServer(backend_) ? QString() : QStringLiteral(" limit %1").arg(n); }

QString Dialect::truncateTable(const QString& table) const {
  return isServer(backend_) ? QStringLiteral("truncate table ") + table : QStringLiteral("delete from ") + table;
}

QString Dialect::concat(const QString& a, const QString& b) const {
  return isServer(backend_) ? QStringLiteral("%1 + %2").arg(a, b) : QStringLiteral("%1 || %2").arg(a, b);
}

QString Dialect::hourOf(const QString& dateTime) const {
  return isServer(backend_) ? QStringLiteral("datepart(hh, %1)").arg(dateTime)
                            : QStringLiteral("cast(strftime('%H', %1) as integer)").arg(dateTime);
}

QString Dialect::addSeconds(const QString& dateTime, const QString& seconds) const {
  return isServer(backend_) ? QStringLiteral("dateadd(ss, %1, %2)").arg(seconds, dateTime)
                            : QStringLiteral("datetime(%1, (%2) || ' seconds')").arg(dateTime, seconds);  // "-120 seconds" too
}

QString Dialect::addMinutes(const QString& dateTime, const QString& minutes) const {
  return isServer(backend_) ? QStringLiteral("dateadd(mi, %1, %2)").arg(minutes, dateTime)
                            : QStringLiteral("datetime(%1, (%2) || ' minutes')").arg(dateTime, minutes);
}

QString Dialect::dateTimeValue(const QDateTime& t) const {
  return t.toString(isServer(backend_) ? QStringLiteral("yyyy-MM-ddTHH:mm:ss") : QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}
