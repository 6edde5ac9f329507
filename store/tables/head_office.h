#pragma once
#include <QString>

namespace store {

class Db;

// The head office's database as zy_dtsset names it.
struct HeadOfficeLink {
  QString database;  // fdatabase
  QString user;      // fuser
  QString password;  // fpwd
  QString server;    // fip
};

// zy_dtsset: the link to the head office's member database (one row).
class HeadOffice {
 public:
  explicit HeadOffice(Db& db) : db_(db) {}

  // Every field empty when the table has no row.
  HeadOfficeLink link();

 private:
  Db& db_;
};

}  // namespace store
