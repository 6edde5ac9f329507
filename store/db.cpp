#include "store/db.h"

#include <sqlite3.h>

#include <QAtomicInt>
#include <cstdlib>
#include <QDir>
#include <QSqlRecord>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>

#include "store/config.h"
#include "store/schema.h"

namespace {

QAtomicInt connectionCounter;

QString errorText(const QSqlError& e) {
  QString t = e.text().trimmed();
  return t.isEmpty() ? QStringLiteral("unknown database error") : t;
}

// getdate(): the program's clock as "yyyy-MM-dd HH:mm:ss".
void sqliteGetdate(sqlite3_context* ctx, int, sqlite3_value**) {
  const auto* clock = static_cast<const Clock*>(sqlite3_user_data(ctx));
  const QByteArray t = dateTimeText(clock->now()).toUtf8();
  sqlite3_result_text(ctx, t.constData(), int(t.size()), SQLITE_TRANSIENT);
}

QDateTime argDateTime(sqlite3_value* v) {
  if (sqlite3_value_type(v) == SQLITE_NULL) return {};
  const auto* s = reinterpret_cast<const char*>(sqlite3_value_text(v));
  return parseDateTimeText(QString::fromUtf8(s ? s : ""));
}

// datediff_mi(a, b): minute boundaries crossed from a to b, as SQL Server counts them.
void sqliteDatediffMi(sqlite3_context* ctx, int, sqlite3_value** argv) {
  const QDateTime a = argDateTime(argv[0]);
  const QDateTime b = argDateTime(argv[1]);
  if (!a.isValid() || !b.isValid()) {
    sqlite3_result_null(ctx);
    return;
  }
  auto minuteOf = [](const QDateTime& t) {
    const qint64 s = t.toSecsSinceEpoch() + t.offsetFromUtc();
    return s >= 0 ? s / 60 : (s - 59) / 60;
  };
  sqlite3_result_int64(ctx, minuteOf(b) - minuteOf(a));
}

void registerSqliteFunctions(QSqlDatabase& db, const Clock& clock) {
  const QVariant h = db.driver()->handle();
  sqlite3* handle = h.isValid() ? *static_cast<sqlite3* const*>(h.data()) : nullptr;
  if (!handle) throw DbError(QStringLiteral("SQLite handle not available"));
  auto* user = const_cast<Clock*>(&clock);
  if (sqlite3_create_function_v2(handle, "getdate", 0, SQLITE_UTF8, user, sqliteGetdate, nullptr, nullptr, nullptr) !=
          SQLITE_OK ||
      sqlite3_create_function_v2(handle, "datediff_mi", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                                 sqliteDatediffMi, nullptr, nullptr, nullptr) != SQLITE_OK)
    throw DbError(QStringLiteral("cannot register SQLite functions: ") + QString::fromUtf8(sqlite3_errmsg(handle)));
}

}  // namespace

QString textOf(const QVariant& v) {
  if (v.isNull() || !v.isValid()) return {};
  switch (v.typeId()) {
    case QMetaType::QDateTime:
      return dateTimeText(v.toDateTime());
    case QMetaType::QDate:
      return v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case QMetaType::Double: {
      const double d = v.toDouble();
      if (d == double(qint64(d))) return QString::number(qint64(d));
      return QString::number(d, 'g', 15);
    }
    default:
      return v.toString();
  }
}

std::unique_ptr<Db> Db::open(const QString& connectString, const Clock& clock, const QString& odbcDriver) {
  ConnectionTarget target;
  try {
    target = parseConnectString(connectString, odbcDriver);
  } catch (const std::exception& e) {
    throw DbError(QString::fromUtf8(e.what()));
  }
  const QString name = QStringLiteral("parlour-%1").arg(connectionCounter.fetchAndAddOrdered(1));
  if (!QSqlDatabase::isDriverAvailable(target.qtDriver))
    throw DbError(QStringLiteral("database driver %1 is not installed").arg(target.qtDriver));
  std::unique_ptr<Db> db;
  {
    QSqlDatabase qdb = QSqlDatabase::addDatabase(target.qtDriver, name);
    qdb.setDatabaseName(target.databaseName);
    if (target.backend == Backend::Sqlite) qdb.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=10000"));
    db.reset(new Db(qdb, target.backend, clock));
  }
  QSqlDatabase& q = db->db_;
  if (target.backend == Backend::Sqlite) {
    const QFileInfo fi(target.databaseName);
    if (!fi.absoluteDir().exists())
      throw DbError(QStringLiteral("%1: folder %2 does not exist").arg(target.shown, fi.absolutePath()));
  }
  if (!q.open()) throw DbError(target.shown + QStringLiteral(": ") + errorText(q.lastError()));
  if (target.backend == Backend::Sqlite) {
    try {
      db->value(QStringLiteral("select count(*) from sqlite_master"));  // fails on a file that is not a database
      db->value(QStringLiteral("pragma journal_mode=wal"));
      // WAL with NORMAL survives a crash of either program; only an OS crash may lose the last commits.
      db->exec(QStringLiteral("pragma synchronous=normal"));
    } catch (const DbError& e) {
      throw DbError(target.shown + QStringLiteral(": ") + e.text());
    }
    registerSqliteFunctions(q, clock);
  }
  return db;
}

Db::Db(QSqlDatabase db, Backend backend, const Clock& clock) : db_(db), dialect_(backend), clock_(clock) {}

Db::~Db() {
  const QString name = db_.connectionName();
  db_.close();
  db_ = QSqlDatabase();
  QSqlDatabase::removeDatabase(name);
}

