#pragma once
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <optional>

namespace store {

// SQL Server statements run through the ODBC API on the connection handle Qt's driver opened.
// Qt's driver binds every text as VARCHAR in the login's code page when the driver is FreeTDS and
// has no per-statement time-out; here texts bind as NVARCHAR, date-times as SQL_TYPE_TIMESTAMP,
// dates as SQL_TYPE_DATE, and every run carries a query time-out.
namespace odbc {

// What one run returned: the row count of its first counted result (-1: the server sent none) and
// the rows of its first result set, each column as text (null as "", date-times as
// "yyyy-MM-dd HH:mm:ss").
struct Outcome {
  qint64 count = -1;
  bool hasResultSet = false;
  QList<QStringList> rows;
};

// A run that failed: the server's or driver's text, its native error number and SQLSTATE.
struct Failure {
  QString text;
  int nativeError = 0;
  QString sqlState;
};

// True when the driver knows the connection is gone (FreeTDS closes it when the server ignores a
// cancel, or the network dropped it).
bool connectionDead(void* connection);

class Statement {
 public:
  // Allocates a statement on the connection handle (an SQLHDBC) and prepares sql on it.
  // Throws Failure.
  Statement(void* connection, const QString& sql);
  ~Statement();
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  // Binds params, runs the prepared statement and reads its results. timeoutSeconds 0: no bound.
  Outcome run(const QVariantList& params, int timeoutSeconds);

  // Sends sql as it is, unprepared and without parameters: one plain batch, as a SET must travel
  // to last for the session (a SET run inside a prepared or dynamic call reverts when it returns).
  static Outcome direct(void* connection, const QString& sql, int timeoutSeconds);

 private:
  Statement() = default;
  Outcome readResults(short rc);

  void* handle_ = nullptr;
};

}  // namespace odbc
}  // namespace store
