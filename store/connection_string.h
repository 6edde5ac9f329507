#pragma once
#include <QString>

namespace store {

enum class Backend { Sqlite, SqlServer };

// What a connectstring from connect.ini turns into on this platform.
struct ConnectionTarget {
  Backend backend = Backend::Sqlite;
  QString qtDriver;      // "QSQLITE" or "QODBC"
  QString databaseName;  // SQLite file, or the ODBC connection string
  QString shown;         // for messages: the target without any password
  bool freeTds = false;  // the ODBC driver is FreeTDS (it takes FreeTDS's own keys)
};

// "Provider=SQLite;Data Source=FILE"; an OLE DB string for SQL Server (Provider=SQLOLEDB...),
// translated to ODBC through odbcDriver; an ODBC string ("Driver=...") as it is.
// Throws std::runtime_error naming what is wrong.
ConnectionTarget parseConnectString(const QString& connectString,
                                    const QString& odbcDriver = QStringLiteral("FreeTDS"));

}  // namespace store
