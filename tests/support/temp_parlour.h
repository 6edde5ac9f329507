#pragma once
#include <QTemporaryDir>
#include <memory>

#include "store/clock.h"
#include "store/db.h"

// A fresh SQLite parlour database file in a temporary folder, schema created, with a settable clock.
struct TempParlour {
  TempParlour();
  QString connectString() const;
  QString path(const QString& name) const { return dir.filePath(name); }

  QTemporaryDir dir;
  FixedClock clock{QDateTime(QDate(2026, 12, 15), QTime(14, 0, 0))};
  std::unique_ptr<Db> db;
};
