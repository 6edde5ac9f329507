#pragma once
#include <QDate>
#include <QDateTime>
#include <QString>

namespace store {

class Db;

// zy_jspb: the scratch list of the technicians who trade shifts in a swap.
class SwapList {
 public:
  explicit SwapList(Db& db) : db_(db) {}

  void clear();

 private:
  Db& db_;
};

// zy_shiftswap: the gateway's record of each day's shift swap, one row per day and kind.
class ShiftSwaps {
 public:
  explicit ShiftSwaps(Db& db) : db_(db) {}

  // Records the day's swap of the kind unless it is recorded already; true when this call recorded it.
  // Dates are bound as dates: a date-only text is read by the login's date format on SQL Server.
  bool claimDay(const QDate& day, const QString& kind, const QDate& nextDate, const QDateTime& at);
  // The next swap date the day's swap of the kind recorded ("yyyy-MM-dd"); "" when none.
  QString recordedDate(const QDate& day, const QString& kind);

 private:
  Db& db_;
};

}  // namespace store
