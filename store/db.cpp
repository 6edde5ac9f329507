#include "store/db.h"

#include "store/odbc_statement.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <optional>

#include <QFile>

#include <QAtomicInt>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <cstdlib>

namespace store {

QVariant serverParameter(const QVariant& v) { return Dialect(Backend::SqlServer).parameter(v); }

bool lostToWait(const std::exception_ptr& e) {
  try {
    if (e) std::rethrow_exception(e);
  } catch (const DbError& error) {
    return error.busy();
  } catch (...) {
  }
  return false;
}

bool deadlockVictim(const std::exception_ptr& e) {
  try {
    if (e) std::rethrow_exception(e);
  } catch (const DbError& error) {
    return error.deadlockVictim();
  } catch (...) {
  }
  return false;
}

namespace {

QAtomicInt connectionCounter;

QString errorText(const QSqlError& e) {
  QString t = e.text().trimmed();
  return t.isEmpty() ? QStringLiteral("unknown database error") : t;
}

// A lock held elsewhere past the lock wait: SQLITE_BUSY / SQLITE_LOCKED, SQL Server's 1222.
bool lockedOut(const QSqlError& e) {
  const QString code = e.nativeErrorCode();
  return code == QLatin1String("5") || code == QLatin1String("6") || code == QLatin1String("1222") ||
         e.text().contains(QLatin1String("database is locked")) ||
         e.text().contains(QLatin1String("Lock request time out"));
}

// What SQLite's getdate() reads: the program's clock, moved by PARLOUR_TEST_GETDATE_SHIFT seconds
// (tests only: the suite is run with the database's clock ahead of and behind the program's).
struct GetdateSource {
  const Clock* clock;
  qint64 shiftSeconds;
};

qint64 testGetdateShift() {
  bool ok = false;
  const qint64 s = qEnvironmentVariable("PARLOUR_TEST_GETDATE_SHIFT").toLongLong(&ok);
  return ok ? s : 0;
}

// getdate(): the program's clock as "yyyy-MM-dd HH:mm:ss".
void sqliteGetdate(sqlite3_context* ctx, int, sqlite3_value**) {
  const auto* source = static_cast<const GetdateSource*>(sqlite3_user_data(ctx));
  const QByteArray t = dateTimeText(source->clock->now().addSecs(source->shiftSeconds)).toLatin1();
  sqlite3_result_text(ctx, t.constData(), int(t.size()), SQLITE_TRANSIENT);
}

// The minute of the wall clock a date-time text falls in (counted from the Julian day 0), or false
// when it is null or no date-time. The row forms are read by hand: this runs once a row.
bool wallMinute(sqlite3_value* v, qint64* minute) {
  if (sqlite3_value_type(v) == SQLITE_NULL) return false;
  const auto* s = reinterpret_cast<const char*>(sqlite3_value_text(v));
  if (!s) return false;
  const int n = sqlite3_value_bytes(v);
  QDate date;
  int seconds = 0;
  char16_t wide[32];  // the row forms are ASCII and short: read without a QString
  const int w = n < 32 ? n : 0;
  for (int i = 0; i < w; ++i) wide[i] = char16_t(static_cast<unsigned char>(s[i]));
  if (!parseRowDateTime(QStringView(wide, w), &date, &seconds)) {
    const QDateTime t = parseDateTimeText(QString::fromUtf8(s, n));
    if (!t.isValid()) return false;
    date = t.date();
    seconds = t.time().msecsSinceStartOfDay() / 1000;
  }
  *minute = date.toJulianDay() * 1440 + seconds / 60;
  return true;
}

// datediff_mi(a, b): minute boundaries crossed from a to b, as SQL Server counts them.
void sqliteDatediffMi(sqlite3_context* ctx, int, sqlite3_value** argv) {
  qint64 a = 0, b = 0;
  if (!wallMinute(argv[0], &a) || !wallMinute(argv[1], &b)) {
    sqlite3_result_null(ctx);
    return;
  }
  sqlite3_result_int64(ctx, b - a);
}

void registerSqliteFunctions(QSqlDatabase& db, const Clock& clock) {
  const QVariant h = db.driver()->handle();
  sqlite3* handle = h.isValid() ? *static_cast<sqlite3* const*>(h.data()) : nullptr;
  if (!handle) throw DbError(QStringLiteral("SQLite handle not available"));
  auto* user = new GetdateSource{&clock, testGetdateShift()};
  // getdate() is one value for the whole of a statement, as on SQL Server (SQLite then works it
  // out once a run, not once a row); each run of the statement reads the clock again.
  if (sqlite3_create_function_v2(handle, "getdate", 0, SQLITE_UTF8 | SQLITE_DETERMINISTIC, user, sqliteGetdate, nullptr,
                                 nullptr, [](void* p) { delete static_cast<GetdateSource*>(p); }) != SQLITE_OK ||
      sqlite3_create_function_v2(handle, "datediff_mi", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                                 sqliteDatediffMi, nullptr, nullptr, nullptr) != SQLITE_OK)
    throw DbError(QStringLiteral("cannot register SQLite functions: ") + QString::fromUtf8(sqlite3_errmsg(handle)));
}

// With PARLOUR_SQL_RECORD=FILE (tests only) every distinct statement the programs prepare is
// appended to FILE as one JSON line: its SQL Server form, its SQLite form, where it was run and the
// values of its first run as SQL Server receives them. A statement is written again, once, the
// first time it binds a text in the row date-time form: a date-time travelling as text, which
// SQL Server would read by the login's date format. Statements run by the tests themselves are
// left out. Whole lines go in one append, so the processes of a parallel test run may share the file.
class StatementRecorder {
 public:
  static StatementRecorder* instance() {
    static StatementRecorder* recorder = [] {
      const QString file = qEnvironmentVariable("PARLOUR_SQL_RECORD");
      return file.isEmpty() ? nullptr : new StatementRecorder(file);
    }();
    return recorder;
  }

