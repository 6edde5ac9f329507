#pragma once
#include <QString>

namespace store {

class Db;

// The values of zy_dm the gateway reads at start-up, as the database holds them.
struct StartupCodes {
  QString rankByShift;        // fczpb
  QString storeCode;          // fdm
  QString board;              // flzgz
  QString announceOpenings;   // fkfsb
  QString noCheaperItem;      // fhxm
  QString headOfficeMembers;  // fzd
};

// The business day's bounds (fbtime, fetime); "" where unset.
struct DayBounds {
  QString start;
  QString end;
};

// The parlour's settings row (zy_dm). Values the front desk may switch at any time are read
// afresh on every call.
class Codes {
 public:
  explicit Codes(Db& db) : db_(db) {}

  // Every start-up value in one statement.
  StartupCodes startup();
  QString headOfficeMembers();   // fzd
  QString zeroPriceCallLines();  // fhjxd
  QString autoRotation();        // fautolz
  DayBounds dayBounds();

 private:
  Db& db_;
};

}  // namespace store
