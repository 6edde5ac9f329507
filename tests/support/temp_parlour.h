#pragma once
#include <QTemporaryDir>
#include <memory>

#include "store/clock.h"
#include "store/db.h"

// A fresh SQLite parlour database file in a temporary folder, schema created, with a settable clock.
struct TempParlour {
  // withDemo adds the demo parlour (rooms 101-310, technicians 1-40 with cards J0001-J0040, items 001-015,
  // goods G01-G11, login cards P0001.., room cards R0001-R0060, members M0001-M0020).
  explicit TempParlour(bool withDemo = false);
  QString connectString() const;
  QString path(const QString& name) const { return dir.filePath(name); }

  QTemporaryDir dir;
  // The database's time (getdate(), the rows' times): what the tests set and read.
  store::FixedClock clock{QDateTime(QDate(2026, 12, 15), QTime(14, 0, 0))};
  // The program's own clock: the database's moved back by PARLOUR_TEST_GETDATE_SHIFT seconds (a run of
  // the suite with the database ahead of or behind the program), for what a program would be handed.
  store::ShiftedClock programClock;
  std::unique_ptr<store::Db> db;
};
