#pragma once
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <exception>
#include <functional>
#include <memory>
#include <stdexcept>

#include "store/clock.h"
#include "store/dialect.h"

namespace store {

// Any failure of the database: opening, preparing or running a statement.
class DbError : public std::runtime_error {
 public:
  enum class Cause {
    Other,
    LockedOut,       // a lock held elsewhere past the lock wait (SQLite busy, SQL Server 1222)
    DeadlockVictim,  // SQL Server chose this connection's work to undo (1205)
    ServerTooSlow,   // no answer within the statement's time-out
  };
  explicit DbError(const QString& what, bool busy = false) : DbError(what, busy ? Cause::LockedOut : Cause::Other) {}
  DbError(const QString& what, Cause cause) : std::runtime_error(what.toStdString()), cause_(cause) {}
  QString text() const { return QString::fromStdString(what()); }
  Cause cause() const { return cause_; }
  // The statement lost to another connection or to the wait bound: it failed in the middle of its
  // unit, which rolls back whole; run afresh later it may well succeed.
  bool busy() const { return cause_ != Cause::Other; }
  bool deadlockVictim() const { return cause_ == Cause::DeadlockVictim; }

 private:
  Cause cause_ = Cause::Other;
};

// True when the exception is a DbError that busy() calls a lost wait (see there).
bool lostToWait(const std::exception_ptr& e);
// True when the exception is a DbError of a deadlock victim.
bool deadlockVictim(const std::exception_ptr& e);

// Runs a unit of work (it begins and commits its own transaction) once more when SQL Server chose it
// as a deadlock victim: the server undid all of it, and a second run usually gets through. Any other
// error, or a second deadlock, goes to the caller.
template <class Unit>
decltype(auto) onceMoreIfDeadlockVictim(Unit&& unit) {
  try {
    return unit();
  } catch (const DbError& e) {
    if (!e.deadlockVictim()) throw;
    qWarning("deadlock victim, run once more: %s", e.what());
  }
  return unit();
}

using Row = QStringList;

// The first column of every row, in order.
inline QStringList firstColumn(const QList<Row>& rows) {
  QStringList out;
  out.reserve(rows.size());
  for (const Row& r : rows) out << r.value(0);
  return out;
}

// The value of a column written empty. A null QString binds as NULL, and the front desk and its
// reports compare with '' (a NULL row drops out of "fygid = ''" and of concatenations).
inline const QString kEmptyText = QStringLiteral("");

// The program's one database connection with the query helpers every part uses.
// Values come back as text: null and "no row" are both the empty text; date-times as
// "yyyy-MM-dd HH:mm:ss". Outside values are always bound as '?' parameters; a date-time is bound
// as a QDateTime (never as text), and the dialect gives it the form of the backend.
class Db {
 public:
  // Where a statement is run from; the test recorder names it and leaves out the tests' own statements.
  // (Our own, not std::source_location: clang 14 with this libstdc++ cannot build that one.)
  struct Site {
    const char* file;
    unsigned line;
    static constexpr Site current(const char* file = __builtin_FILE(), unsigned line = __builtin_LINE()) {
      return Site{file, line};
    }
    const char* file_name() const { return file; }
  };

  // Opens the connection named by connectString. The clock must outlive the Db
  // (SQLite's getdate() reads it). A SQLite file must exist: a mistyped Data Source fails instead
  // of leaving an empty database behind (createSqliteFile makes one). Throws DbError with the reason.
  // loginWaitSeconds bounds the wait for an unreachable server (SQL Server: login and each
  // request on the connection).
  static constexpr int kLoginWaitSeconds = 15;
  // SQL Server: the session settings every connection sends as a plain batch at open
  // (set nocount off, set ansi_warnings on, set lock_timeout) use this lock wait until
  // setLockWait changes it; every statement gets an answer within the statement wait (a held
  // answer is cancelled; a server that ignores the cancel too loses the connection after a second
  // wait), begin, commit and rollback included.
  static constexpr int kDefaultLockWaitMs = 1500;
  static constexpr int kDefaultStatementWaitSeconds = 2;
  static std::unique_ptr<Db> open(const QString& connectString, const Clock& clock,
                                  const QString& odbcDriver = QStringLiteral("FreeTDS"),
                                  int loginWaitSeconds = kLoginWaitSeconds);
  ~Db();
  Db(const Db&) = delete;
  Db& operator=(const Db&) = delete;

  const Dialect& dialect() const { return dialect_; }
  Backend backend() const { return dialect_.backend(); }
  // connect.ini's `odbcdriver` this connection was opened with: every other connection the
  // program opens (the head office's) names the same driver.
  const QString& odbcDriver() const { return odbcDriver_; }
  // The database's time: what getdate() gives, read as the program's clock plus the difference
  // measured once, at the first call (on SQL Server; SQLite's getdate() is the program's clock).
  // Every time the programs write or compare in the database comes from here, so a program whose
  // machine runs ahead of the server still agrees with rows the database dates itself (and with
  // the front desk's).
  const Clock& clock() const;
  // How far the database's clock is ahead of the program's, in seconds (negative: behind).
  qint64 clockOffsetSeconds() const {
    clock();
    return databaseClock_.seconds();
  }

