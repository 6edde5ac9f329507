#include "gateway/commands/line_item.h"

#include "store/db.h"
#include "store/vocabulary/flags.h"

namespace {

// A null QString binds as SQL null; an unset text field is written as the empty text instead.
// Unset date-times stay null: SQL Server would read '' as 1900-01-01.
QVariant text(const QString& s) { return s.isNull() ? QVariant(kEmptyText) : QVariant(s); }

}  // namespace

// No reminder has gone out for a new line yet: the reminder tick looks for "否".
void insertLineItem(Db& db, const LineItem& i) {
  db.exec(QStringLiteral("insert into zy_xfclient (fxfdid, froomname, fygid, fygname, fspid, fspname, fjg, fcount, "
                         "fxfje, ftotal, fld, fsdstate, fsex, fddtime, fdatetime, fedatetime, fxdid, ftxygid, fstate, "
                         "fnote, fxfnote, fcz, fcz1, fcz2) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
                         "?, ?, ?)"),
          {text(i.bill), text(i.room), text(i.employeeId), text(i.employeeName), text(i.itemId), text(i.itemName),
           text(i.price), text(i.count), text(i.amount), text(i.total), text(i.orderKind), text(i.serviceState),
           text(i.sex), i.orderedAt, i.startAt, i.endAt, text(i.bookedBy), text(i.orderedBy),
           text(i.state), text(i.note), text(i.dispatchNote), flag::kNo, flag::kNo, flag::kNo});
}
