#include "common/start_up.h"

#include <stdexcept>

#include "common/print_line.h"
#include "store/config.h"
#include "store/db.h"
#include "store/gbk.h"
#include "store/schema.h"

namespace common {

std::unique_ptr<Db> openDatabase(const IniFile& ini, const Clock& clock) {
  if (!gbk::available()) throw std::runtime_error("no GBK converter in the C library (install the locales' gconv modules)");
  std::unique_ptr<Db> db = Db::open(ini.read(QStringLiteral("connectstring")), clock,
                                    ini.read(QStringLiteral("odbcdriver"), QStringLiteral("FreeTDS")));
  db->setProcedureStandIns(&schema::sqliteProcedure);
  return db;
}

void reportStartUpFailure(Operator& op, const QLoggingCategory& log, const QString& reason) {
  printLine(stderr, kConnectFailed);
  printLine(stderr, reason);
  qCWarning(log).noquote() << "start-up failed:" << reason;
  op.inform(QStringLiteral("系统提示"), kConnectFailed, Operator::Icon::Stop);
}

}  // namespace common
