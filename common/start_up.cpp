#include "common/start_up.h"

#include <sqlite3.h>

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
  sqlite3* handle = h.isValid() ? *static_cast<sqlite3* const*>(h.data()) : nullptr;
  if (handle && sqlite3_db_readonly(handle, "main") == 1)
    throw store::DbError(
        QStringLiteral("%1: the database file can be read but not written (file, folder or file system "
                       "read-only); every write would fail")
            .arg(db.connection().databaseName()));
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
  db->setProcedureStandIns(&store::schema::sqliteProcedure);
  return db;
}

QString startUpFailureText(const QString& reason) {
  return reason.isEmpty() ? kConnectFailed : kConnectFailed + QStringLiteral("\n\n原因：") + reason;
}

void reportStartUpFailure(Operator& op, const QLoggingCategory& log, const QString& reason, Operator::Icon icon) {
  printLine(stderr, kConnectFailed);
  printLine(stderr, reason);
  qCWarning(log).noquote() << "start-up failed:" << reason;
  // OK and Cancel both end the program: the answer is not used.
  op.confirm(QStringLiteral("系统提示"), startUpFailureText(reason), icon);
}

}  // namespace common