  void record(const QString& server, const QString& sqlite, const Db::Site& site, const QVariantList& params) {
    static const QRegularExpression testSource(QStringLiteral("(^|/)tests/"));
    const QString file = QString::fromUtf8(site.file_name());
    if (file.contains(testSource)) return;
    QJsonArray values, types;
    bool dateText = false;
    qsizetype longest = 0;
    for (const QVariant& p : params) {
      const QVariant v = serverParameter(p);
      if (v.typeId() == QMetaType::QString) {
        if (v.toString().contains(rowDateTimeText())) dateText = true;
        longest = std::max(longest, v.toString().size());
      }
      values.append(QJsonValue::fromVariant(v));
      types.append(typeName(p));
    }
    QMutexLocker lock(&mutex_);
    // Written again, once, for a run with a date-time text, and for a run binding a longer text
    // than any written (past the shortest column's size), so that the check sees the longest.
    const auto seen = seen_.constFind(server);
    const bool longer = seen != seen_.cend() && longest > std::max<qsizetype>(seen->longest, 200);
    if (seen != seen_.cend() && (seen->dateText || !dateText) && !longer) return;
    Seen& s = seen_[server];
    s.dateText = s.dateText || dateText;
    s.longest = std::max(s.longest, longest);
    const QJsonObject line{{QStringLiteral("server"), server},
                           {QStringLiteral("sqlite"), sqlite},
                           {QStringLiteral("site"), file + QLatin1Char(':') + QString::number(site.line)},
                           {QStringLiteral("params"), values},
                           {QStringLiteral("types"), types}};
    const QByteArray bytes = QJsonDocument(line).toJson(QJsonDocument::Compact) + '\n';
    if (fd_ < 0 || ::write(fd_, bytes.constData(), size_t(bytes.size())) != bytes.size())
      qWarning("statement recorder: cannot append to %s", qPrintable(path_));
  }

