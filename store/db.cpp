#include "store/db.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>

#include <QFile>

#include <QAtomicInt>
#include <cstdlib>
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QRegularExpression>
#include <QSet>
#include <QSqlRecord>
#include <QFile>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>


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

// With PARLOUR_SQL_RECORD=FILE (tests only) every distinct statement the programs prepare is
// appended to FILE as one JSON line: its SQL Server form, its SQLite form and where it was run.
// Statements run by the tests themselves are left out. Whole lines go in one append, so the
// processes of a parallel test run may share the file.
class StatementRecorder {
 public:
  static StatementRecorder* instance() {
    static StatementRecorder* recorder = [] {
      const QString file = qEnvironmentVariable("PARLOUR_SQL_RECORD");
      return file.isEmpty() ? nullptr : new StatementRecorder(file);
    }();
    return recorder;
  }

  void record(const QString& server, const QString& sqlite, const Db::Site& site) {
    static const QRegularExpression testSource(QStringLiteral("(^|/)tests/"));
    const QString file = QString::fromUtf8(site.file_name());
    if (file.contains(testSource)) return;
    QMutexLocker lock(&mutex_);
    if (seen_.contains(server)) return;
    seen_.insert(server);
    const QJsonObject line{{QStringLiteral("server"), server},
                           {QStringLiteral("sqlite"), sqlite},
                           {QStringLiteral("site"), file + QLatin1Char(':') + QString::number(site.line)}};
    const QByteArray bytes = QJsonDocument(line).toJson(QJsonDocument::Compact) + '\n';
    if (fd_ < 0 || ::write(fd_, bytes.constData(), size_t(bytes.size())) != bytes.size())
      qWarning("statement recorder: cannot append to %s", qPrintable(path_));
  }

 private:
  explicit StatementRecorder(const QString& path)
      : path_(path), fd_(::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644)) {}

  QString path_;
  int fd_;
  QMutex mutex_;
  QSet<QString> seen_;
};

const QRegularExpression& rowDateTime() {
  static const QRegularExpression re(QStringLiteral("^(\\d{4}-\\d{2}-\\d{2}) (\\d{2}:\\d{2}:\\d{2}(\\.\\d{1,3})?)$"));
  return re;
}

const QRegularExpression& rowDate() {
  static const QRegularExpression re(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
  return re;
}

}  // namespace