  // First column of the first row; "" for null or no row (never a null QString, which would bind as NULL).
  QString value(const QString& sql, const QVariantList& params = {}, Site site = Site::current());
  // Runs a statement; returns the number of rows it touched.
  int exec(const QString& sql, const QVariantList& params = {}, Site site = Site::current());
  // True when the query returns at least one row.
  bool exists(const QString& sql, const QVariantList& params = {}, Site site = Site::current());
  // Every row, each column as text.
  QList<Row> rows(const QString& sql, const QVariantList& params = {}, Site site = Site::current());
  // Number of rows the query returns.
  int rowCount(const QString& sql, const QVariantList& params = {}, Site site = Site::current());
  // "exec NAME" on SQL Server; on SQLite the statements that stand in for the procedure, from
  // the stand-ins set on the connection (the schema sets them). Throws DbError when none is known.
  void execProcedure(const QString& name, Site site = Site::current());
  using ProcedureStandIns = std::function<QStringList(const QString& name)>;
  void setProcedureStandIns(ProcedureStandIns standIns) { standIns_ = std::move(standIns); }

  // Statements run while one exists are SQLite's own (schema set-up, pragmas): never sent to
  // SQL Server, so never recorded as if they were.
  class SqliteOnly {
   public:
    explicit SqliteOnly(Db& db) : db_(db) { ++db_.sqliteOnly_; }
    ~SqliteOnly() { --db_.sqliteOnly_; }
    SqliteOnly(const SqliteOnly&) = delete;
    SqliteOnly& operator=(const SqliteOnly&) = delete;

   private:
    Db& db_;
  };

  // SQL Server: sends one batch of a script of our own (no outside value in it) as it is written,
  // a plain batch (a "create procedure" must begin its batch; prepared, it would not run), and
  // reads all its results. Throws DbError with the server's reason; DbError on SQLite too.
  void runScriptBatch(const QString& sql);

  QSqlDatabase& connection() { return db_; }

  // Statements this connection has sent as SQL Server would receive them (one request each,
  // the unit's begin, commit and rollback included; SQLite's own pragmas and schema work left out).
  quint64 serverStatements() const { return serverStatements_; }

  // How long a statement waits for a lock another connection or program holds before it fails:
  // SQLite's busy time-out, SET LOCK_TIMEOUT on SQL Server.
  void setLockWait(int ms);
  // SQL Server: how long a statement may wait for the server's answer before it is cancelled and
  // fails (ServerTooSlow). SQLite has no such wait (its lock wait bounds it).
  void setStatementWait(int seconds) { statementWaitSeconds_ = seconds; }
  int statementWait() const { return statementWaitSeconds_; }
  // True while a transaction of this connection is open.
  bool inTransaction();
  // True while a Transaction of this connection is alive: a unit of work is still running (also
  // when a nested event loop inside it runs something else).
  bool unitOpen() const { return transactionDepth_ > 0; }
  // Rolls back a transaction someone left open (logged as a fault); true when there was one.
  // Timer ticks and datagrams call it so that every step starts on a clean slate. A unit that is
  // still running is not left open: it is never touched here.
  bool endLeftoverTransaction();

  // One unit of work: begun by the constructor, kept by commit(), rolled back when it ends
  // without one (an exception left the scope). Opened inside another, it is a savepoint of the
  // outer one, so a step that is all-or-nothing on its own stays so inside a larger unit.
  // Throws DbError when the connection cannot begin or commit, or on a second commit().
  class Transaction {
   public:
    explicit Transaction(Db& db);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    void commit();

   private:
    Db& db_;
    int level_;
    bool open_ = true;
  };

 private:
  friend class Transaction;
  struct Prepared;
  struct PreparedStatements;
  class Lease;
  Db(QSqlDatabase db, Backend backend, const Clock& clock);
  // Runs the statement on a query prepared once per connection (the lease gives it back finished).
  QSqlQuery& run(const QString& sql, const QVariantList& params, const Site& site, Lease& lease);
  // The same on SQL Server, through the ODBC API: the whole answer, read.
  struct ServerAnswer;
  ServerAnswer runServer(const QString& sql, const QVariantList& params, const Site& site);
  // Counts and records a statement about to be sent.
  void noteStatement(const QString& sql, const QVariantList& params, const Site& site);
  // Sends a session setting as a plain batch (never prepared: it would revert when the call returns).
  void sendSessionBatch(const QString& sql);
  // The session settings every SQL Server connection starts with.
  void sendSessionSettings();
  // Outside any unit: a SQL Server connection the driver gave up is opened again (with the
  // session settings and the lock wait); its prepared statements went with it.
  void reviveServerConnection();
  void* odbcConnection();

  void rollBackRaw();
  // Sets the database clock from the server's getdate().
  void measureClockOffset();

  QSqlDatabase db_;
  Dialect dialect_;
  const Clock& clock_;
  QString odbcDriver_;
  int statementWaitSeconds_ = kDefaultStatementWaitSeconds;
  int lockWaitMs_ = kDefaultLockWaitMs;
  ShiftedClock databaseClock_;
  bool clockMeasured_ = false;
  int sqliteOnly_ = 0;
  int transactionDepth_ = 0;
  int statementsInTransaction_ = 0;
  quint64 serverStatements_ = 0;
  ProcedureStandIns standIns_;
  // Statements prepared on this connection, by their text; dropped when the connection closes.
  std::unique_ptr<PreparedStatements> prepared_;
};

// Makes an empty SQLite file at path, readable and writable by its owner and read by its group
// only (0640: it holds member card passwords); an existing file is left as it is. Throws DbError.
void createSqliteFile(const QString& path);

// Text form of a value read from the database.
QString textOf(const QVariant& v);

// A parameter as it is bound for SQL Server (Dialect::parameter): date-times (QDateTime, QDate) as
// ISO 8601 "yyyy-MM-ddTHH:mm:ss"; texts, however much they look like dates, as they are.
QVariant serverParameter(const QVariant& v);

}  // namespace store