 private:
  explicit StatementRecorder(const QString& path)
      : path_(path),
        fd_(::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644)) {}

  // The bound value's type as the program bound it (a date-time or date, a text, a number...).
  static QString typeName(const QVariant& v) {
    if (!v.isValid() || v.isNull()) return QStringLiteral("null");
    switch (v.typeId()) {
      case QMetaType::QDateTime: return QStringLiteral("datetime");
      case QMetaType::QDate: return QStringLiteral("date");
      case QMetaType::QString: return QStringLiteral("text");
      case QMetaType::QByteArray: return QStringLiteral("bytes");
      case QMetaType::Double:
      case QMetaType::Float: return QStringLiteral("float");
      case QMetaType::Bool: return QStringLiteral("bool");
      case QMetaType::Int:
      case QMetaType::UInt:
      case QMetaType::LongLong:
      case QMetaType::ULongLong: return QStringLiteral("int");
      default: return QString::fromLatin1(v.typeName());
    }
  }

  static const QRegularExpression& rowDateTimeText() {
    // A date-time, or a date alone: both are read by the login's date format.
    static const QRegularExpression re(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}( \\d{1,2}:\\d{2}|$)"));
    return re;
  }

  QString path_;
  int fd_;
  QMutex mutex_;
  struct Seen {
    bool dateText = false;  // a run with a date-time text was written
    qsizetype longest = 0;  // the longest text of the runs written
  };
  QHash<QString, Seen> seen_;
};

}  // namespace

QString textOf(const QVariant& v) {
  // Never a null QString: a value read back and bound again must go in as '' rather than NULL.
  if (v.isNull() || !v.isValid()) return kEmptyText;
  switch (v.typeId()) {
    case QMetaType::QDateTime: return dateTimeText(v.toDateTime());
    case QMetaType::QDate: return v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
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
    // FreeTDS's own requests (begin, commit, rollback) wait no longer than a statement does.
    QString databaseName = target.databaseName;
    if (target.freeTds)
      databaseName += (databaseName.endsWith(QLatin1Char(';')) ? QString() : QStringLiteral(";")) +
                      QStringLiteral("Timeout=%1;").arg(kDefaultStatementWaitSeconds);
    qdb.setDatabaseName(databaseName);
    if (target.backend == Backend::Sqlite) qdb.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=10000"));
    // An unreachable server fails the start-up within this many seconds instead of hanging it.
    else if (loginWaitSeconds == kLoginWaitSeconds)
      qdb.setConnectOptions(QStringLiteral("SQL_ATTR_LOGIN_TIMEOUT=%1").arg(loginWaitSeconds));
    // A connection for one short look-up also gives up on a server that stops answering.
    else
      qdb.setConnectOptions(
          QStringLiteral("SQL_ATTR_LOGIN_TIMEOUT=%1;SQL_ATTR_CONNECTION_TIMEOUT=%1").arg(loginWaitSeconds));
    db.reset(new Db(qdb, target.backend, clock));
    db->odbcDriver_ = odbcDriver;
  }
  QSqlDatabase& q = db->db_;
  if (target.backend == Backend::Sqlite) {
    const QFileInfo fi(target.databaseName);
    if (!fi.absoluteDir().exists())
      throw DbError(QStringLiteral("%1: folder %2 does not exist").arg(target.shown, fi.absolutePath()));
    if (!fi.exists())
      throw DbError(
          QStringLiteral("%1: the file does not exist (parlour-db init FILE creates a database)").arg(target.shown));
  }
  if (!q.open()) throw DbError(target.shown + QStringLiteral(": ") + errorText(q.lastError()));
  if (target.backend == Backend::Sqlite) {
    try {
      SqliteOnly own(*db);
      db->value(QStringLiteral("select count(*) from sqlite_master"));  // fails on a file that is not a database
      db->value(QStringLiteral("pragma journal_mode=wal"));
      // WAL with NORMAL survives a crash of either program; only an OS crash may lose the last commits.
      db->exec(QStringLiteral("pragma synchronous=normal"));
      // Tests only: rows a statement does not order come in the other order, so nothing may lean
      // on the order SQLite happens to give.
      if (qEnvironmentVariableIntValue("PARLOUR_TEST_REVERSE_UNORDERED") == 1)
        db->exec(QStringLiteral("pragma reverse_unordered_selects=on"));
    } catch (const DbError& e) {
      throw DbError(target.shown + QStringLiteral(": ") + e.text());
    }
    registerSqliteFunctions(q, clock);
    // SQLite's getdate() is the program's clock (moved only by a test's shift): nothing to measure.
    db->databaseClock_.setSeconds(testGetdateShift());
  } else {
    try {
      db->sendSessionSettings();
    } catch (const DbError& e) {
      throw DbError(target.shown + QStringLiteral(": ") + e.text(), e.cause());
    }
  }
  return db;
}