namespace {

// Fault injection for crash tests: with PARLOUR_ABORT_AFTER_STATEMENT=N the process aborts right
// after the N-th statement of a transaction has run, as a kill at that write would leave it.
int abortAfterStatement() {
  static const int n = qEnvironmentVariableIntValue("PARLOUR_ABORT_AFTER_STATEMENT");
  return n;
}

}  // namespace

QSqlQuery Db::run(const QString& sql, const QVariantList& params) {
  QSqlQuery q(db_);
  q.setForwardOnly(true);
  if (!q.prepare(sql)) throw DbError(errorText(q.lastError()) + QStringLiteral(" [") + sql + QLatin1Char(']'));
  for (const QVariant& p : params) q.addBindValue(p);
  if (!q.exec()) throw DbError(errorText(q.lastError()) + QStringLiteral(" [") + sql + QLatin1Char(']'));
  if (transactionOpen_ && ++statementsInTransaction_ == abortAfterStatement() && abortAfterStatement() > 0) std::abort();
  return q;
}

QString Db::value(const QString& sql, const QVariantList& params) {
  QSqlQuery q = run(sql, params);
  return q.next() ? textOf(q.value(0)) : QString();
}

int Db::exec(const QString& sql, const QVariantList& params) {
  QSqlQuery q = run(sql, params);
  return q.numRowsAffected();
}

bool Db::exists(const QString& sql, const QVariantList& params) {
  QSqlQuery q = run(sql, params);
  return q.next();
}

QList<Row> Db::rows(const QString& sql, const QVariantList& params) {
  QSqlQuery q = run(sql, params);
  QList<Row> out;
  while (q.next()) {
    Row r;
    const int n = q.record().count();
    r.reserve(n);
    for (int i = 0; i < n; ++i) r.append(textOf(q.value(i)));
    out.append(std::move(r));
  }
  return out;
}

int Db::rowCount(const QString& sql, const QVariantList& params) {
  QSqlQuery q = run(sql, params);
  int n = 0;
  while (q.next()) ++n;
  return n;
}

void Db::execProcedure(const QString& name) {
  if (backend() == Backend::SqlServer) {
    exec(QStringLiteral("exec ") + name);
    return;
  }
  const QStringList statements = schema::sqliteProcedure(name);
  if (statements.isEmpty()) throw DbError(QStringLiteral("no procedure %1").arg(name));
  for (const QString& s : statements) exec(s);
}

std::unique_ptr<Db> openConfigured(const IniFile& ini, const Clock& clock) {
  return Db::open(ini.read(QStringLiteral("connectstring")), clock,
                  ini.read(QStringLiteral("odbcdriver"), QStringLiteral("FreeTDS")));
}

namespace {

sqlite3* sqliteHandle(QSqlDatabase& db) {
  const QVariant h = db.driver()->handle();
  return h.isValid() ? *static_cast<sqlite3* const*>(h.data()) : nullptr;
}

}  // namespace

void Db::setLockWait(int ms) {
  if (backend() == Backend::Sqlite) {
    sqlite3* handle = sqliteHandle(db_);
    if (!handle || sqlite3_busy_timeout(handle, ms) != SQLITE_OK) throw DbError(QStringLiteral("cannot set the busy time-out"));
    return;
  }
  exec(QStringLiteral("set lock_timeout %1").arg(ms));  // a number of our own, not an outside value
}

bool Db::inTransaction() {
  if (backend() == Backend::Sqlite) {
    sqlite3* handle = sqliteHandle(db_);
    if (handle) return sqlite3_get_autocommit(handle) == 0;  // also sees a "begin" run as a plain statement
  }
  return transactionOpen_;
}

bool Db::endLeftoverTransaction() {
  if (!inTransaction()) return false;
  qWarning("a transaction was left open; rolled back");
  endTransaction(false);
  return true;
}

void Db::beginTransaction() {
  if (backend() == Backend::Sqlite) {
    QSqlQuery q(db_);
    if (!q.exec(QStringLiteral("begin immediate")))
      throw DbError(QStringLiteral("cannot begin a transaction: ") + errorText(q.lastError()));
  } else if (!db_.transaction()) {
    throw DbError(QStringLiteral("cannot begin a transaction: ") + errorText(db_.lastError()));
  }
  transactionOpen_ = true;
  statementsInTransaction_ = 0;
}

void Db::endTransaction(bool commit) {
  QString failure;
  if (backend() == Backend::Sqlite) {
    QSqlQuery q(db_);
    if (!q.exec(commit ? QStringLiteral("commit") : QStringLiteral("rollback"))) failure = errorText(q.lastError());
    // A failed commit can leave SQLite's transaction open; it is rolled back so that nothing of it stays.
    if (!failure.isEmpty() && commit) {
      QSqlQuery r(db_);
      r.exec(QStringLiteral("rollback"));
    }
  } else if (!(commit ? db_.commit() : db_.rollback())) {
    failure = errorText(db_.lastError());
  }
  transactionOpen_ = false;
  if (!failure.isEmpty())
    throw DbError((commit ? QStringLiteral("cannot commit: ") : QStringLiteral("cannot roll back: ")) + failure);
}

Db::Transaction::Transaction(Db& db) : db_(db) {
  db_.beginTransaction();
  open_ = true;
}

Db::Transaction::~Transaction() {
  if (!open_) return;
  try {
    db_.endTransaction(false);
  } catch (const DbError& e) {
    qWarning("transaction rollback failed: %s", qPrintable(e.text()));
  }
}

void Db::Transaction::commit() {
  if (!open_) throw DbError(QStringLiteral("transaction already ended"));
  open_ = false;
  db_.endTransaction(true);
}
