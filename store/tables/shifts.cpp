#include "store/tables/shifts.h"

#include "store/db.h"

namespace store {

// A plain delete: truncate needs ALTER on the table, which a data-writer login lacks.
void SwapList::clear() { db_.exec(QStringLiteral("delete from zy_jspb")); }

bool ShiftSwaps::claimDay(const QDate& day, const QString& kind, const QDate& nextDate, const QDateTime& at) {
  return db_.exec(QStringLiteral("insert into zy_shiftswap (fday, fkind, fdate, fdatetime) select ?, ?, ?, ? "
                                 "where not exists (select fid from zy_shiftswap where fday = ? and fkind = ?)"),
                  {day, kind, nextDate, at, day, kind}) == 1;
}

QString ShiftSwaps::recordedDate(const QDate& day, const QString& kind) {
  // A date column: SQL Server gives it back with its time of day.
  return db_.value(QStringLiteral("select fdate from zy_shiftswap where fday = ? and fkind = ?"), {day, kind}).left(10);
}

}  // namespace store
