#include "tests/support/temp_parlour.h"

#include "tools/parlour-db/demo_parlour.h"
#include "store/schema.h"

TempParlour::TempParlour(bool withDemo) {
  db = schema::createSqlite(path(QStringLiteral("parlour.db")), clock);
  if (withDemo) addDemoParlour(*db);
}

QString TempParlour::connectString() const { return QStringLiteral("Provider=SQLite;Data Source=") + dir.filePath("parlour.db"); }
