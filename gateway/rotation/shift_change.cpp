#include "gateway/rotation/shift_change.h"

#include <algorithm>

#include "store/vocabulary/announcements.h"
#include "store/vocabulary/flags.h"
#include "store/vocabulary/line_items.h"
#include "store/vocabulary/technicians.h"
#include "store/clock.h"
#include "store/db.h"

void swapShifts(Db& db) {
  db.exec(db.dialect().truncateTable(QStringLiteral("zy_jspb")));
  db.exec(QStringLiteral("insert into zy_jspb (fygid, fygname, fpb) select fygid, fygname, fbc from zy_yg where fbc = ?"),
          {shift::kEarly});
  db.exec(QStringLiteral("update zy_yg set fbc = ? where fbc = ?"), {shift::kEarly, shift::kLate});
  db.exec(QStringLiteral("update zy_yg set fbc = ? where fygid in (select fygid from zy_jspb)"), {shift::kLate});
}

namespace {

// Re-stamps the shift's technicians one second apart after `last`, in their fsdtime order; returns the last stamp.
QDateTime queueBehind(Db& db, const QString& shiftName, QDateTime last) {
  const QList<Row> rows = db.rows(
      QStringLiteral("select fid from zy_yg where fdept = ? and fbc = ? order by fsdtime"), {department::kTechnician, shiftName});
  for (const Row& r : rows) {
    last = last.addSecs(1);
    db.exec(QStringLiteral("update zy_yg set fsdtime = ? where fid = ?"), {db.dialect().dateTimeValue(last), r.value(0)});
  }
  return last;
}

// Hands out fxh = next, next + 1, … over the technicians (of the shift, or all when shift is empty)
// ordered by flzcount + fjl, then old fxh, both as numbers; returns the next free number.
int numberPositions(Db& db, const QString& shiftName, int next) {
  struct Ranked {
    QString fid;
    qint64 turns, position;
  };
  const QString sql = QStringLiteral("select fid, flzcount, fjl, fxh from zy_yg where fdept = ?") +
                      (shiftName.isEmpty() ? QString() : QStringLiteral(" and fbc = ?")) + QStringLiteral(" order by fid");
  QVariantList params{department::kTechnician};
  if (!shiftName.isEmpty()) params << shiftName;
  QList<Ranked> ranked;
  // Counts stored as text compare as numbers here: position 10 follows 9, whatever the column type.
  for (const Row& r : db.rows(sql, params))
    ranked.append({r.value(0), r.value(1).toLongLong() + r.value(2).toLongLong(), r.value(3).toLongLong()});
  std::stable_sort(ranked.begin(), ranked.end(), [](const Ranked& a, const Ranked& b) {
    return a.turns != b.turns ? a.turns < b.turns : a.position < b.position;
  });
  for (const Ranked& t : ranked)
    db.exec(QStringLiteral("update zy_yg set fxh = ? where fid = ?"), {QString::number(next++), t.fid});
  return next;
}

}  // namespace

void resetRanking(Db& db, const Clock& clock, Board board, bool shifts, FixedShiftNumbering fixedShift) {
  if (board == Board::Big && shifts) {
    const QString latestEarly = db.value(QStringLiteral("select max(fsdtime) from zy_yg where fdept = ? and fbc = ?"),
                                         {department::kTechnician, shift::kEarly});
    QDateTime base = latestEarly.isEmpty() ? clock.now() : parseDateTimeText(latestEarly);
    if (!base.isValid()) base = clock.now();
    base = queueBehind(db, shift::kMiddle, base);
    queueBehind(db, shift::kLate, base);
  } else if (board == Board::FixedPosition && shifts) {
    db.execProcedure(QStringLiteral("jslzcount"));
    int next = 1;
    for (const QString& shiftName : {shift::kEarly, shift::kMiddle, shift::kLate})
      next = numberPositions(db, shiftName, next);
    if (fixedShift == FixedShiftNumbering::Renumbered) numberPositions(db, shift::kFixed, next);
  } else if (board == Board::FixedPosition) {
    numberPositions(db, QString(), 1);
  }
}
