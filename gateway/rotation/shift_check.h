#pragma once
#include <QDate>
#include <QString>

#include "gateway/rotation/board.h"

namespace store {
class Db;
class Clock;
class IniFile;
}  // namespace store

namespace common {
class Operator;
}

namespace gateway {

class Console;

// The shift check (every 10 s) and the button "手动重置技师排位": the daily or periodic swap of the
// early and late shifts with the ranking reset that follows. Swap settings are read from connect.ini
// on every check; the swap, its ranking reset and the record of the day's swap (zy_shiftswap) are
// one transaction, and connect.ini's fdate follows that record.
class ShiftCheck {
 public:
  // rankByShift: the value start-up took from zy_dm.fczpb, until the file's fczpb replaces it.
  ShiftCheck(store::Db& db, const store::Clock& clock, store::IniFile& ini, Board board, Console& console,
             bool rankByShift);

  // One check. Nothing in the hours 00, 01, 03 and 04. Throws on an error (a failed statement, a
  // swap interval that is not a whole number, connect.ini not writable).
  void tick();
  // The button: asks whether to reset at all and whether to swap; resets the ranking of the early,
  // middle and late shifts in any case and sets every fjl to 0. Throws on an error.
  void manualReset(common::Operator& op);

  bool rankByShift() const { return rankByShift_; }

 private:
  struct SwapSettings {
    QString fdate, autohb, fdshb, fdatelong;
  };
  SwapSettings readSettings();
  void swapAndRank(bool swap, bool resetAdjustments, bool renumberFixedShift);
  // The day's swap of this kind (daily or periodic), made once a day whatever happens after its
  // commit; fdate becomes nextDate, or the date the day's swap recorded when it was made already.
  void swapOnce(const QString& kind, const QString& nextDate, const QString& fdateNow, bool resetAdjustments);

  store::Db& db_;
  const store::Clock& clock_;
  store::IniFile& ini_;
  Board board_;
  Console& console_;
  bool rankByShift_;
};

}  // namespace gateway