const Clock& Db::clock() const {
  if (!clockMeasured_ && backend() == Backend::SqlServer) {
    auto* self = const_cast<Db*>(this);
    self->clockMeasured_ = true;
    try {
      self->measureClockOffset();
    } catch (const DbError& e) {
      // The statements that follow meet the same fault and report it; until then the program's clock stands in.
      qWarning("cannot read the server's clock, the program's is used: %s", e.what());
    }
  }
  return databaseClock_;
}

void Db::measureClockOffset() {
  // Rows hold whole seconds, and so does the answer; the middle of the round trip is taken as its moment.
  const QDateTime before = clock_.now();
  const QDateTime server = parseDateTimeText(value(QStringLiteral("select getdate()")));
  const QDateTime after = clock_.now();
  if (!server.isValid()) throw DbError(QStringLiteral("the server gave no valid time for getdate()"));
  const QDateTime middle = before.addMSecs(before.msecsTo(after) / 2);
  databaseClock_.setSeconds(qRound64(double(middle.msecsTo(server)) / 1000.0));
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
    : db_(db),
      dialect_(backend, backend == Backend::Sqlite && StatementRecorder::instance()),
      clock_(clock),
      databaseClock_(clock, 0),
      prepared_(std::make_unique<PreparedStatements>()) {}

Db::~Db() {
  prepared_.reset();  // every query goes before its connection
  const QString name = db_.connectionName();
  db_.close();
  db_ = QSqlDatabase();
  QSqlDatabase::removeDatabase(name);
}

namespace {
int abortAfterStatement();
}

// One statement prepared on the connection. inUse marks it taken by a run that has not ended, so a
// run of the same text inside it (nested) prepares a query of its own instead of resetting this one.
struct Db::Prepared {
  QSqlQuery query;
  bool inUse = false;
  std::unique_ptr<odbc::Statement> statement;  // SQL Server's instead of the query
};

struct Db::PreparedStatements {
  // Statements are the program's own texts, so there are a few hundred at most; past this the
  // unused ones are dropped rather than letting a stray generated text grow the table.
  static constexpr int kLimit = 500;
  QHash<QString, std::shared_ptr<Prepared>> byText;
};

// A statement taken for one run. When it ends the query is finished (the SQLite statement reset,
// the ODBC cursor closed), so no read lock outlives the helper, and the statement is given back.
class Db::Lease {
 public:
  Lease() = default;
  Lease(const Lease&) = delete;
  Lease& operator=(const Lease&) = delete;
  ~Lease() { release(); }

  void release() {
    if (!query_) return;
    query_->finish();
    query_ = nullptr;
    if (cached_) cached_->inUse = false;
    cached_.reset();
    own_.reset();
  }

 private:
  friend class Db;
  QSqlQuery* query_ = nullptr;
  std::shared_ptr<Prepared> cached_;
  std::optional<QSqlQuery> own_;
};

void Db::noteStatement(const QString& sql, const QVariantList& params, const Site& site) {
  if (sqliteOnly_ == 0) {
    ++serverStatements_;
    if (StatementRecorder* recorder = StatementRecorder::instance())
      recorder->record(Dialect::serverForm(sql), Dialect::nativeForm(sql), site, params);
  }
}

namespace {

DbError::Cause causeOf(const odbc::Failure& f) {
  if (f.nativeError == 1222) return DbError::Cause::LockedOut;
  if (f.nativeError == 1205) return DbError::Cause::DeadlockVictim;
  // The driver's time-out, in the ODBC 3 and the ODBC 2 spelling.
  if (f.sqlState == QLatin1String("HYT00") || f.sqlState == QLatin1String("HYT01") ||
      f.sqlState == QLatin1String("S1T00"))
    return DbError::Cause::ServerTooSlow;
  return DbError::Cause::Other;
}

// The same for what Qt's driver reports of begin, commit and rollback (they go through it).
DbError::Cause causeOf(const QSqlError& e) {
  const QString code = e.nativeErrorCode();
  const QString text = e.text();
  if (code.contains(QLatin1String("1205")) || text.contains(QLatin1String("deadlock victim")))
    return DbError::Cause::DeadlockVictim;
  if (code.contains(QLatin1String("1222")) || text.contains(QLatin1String("Lock request time out")))
    return DbError::Cause::LockedOut;
  if (code.contains(QLatin1String("HYT0")) || code.contains(QLatin1String("S1T00")) ||
      text.contains(QLatin1String("Timeout expired")))
    return DbError::Cause::ServerTooSlow;
  return DbError::Cause::Other;
}

// Statements whose row count the callers read (a claim, a counter): on SQL Server a missing count
// (NOCOUNT on) must fail them instead of reading as "no row".
bool countsRows(const QString& sql) {
  static const QRegularExpression dml(QStringLiteral("^\\s*(insert|update|delete|merge)\\b"),
                                      QRegularExpression::CaseInsensitiveOption);
  return dml.match(sql).hasMatch();
}

}  // namespace

struct Db::ServerAnswer {
  odbc::Outcome outcome;
};

void* Db::odbcConnection() {
  const QVariant h = db_.driver()->handle();
  void* handle = h.isValid() ? *static_cast<void* const*>(h.data()) : nullptr;
  if (!handle) throw DbError(QStringLiteral("ODBC connection handle not available"));
  return handle;
}

void Db::sendSessionBatch(const QString& sql) {
  ++serverStatements_;
  try {
    odbc::Statement::direct(odbcConnection(), sql, statementWaitSeconds_);
  } catch (const odbc::Failure& f) {
    throw DbError(f.text + QStringLiteral(" [") + sql + QLatin1Char(']'), causeOf(f));
  }
}

void Db::runScriptBatch(const QString& sql) {
  if (backend() != Backend::SqlServer) throw DbError(QStringLiteral("a script batch runs on SQL Server only"));
  reviveServerConnection();
  ++serverStatements_;
  try {
    odbc::Statement::direct(odbcConnection(), sql, statementWaitSeconds_);
  } catch (const odbc::Failure& f) {
    throw DbError(f.text, causeOf(f));  // the caller shows the batch itself
  }
}

void Db::sendSessionSettings() {
  // Whatever the server's or the login's defaults: true row counts (claims and counters read
  // them), an over-long value refused rather than cut, and a bounded lock wait.
  sendSessionBatch(QStringLiteral("set nocount off; set ansi_warnings on; set lock_timeout %1").arg(lockWaitMs_));
}

void Db::reviveServerConnection() {
  if (transactionDepth_ > 0 || !odbc::connectionDead(odbcConnection())) return;
  qWarning("the SQL Server connection was lost; opening it again");
  prepared_->byText.clear();  // their handles die with the connection
  db_.close();
  if (!db_.open())
    throw DbError(QStringLiteral("the SQL Server connection was lost and cannot be opened again: ") +
                  errorText(db_.lastError()));
  sendSessionSettings();
}

Db::ServerAnswer Db::runServer(const QString& sql, const QVariantList& params, const Site& site) {
  reviveServerConnection();
  noteStatement(sql, params, site);
  auto& byText = prepared_->byText;
  std::shared_ptr<Prepared> cached = byText.value(sql);
  ServerAnswer answer;
  try {
    if (!cached || !cached->statement) {
      if (byText.size() >= PreparedStatements::kLimit) byText.clear();
      cached = std::make_shared<Prepared>();
      cached->statement = std::make_unique<odbc::Statement>(odbcConnection(), Dialect::nativeForm(sql));
      byText.insert(sql, cached);
    }
    try {
      answer.outcome = cached->statement->run(params, statementWaitSeconds_);
    } catch (const odbc::Failure& f) {
      // A statement on its own (no unit around it) is its own unit: a deadlock victim runs once more.
      if (causeOf(f) != DbError::Cause::DeadlockVictim || transactionDepth_ > 0) throw;
      qWarning("deadlock victim, run once more: %s", qPrintable(f.text));
      cached->statement = std::make_unique<odbc::Statement>(odbcConnection(), Dialect::nativeForm(sql));
      answer.outcome = cached->statement->run(params, statementWaitSeconds_);
    }
  } catch (const odbc::Failure& f) {
    byText.remove(sql);  // prepared afresh the next time
    // 8152 and 2628: the server refused a value too long for its column (nothing was cut).
    const QString why = f.nativeError == 8152 || f.nativeError == 2628
                            ? QStringLiteral("a value is longer than its column and was refused: ") + f.text
                            : f.text;
    throw DbError(why + QStringLiteral(" [") + Dialect::nativeForm(sql) + QLatin1Char(']'), causeOf(f));
  }
  if (countsRows(sql) && answer.outcome.count < 0)
    throw DbError(QStringLiteral("the server sent no row count (is NOCOUNT on for this login?) [") +
                  Dialect::nativeForm(sql) + QLatin1Char(']'));
  if (transactionDepth_ > 0 && sqliteOnly_ == 0 && abortAfterStatement() > 0 &&
      ++statementsInTransaction_ == abortAfterStatement())
    std::abort();
  return answer;
}

QSqlQuery& Db::run(const QString& sql, const QVariantList& params, const Site& site, Lease& lease) {
  noteStatement(sql, params, site);
  auto& byText = prepared_->byText;
  std::shared_ptr<Prepared> cached = byText.value(sql);
  if (!cached || cached->inUse) {
    const QString native = Dialect::nativeForm(sql);
    QSqlQuery fresh(db_);
    fresh.setForwardOnly(true);
    if (!fresh.prepare(native))
      throw DbError(errorText(fresh.lastError()) + QStringLiteral(" [") + native + QLatin1Char(']'),
                    lockedOut(fresh.lastError()));
    if (cached) {
      // The same text is still running further up: this run gets a query of its own.
      lease.own_.emplace(std::move(fresh));
      cached.reset();
    } else {
      if (byText.size() >= PreparedStatements::kLimit)
        for (auto it = byText.begin(); it != byText.end();) it = it.value()->inUse ? std::next(it) : byText.erase(it);
      cached = std::make_shared<Prepared>(Prepared{std::move(fresh), false, nullptr});
      byText.insert(sql, cached);
    }
  }
  if (cached) {
    cached->inUse = true;
    lease.cached_ = cached;
    lease.query_ = &cached->query;
  } else {
    lease.query_ = &*lease.own_;
  }
  QSqlQuery& q = *lease.query_;
  for (qsizetype i = 0; i < params.size(); ++i) q.bindValue(int(i), dialect_.parameter(params[i]));
  if (!q.exec()) {
    const QSqlError error = q.lastError();
    const QString why = errorText(error) + QStringLiteral(" [") + Dialect::nativeForm(sql) + QLatin1Char(']');
    lease.release();
    // A failed statement may be left unusable by the driver (QSQLITE finalizes it on some
    // failures): it is prepared afresh the next time.
    if (cached && byText.value(sql) == cached) byText.remove(sql);
    throw DbError(why, lockedOut(error));
  }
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
  if (backend() == Backend::SqlServer) {
    const odbc::Outcome o = runServer(sql, params, site).outcome;
    return o.rows.isEmpty() ? kEmptyText : o.rows.first().value(0, kEmptyText);
  }
  Lease lease;
  QSqlQuery& q = run(sql, params, site, lease);
  toRows(q);
  return q.next() ? textOf(q.value(0)) : kEmptyText;
}

int Db::exec(const QString& sql, const QVariantList& params, Site site) {
  if (backend() == Backend::SqlServer) return int(runServer(sql, params, site).outcome.count);
  Lease lease;
  return run(sql, params, site, lease).numRowsAffected();
}

bool Db::exists(const QString& sql, const QVariantList& params, Site site) {
  if (backend() == Backend::SqlServer) return !runServer(sql, params, site).outcome.rows.isEmpty();
  Lease lease;
  QSqlQuery& q = run(sql, params, site, lease);
  toRows(q);
  return q.next();
}

QList<Row> Db::rows(const QString& sql, const QVariantList& params, Site site) {
  if (backend() == Backend::SqlServer) return runServer(sql, params, site).outcome.rows;
  Lease lease;
  QSqlQuery& q = run(sql, params, site, lease);
  toRows(q);
  QList<Row> out;
  int n = -1;
  while (q.next()) {
    if (n < 0) n = q.record().count();
    Row r;
    r.reserve(n);
    for (int i = 0; i < n; ++i) r.append(textOf(q.value(i)));
    out.append(std::move(r));
  }
  return out;
}

int Db::rowCount(const QString& sql, const QVariantList& params, Site site) {
  if (backend() == Backend::SqlServer) return int(runServer(sql, params, site).outcome.rows.size());
  Lease lease;
  QSqlQuery& q = run(sql, params, site, lease);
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
    recorder->record(call, QString(), site, {});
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
    if (!handle || sqlite3_busy_timeout(handle, ms) != SQLITE_OK)
      throw DbError(QStringLiteral("cannot set the busy time-out"));
    return;
  }
  lockWaitMs_ = ms;
  sendSessionBatch(QStringLiteral("set lock_timeout %1").arg(ms));  // a number of our own, not an outside value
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
    ++db_.serverStatements_;  // begin: SQLite's own statement here, a request on SQL Server
    if (server) {
      db_.reviveServerConnection();
      if (!db_.db_.transaction())
        throw DbError(QStringLiteral("cannot begin a transaction: ") + errorText(db_.db_.lastError()),
                      causeOf(db_.db_.lastError()));
    } else {
      SqliteOnly own(db_);
      db_.exec(QStringLiteral("begin immediate"));
    }
  } else if (server) {
    db_.exec(QStringLiteral("save transaction unit%1").arg(level_));
  } else {
    ++db_.serverStatements_;  // SQL Server's "save transaction"
    SqliteOnly own(db_);
    db_.exec(QStringLiteral("savepoint unit%1").arg(level_));
  }
  ++db_.transactionDepth_;
}

void Db::Transaction::commit() {
  if (!open_) throw DbError(QStringLiteral("transaction already ended"));
  const bool server = db_.backend() == Backend::SqlServer;
  if (level_ == 0) {
    ++db_.serverStatements_;
    if (server) {
      if (!db_.db_.commit())
        throw DbError(QStringLiteral("cannot commit: ") + errorText(db_.db_.lastError()), causeOf(db_.db_.lastError()));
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
    if (level_ == 0 || !server) ++db_.serverStatements_;  // SQL Server's rollback (nested: by name)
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

}  // namespace store
