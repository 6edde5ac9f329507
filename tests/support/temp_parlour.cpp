#include "tests/support/temp_parlour.h"

#include "store/schema.h"
#include "tools/parlour-db/demo_parlour.h"

#include <QFile>

namespace {

// The tests never touch the machine's own key (/etc/parlour/machine.key): the run gets one of its
// own, which the programs it starts inherit.
const bool kTestMachineKey = [] {
  static QTemporaryDir keys;
  if (qEnvironmentVariableIsEmpty("PARLOUR_KEY_FILE"))
    qputenv("PARLOUR_KEY_FILE", QFile::encodeName(keys.filePath(QStringLiteral("machine.key"))));
  return true;
}();

}  // namespace

namespace {

qint64 getdateShift() { return qEnvironmentVariable("PARLOUR_TEST_GETDATE_SHIFT").toLongLong(); }

}  // namespace

TempParlour::TempParlour(bool withDemo) : programClock(clock, -getdateShift()) {
  // SQLite's getdate() reads the program's clock moved by the shift: the database's time is `clock`.
  db = store::schema::createSqlite(path(QStringLiteral("parlour.db")), programClock);
  if (withDemo) addDemoParlour(*db);
}

QString TempParlour::connectString() const {
  return QStringLiteral("Provider=SQLite;Data Source=") + dir.filePath("parlour.db");
}
