#include "tests/support/temp_parlour.h"

#include "tools/parlour-db/demo_parlour.h"
#include "store/schema.h"

TempParlour::TempParlour(bool withDemo) {
  createSqliteFile(path(QStringLiteral("parlour.db")));
  db = Db::open(connectString(), clock);
  schema::create(*db);
  if (withDemo) addDemoParlour(*db);
}

QString TempParlour::connectString() const { return QStringLiteral("Provider=SQLite;Data Source=") + dir.filePath("parlour.db"); }
