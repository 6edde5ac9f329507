#pragma once
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <memory>
#include <stdexcept>

#include "store/clock.h"
#include "store/dialect.h"

// Any failure of the database: opening, preparing or running a statement.
class DbError : public std::runtime_error {
 public:
  explicit DbError(const QString& what) : std::runtime_error(what.toStdString()) {}
  QString text() const { return QString::fromStdString(what()); }
};

using Row = QStringList;

// The program's one database connection with the query helpers every part uses.
// Values come back as text: null and "no row" are both the empty text; date-times as
// "yyyy-MM-dd HH:mm:ss". Outside values are always bound as '?' parameters.
class Db {
 public:
  // Opens the connection named by connectString. The clock must outlive the Db
  // (SQLite's getdate() reads it). Throws DbError with the reason.
  static std::unique_ptr<Db> open(const QString& connectString, const Clock& clock,
                                  const QString& odbcDriver = QStringLiteral("FreeTDS"));
  ~Db();
  Db(const Db&) = delete;
  Db& operator=(const Db&) = delete;

  const Dialect& dialect() const { return dialect_; }
  Backend backend() const { return dialect_.backend(); }
  const Clock& clock() const { return clock_; }

  // First column of the first row; "" for null or no row.
  QString value(const QString& sql, const QVariantList& params = {});
  // Runs a statement; returns the number of rows it touched.
  int exec(const QString& sql, const QVariantList& params = {});
  // True when the query returns at least one row.
  bool exists(const QString& sql, const QVariantList& params = {});
  // Every row, each column as text.
  QList<Row> rows(const QString& sql, const QVariantList& params = {});
  // Number of rows the query returns.
  int rowCount(const QString& sql, const QVariantList& params = {});
  // "exec NAME" on SQL Server; on SQLite the statements that stand in for the procedure.
  void execProcedure(const QString& name);

  QSqlDatabase& connection() { return db_; }

  // How long a statement waits for a lock another connection or program holds before it fails:
  // SQLite's busy time-out, SET LOCK_TIMEOUT on SQL Server.
  void setLockWait(int ms);
  // True while a transaction of this connection is open.
  bool inTransaction();
  // Rolls back a transaction someone left open (logged as a fault); true when there was one.
  // Timer ticks and datagrams call it so that every step starts on a clean slate.
  bool endLeftoverTransaction();

  // All or nothing: begins in the constructor, commit() makes the work stand, and the destructor
  // rolls back whatever was not committed (an exception left the scope). Throws DbError when the
  // connection cannot begin or commit. On SQLite it takes the write lock at once ("begin
  // immediate"): a transaction that reads first and writes later could otherwise fail at its first
  // write without waiting, and the lock wait is spent up front, before any work is done.
  class Transaction {
   public:
    explicit Transaction(Db& db);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    void commit();

   private:
    Db& db_;
    bool open_ = false;
  };

 private:
  Db(QSqlDatabase db, Backend backend, const Clock& clock);

  QSqlQuery run(const QString& sql, const QVariantList& params);
  void beginTransaction();
  void endTransaction(bool commit);

  QSqlDatabase db_;
  Dialect dialect_;
  const Clock& clock_;
  bool transactionOpen_ = false;
  int statementsInTransaction_ = 0;
};

class IniFile;
// Opens the connection named by connect.ini: `connectstring`, with `odbcdriver` (default FreeTDS)
// for SQL Server strings. Throws DbError with the reason.
std::unique_ptr<Db> openConfigured(const IniFile& ini, const Clock& clock);

// Text form of a value read from the database.
QString textOf(const QVariant& v);