QVariant serverParameter(const QVariant& v) {
  switch (v.typeId()) {
    case QMetaType::QDateTime:
      return v.isNull() ? v : QVariant(v.toDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")));
    case QMetaType::QDate:
      return v.isNull() ? v : QVariant(v.toDate().toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral("T00:00:00"));
    case QMetaType::QString: {
      const QString t = v.toString();
      const QRegularExpressionMatch m = rowDateTime().match(t);
      if (m.hasMatch()) return m.captured(1) + QLatin1Char('T') + m.captured(2);
      if (rowDate().match(t).hasMatch()) return t + QStringLiteral("T00:00:00");
      return v;
    }
    default:
      return v;
  }
}

QString textOf(const QVariant& v) {
  // Never a null QString: a value read back and bound again must go in as '' rather than NULL.
  if (v.isNull() || !v.isValid()) return kEmptyText;
  switch (v.typeId()) {
    case QMetaType::QDateTime:
      return dateTimeText(v.toDateTime());
    case QMetaType::QDate:
      return v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case QMetaType::Double: {
      const double d = v.toDouble();
      // Only a finite whole value in qint64's range may be cast (anything else is undefined).
      if (std::isfinite(d) && std::abs(d) < 9.2e18 && d == std::trunc(d)) return QString::number(qint64(d));
      return QString::number(d, 'g', 15);
    }
    default: {
      const QString s = v.toString();
      return s.isNull() ? kEmptyText : s;
    }
  }
}

std::unique_ptr<Db> Db::open(const QString& connectString, const Clock& clock, const QString& odbcDriver,
                             int loginWaitSeconds) {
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
    // An unreachable server fails the start-up within this many seconds instead of hanging it.
    else if (loginWaitSeconds == kLoginWaitSeconds)
      qdb.setConnectOptions(QStringLiteral("SQL_ATTR_LOGIN_TIMEOUT=%1").arg(loginWaitSeconds));
    // A connection for one short look-up also gives up on a server that stops answering.
    else
      qdb.setConnectOptions(QStringLiteral("SQL_ATTR_LOGIN_TIMEOUT=%1;SQL_ATTR_CONNECTION_TIMEOUT=%1").arg(loginWaitSeconds));
    db.reset(new Db(qdb, target.backend, clock));
  }
  QSqlDatabase& q = db->db_;
  if (target.backend == Backend::Sqlite) {
    const QFileInfo fi(target.databaseName);
    if (!fi.absoluteDir().exists())
      throw DbError(QStringLiteral("%1: folder %2 does not exist").arg(target.shown, fi.absolutePath()));
    if (!fi.exists())
      throw DbError(QStringLiteral("%1: the file does not exist (parlour-db init FILE creates a database)")
                        .arg(target.shown));
  }
  if (!q.open()) throw DbError(target.shown + QStringLiteral(": ") + errorText(q.lastError()));
  if (target.backend == Backend::Sqlite) {
    try {
      SqliteOnly own(*db);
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

void createSqliteFile(const QString& path) {
  const QByteArray name = QFile::encodeName(path);
  const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0640);
  if (fd >= 0) {
    ::fchmod(fd, 0640);  // whatever the umask let through
    ::close(fd);
    return;
  }
  if (errno == EEXIST) return;
  throw DbError(QStringLiteral("cannot create %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno))));
}

Db::Db(QSqlDatabase db, Backend backend, const Clock& clock)
    : db_(db), dialect_(backend, backend == Backend::Sqlite && StatementRecorder::instance()), clock_(clock) {}

Db::~Db() {
  const QString name = db_.connectionName();
  db_.close();
  db_ = QSqlDatabase();
  QSqlDatabase::removeDatabase(name);
}

namespace {
int abortAfterStatement();
}

QSqlQuery Db::run(const QString& sql, const QVariantList& params, const Site& site) {
  const QString native = Dialect::nativeForm(sql);
  if (sqliteOnly_ == 0)
    if (StatementRecorder* recorder = StatementRecorder::instance()) recorder->record(Dialect::serverForm(sql), native, site);
  QSqlQuery q(db_);
  q.setForwardOnly(true);
  if (!q.prepare(native)) throw DbError(errorText(q.lastError()) + QStringLiteral(" [") + native + QLatin1Char(']'));
  const bool server = backend() == Backend::SqlServer;
  for (const QVariant& p : params) q.addBindValue(server ? serverParameter(p) : p);
  if (!q.exec()) throw DbError(errorText(q.lastError()) + QStringLiteral(" [") + native + QLatin1Char(']'));
  if (transactionDepth_ > 0 && sqliteOnly_ == 0 && abortAfterStatement() > 0 &&
      ++statementsInTransaction_ == abortAfterStatement())
    std::abort();
  return q;
}

namespace {

// A batch of several statements on SQL Server answers with the row counts of the first ones
// before the rows of its query; a reading helper wants those rows.
QSqlQuery& toRows(QSqlQuery& q) {
  while (!q.isSelect() && q.nextResult()) {
  }
  return q;
}

// Fault injection for crash tests: with PARLOUR_ABORT_AFTER_STATEMENT=N the process aborts right
// after the N-th statement of a transaction has run, as a kill at that write would leave it.
int abortAfterStatement() {
  static const int n = qEnvironmentVariableIntValue("PARLOUR_ABORT_AFTER_STATEMENT");
  return n;
}

}  // namespace

QString Db::value(const QString& sql, const QVariantList& params, Site site) {
  QSqlQuery q = run(sql, params, site);
  toRows(q);
  return q.next() ? textOf(q.value(0)) : kEmptyText;
}

int Db::exec(const QString& sql, const QVariantList& params, Site site) {
  QSqlQuery q = run(sql, params, site);
  return q.numRowsAffected();
}

bool Db::exists(const QString& sql, const QVariantList& params, Site site) {
  QSqlQuery q = run(sql, params, site);
  toRows(q);
  return q.next();
}

QList<Row> Db::rows(const QString& sql, const QVariantList& params, Site site) {
  QSqlQuery q = run(sql, params, site);
  toRows(q);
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

int Db::rowCount(const QString& sql, const QVariantList& params, Site site) {
  QSqlQuery q = run(sql, params, site);
  toRows(q);
  int n = 0;
  while (q.next()) ++n;
  return n;
}

void Db::execProcedure(const QString& name, Site site) {
  const QString call = QStringLiteral("exec ") + name;
  if (backend() == Backend::SqlServer) {
    exec(call, {}, site);
    return;
  }
  if (StatementRecorder* recorder = StatementRecorder::instance(); recorder && sqliteOnly_ == 0)
    recorder->record(call, QString(), site);
  const QStringList statements = standIns_ ? standIns_(name) : QStringList();
  if (statements.isEmpty()) throw DbError(QStringLiteral("no procedure %1").arg(name));
  SqliteOnly standIn(*this);
  for (const QString& s : statements) exec(s);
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
  return transactionDepth_ > 0;
}

bool Db::endLeftoverTransaction() {
  if (unitOpen() || !inTransaction()) return false;
  qWarning("a transaction was left open; rolled back");
  rollBackRaw();
  return true;
}

void Db::rollBackRaw() {
  if (backend() == Backend::Sqlite) {
    SqliteOnly own(*this);
    exec(QStringLiteral("rollback"));
  } else if (!db_.rollback()) {
    throw DbError(QStringLiteral("cannot roll back: ") + errorText(db_.lastError()));
  }
}

// The outermost level takes SQLite's write lock at once ("begin immediate"), so a unit that reads
// before it writes waits for another writer instead of failing half-way.
Db::Transaction::Transaction(Db& db) : db_(db), level_(db.transactionDepth_) {
  const bool server = db_.backend() == Backend::SqlServer;
  if (level_ == 0) {
    db_.statementsInTransaction_ = 0;
    if (server) {
      if (!db_.db_.transaction())
        throw DbError(QStringLiteral("cannot begin a transaction: ") + errorText(db_.db_.lastError()));
    } else {
      SqliteOnly own(db_);
      db_.exec(QStringLiteral("begin immediate"));
    }
  } else if (server) {
    db_.exec(QStringLiteral("save transaction unit%1").arg(level_));
  } else {
    SqliteOnly own(db_);
    db_.exec(QStringLiteral("savepoint unit%1").arg(level_));
  }
  ++db_.transactionDepth_;
}

void Db::Transaction::commit() {
  if (!open_) throw DbError(QStringLiteral("transaction already ended"));
  const bool server = db_.backend() == Backend::SqlServer;
  if (level_ == 0) {
    if (server) {
      if (!db_.db_.commit()) throw DbError(QStringLiteral("cannot commit: ") + errorText(db_.db_.lastError()));
    } else {
      SqliteOnly own(db_);
      db_.exec(QStringLiteral("commit"));
    }
  } else if (!server) {
    SqliteOnly own(db_);
    db_.exec(QStringLiteral("release unit%1").arg(level_));
  }
  open_ = false;
  --db_.transactionDepth_;
}

Db::Transaction::~Transaction() {
  if (!open_) return;
  --db_.transactionDepth_;
  const bool server = db_.backend() == Backend::SqlServer;
  try {
    if (level_ == 0) {
      if (server) {
        db_.db_.rollback();
      } else {
        SqliteOnly own(db_);
        db_.exec(QStringLiteral("rollback"));
      }
    } else if (server) {
      db_.exec(QStringLiteral("rollback transaction unit%1").arg(level_));
    } else {
      SqliteOnly own(db_);
      db_.exec(QStringLiteral("rollback to unit%1").arg(level_));
      db_.exec(QStringLiteral("release unit%1").arg(level_));
    }
  } catch (const std::exception& e) {
    qWarning("rollback failed: %s", e.what());
  }
}
