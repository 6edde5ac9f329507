#pragma once
#include <QSqlDatabase>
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

  // All or nothing: begins in the constructor, commit() makes the work stand, and the destructor
  // rolls back whatever was not committed (an exception left the scope). Throws DbError when the
  // connection cannot begin or commit.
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

  QSqlDatabase db_;
  Dialect dialect_;
  const Clock& clock_;
};

class IniFile;
// Opens the connection named by connect.ini: `connectstring`, with `odbcdriver` (default FreeTDS)
// for SQL Server strings. Throws DbError with the reason.
std::unique_ptr<Db> openConfigured(const IniFile& ini, const Clock& clock);

// Text form of a value read from the database.
QString textOf(const QVariant& v);
