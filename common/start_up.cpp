#include "common/start_up.h"

#include <sqlite3.h>

#include <QSqlDatabase>
#include <QSqlDriver>
#include <stdexcept>

#include "common/print_line.h"
#include "store/config.h"
#include "store/db.h"
#include "store/gbk.h"
#include "store/schema.h"

namespace common {
namespace {

// A SQLite file the program may read but not write opens read-only and would fail every write
// later: refused at the start instead.
void requireWritable(store::Db& db) {
  if (db.backend() != store::Backend::Sqlite) return;
  const QVariant h = db.connection().driver()->handle();
  // The driver's QVariant holds a sqlite3*, so data() points at that pointer. Without a valid
  // handle the check is passed over.
  sqlite3* handle = h.isValid() ? *static_cast<sqlite3* const*>(h.data()) : nullptr;
  // SQLite answers 1 for read-only, 0 for writable and -1 for an unknown database name; only 1
  // refuses.
  if (handle && sqlite3_db_readonly(handle, "main") == 1)
    throw store::DbError(
        QStringLiteral("%1: the database file can be read but not written (file, folder or file system "
                       "read-only); every write would fail")
            .arg(db.connection().databaseName()));
}

// A database one release behind (a table the programs need is not there) would fail its first
// statement on that table every tick: refused at the start with the step that brings it up to date.
void requireTables(store::Db& db) {
  // On SQL Server through a statement of our own: the driver's catalog call is another statement
  // beside ours on a connection that carries one at a time.
  QStringList present = db.backend() == store::Backend::Sqlite
                            ? db.connection().tables(QSql::Tables)
                            : store::firstColumn(db.rows(QStringLiteral(
                                  "select table_name from information_schema.tables where table_type = 'BASE TABLE'")));
  for (QString& t : present) t = t.toLower();
  QStringList missing;
  for (const store::schema::Table& t : store::schema::tables())
    if (!present.contains(QString::fromLatin1(t.name).toLower())) missing << QString::fromLatin1(t.name);
  if (missing.isEmpty()) return;
  const QString what = QStringLiteral("the database has no table %1").arg(missing.join(QStringLiteral(", ")));
  if (db.backend() == store::Backend::Sqlite)
    throw store::DbError(QStringLiteral("%1: %2; bring it up to date with: parlour-db init %1")
                             .arg(db.connection().databaseName(), what));
  throw store::DbError(QStringLiteral("%1 on the SQL Server; run /usr/share/parlour/parlour.sql on it once "
                                      "(parlour-db sqlserver-apply --config FILE, or the server's own tools)")
                           .arg(what));
}

}  // namespace

DatabaseKeys databaseKeys(const store::IniFile& ini) {
  return {ini.read(QStringLiteral("connectstring")), ini.read(QStringLiteral("odbcdriver"), QStringLiteral("FreeTDS"))};
}

std::unique_ptr<store::Db> openDatabase(const store::IniFile& ini, const store::Clock& clock) {
  if (!store::gbk::available())
    throw std::runtime_error("no GBK converter in the C library (install the locales' gconv modules)");
  const DatabaseKeys keys = databaseKeys(ini);
  std::unique_ptr<store::Db> db = store::Db::open(keys.connectString, clock, keys.odbcDriver);
  requireWritable(*db);
  requireTables(*db);
  db->setProcedureStandIns(&store::schema::sqliteProcedure);
  return db;
}

QString startUpFailureText(const QString& reason) {
  return reason.isEmpty() ? kConnectFailed : kConnectFailed + QStringLiteral("\n\n原因：") + reason;
}

void reportStartUpRefusal(Operator& op, const QLoggingCategory& log, const QString& reason) {
  printLine(stderr, reason);
  qCWarning(log).noquote() << "start-up refused:" << reason;
  op.inform(QStringLiteral("系统提示"), reason, Operator::Icon::Stop);
}

void reportStartUpFailure(Operator& op, const QLoggingCategory& log, const QString& reason, Operator::Icon icon) {
  printLine(stderr, kConnectFailed);
  printLine(stderr, reason);
  qCWarning(log).noquote() << "start-up failed:" << reason;
  // OK and Cancel both end the program: the answer is not used.
  op.confirm(QStringLiteral("系统提示"), startUpFailureText(reason), icon);
}

}  // namespace common
