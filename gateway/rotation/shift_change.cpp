#include "gateway/rotation/shift_change.h"

#include <algorithm>

#include "store/clock.h"
#include "store/db.h"
#include "store/tables/shifts.h"
#include "store/tables/technicians.h"
#include "store/vocabulary/technicians.h"

namespace gateway {

void swapShifts(store::Db& db) {
  store::SwapList swapList(db);
  store::Technicians technicians(db);
  swapList.clear();
  technicians.listShiftForSwap(store::shift::kEarly);
  technicians.moveShift(store::shift::kLate, store::shift::kEarly);
  technicians.setShiftOfSwapList(store::shift::kLate);
}

namespace {

// Re-stamps the shift's technicians one second apart after `last`, in their fsdtime order; returns the last stamp.
QDateTime queueBehind(store::Db& db, const QString& shiftName, QDateTime last) {
  store::Technicians technicians(db);
  for (const QString& rowId : technicians.rowsOfShiftByBoardTime(shiftName)) {
    last = last.addSecs(1);
    technicians.setBoardTime(rowId, last);
  }
  return last;
}

// Hands out fxh = next, next + 1, … over the technicians (of the shift, or all when shift is empty)
// ordered by flzcount + fjl, then old fxh, both as numbers; returns the next free number.
int numberPositions(store::Db& db, const QString& shiftName, int next) {
  struct Ranked {
    QString fid;
    qint64 turns, position;
  };
  store::Technicians technicians(db);
  QList<Ranked> ranked;
  // Counts stored as text compare as numbers here: position 10 follows 9, whatever the column type.
  for (const store::Ranking& r : technicians.rankingsOfShift(shiftName))
    ranked.append({r.rowId, r.turns.toLongLong() + r.adjustment.toLongLong(), r.position.toLongLong()});
  std::stable_sort(ranked.begin(), ranked.end(), [](const Ranked& a, const Ranked& b) {
    return a.turns != b.turns ? a.turns < b.turns : a.position < b.position;
  });
  for (const Ranked& t : ranked) technicians.setPosition(t.fid, QString::number(next++));
  return next;
}

}  // namespace

void resetRanking(store::Db& db, const store::Clock& clock, Board board, bool shifts, FixedShiftNumbering fixedShift) {
  if (board == Board::Big && shifts) {
    const QString latestEarly = store::Technicians(db).latestBoardTimeOfShift(store::shift::kEarly);
    QDateTime base = latestEarly.isEmpty() ? clock.now() : store::parseDateTimeText(latestEarly);
    if (!base.isValid()) base = clock.now();
    base = queueBehind(db, store::shift::kMiddle, base);
    queueBehind(db, store::shift::kLate, base);
  } else if (board == Board::FixedPosition && shifts) {
    store::Technicians(db).countRotationTurns();
    int next = 1;
    for (const QString& shiftName : {store::shift::kEarly, store::shift::kMiddle, store::shift::kLate})
      next = numberPositions(db, shiftName, next);
    if (fixedShift == FixedShiftNumbering::Renumbered) numberPositions(db, store::shift::kFixed, next);
  } else if (board == Board::FixedPosition) {
    numberPositions(db, QString(), 1);
  }
}

}  // namespace gateway
