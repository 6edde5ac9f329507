#pragma once
#include <QString>
#include <QStringList>
#include "store/vocabulary/technicians.h"

namespace store {
class Db;
}  // namespace store

struct DemoOptions {
  QString board = store::rotation_rule::kBigBoard;  // rotation rule written to zy_dm.flzgz
  QString terminalAddress = QStringLiteral("127.0.0.1");
};

// Fills an empty parlour with rooms, technicians, items, goods, cards and members.
// Returns what it made, one line per kind; a database that already has rooms is left alone.
QStringList addDemoParlour(store::Db& db, const DemoOptions& options = {});
