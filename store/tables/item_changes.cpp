/*
 * Appends one row to zy_yccz for each call, binding the fields of an ItemChange by position, so
 * the value list must follow the column list.
 */
#include "store/tables/item_changes.h"

#include "store/db.h"

namespace store {

void ItemChanges::record(const ItemChange& c) {
  // An invalid orderedAt is bound as an explicit null, which leaves fddtime null for a changed
  // line that had no order time.
  db_.exec(QStringLiteral("insert into zy_yccz (fxfdid, froomname, fspname, fygid, fygname, fyy, fuser, fddtime, "
                          "fdatetime, fsqr, fnote) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
           {c.bill, c.room, c.what, c.technician, c.technicianName, c.reason, c.by,
            c.orderedAt.isValid() ? QVariant(c.orderedAt) : QVariant(), c.at, c.requestedBy, c.note});
}

}  // namespace store
