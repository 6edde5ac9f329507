#pragma once
#include <QDateTime>
#include <QString>

namespace store {

class Db;

// A row of zy_yccz: a change made at a terminal, kept for the front desk's review.
struct ItemChange {
  QString bill;            // fxfdid
  QString room;            // froomname
  QString what;            // fspname: old item, the change word, new item
  QString technician;      // fygid
  QString technicianName;  // fygname
  QString reason;          // fyy
  QString by;              // fuser
  QDateTime orderedAt;     // fddtime of the changed line; null when the line has none
  QDateTime at;            // fdatetime
  QString requestedBy;     // fsqr
  QString note;            // fnote
};

// zy_yccz: the record of item changes.
class ItemChanges {
 public:
  explicit ItemChanges(Db& db) : db_(db) {}

  void record(const ItemChange& c);

 private:
  Db& db_;
};

}  // namespace store
