#include "tests/support/temp_parlour.h"

#include "store/schema.h"

TempParlour::TempParlour() {
  db = Db::open(connectString(), clock);
  schema::create(*db);
}

QString TempParlour::connectString() const { return QStringLiteral("Provider=SQLite;Data Source=") + dir.filePath("parlour.db"); }
