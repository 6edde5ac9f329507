/*
 * Chooses between the system clock and a shifted one from the option text and the database kind.
 * On either refusal clock stays null and error is set, so callers must check error before using
 * the clock.
 */
#include "store/clock_option.h"

#include "store/connection_string.h"

namespace store {

ClockChoice chooseClock(const QString& setAt, const QString& connectString, const QString& odbcDriver) {
  ClockChoice c;
  if (setAt.isEmpty()) {
    c.clock = std::make_unique<SystemClock>();
    return c;
  }
  const QDateTime at = QDateTime::fromString(setAt, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
  if (!at.isValid()) {
    c.error = QStringLiteral("--clock: \"%1\" is not a date and time as yyyy-MM-dd HH:mm:ss").arg(setAt);
    return c;
  }
  // Sqlite is the starting value, so a connection string that fails to parse still yields the set
  // clock.
  Backend backend = Backend::Sqlite;
  try {
    backend = parseConnectString(connectString, odbcDriver).backend;
  } catch (const std::exception&) {
    // An unusable connection string is reported by the connection itself.
  }
  if (backend == Backend::SqlServer) {
    c.error = QStringLiteral("--clock is refused on a SQL Server connection: the server keeps its own clock");
    return c;
  }
  c.clock = std::make_unique<OffsetClock>(at);
  c.notice = QStringLiteral("时钟已设定为 ") + dateTimeText(at);
  return c;
}

}  // namespace store
