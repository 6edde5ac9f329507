#pragma once
#include <QDateTime>
#include <QString>

#include "store/connection_string.h"

// The few pieces of SQL that differ between SQL Server and SQLite. Statements are written
// once and take these pieces; nothing translates whole statements.
class Dialect {
 public:
  explicit Dialect(Backend b) : backend_(b) {}
  Backend backend() const { return backend_; }

  // Server's current time. On SQLite a function registered on the connection reads the program's clock.
  QString now() const { return QStringLiteral("getdate()"); }
  // Whole minute boundaries crossed from a to b (SQL Server's DATEDIFF(mi, a, b)).
  QString minutesBetween(const QString& a, const QString& b) const;
  // "select " + top(n) + "cols from ... order by ..." + limit(n)
  QString top(int n) const;
  QString limit(int n) const;
  QString truncateTable(const QString& table) const;
  QString concat(const QString& a, const QString& b) const;
  QString hourOf(const QString& dateTime) const;
  // a + seconds, as a date-time
  QString addSeconds(const QString& dateTime, const QString& seconds) const;
  // A date-time to bind as a parameter: SQL Server gets the ISO 8601 form that reads the same
  // whatever the server's language; SQLite the "yyyy-MM-dd HH:mm:ss" text its rows hold.
  QString dateTimeValue(const QDateTime& t) const;
  // a + minutes, as a date-time
  QString addMinutes(const QString& dateTime, const QString& minutes) const;

 private:
  Backend backend_;
};
