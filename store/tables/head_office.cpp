/*
 * Looks up the link settings in zy_dtsset and returns the first row as a HeadOfficeLink, filled by
 * position, so the select list must keep the struct's field order.
 */
#include "store/tables/head_office.h"

#include "store/db.h"

namespace store {

HeadOfficeLink HeadOffice::link() {
  const QList<Row> r = db_.rows(QStringLiteral("select fdatabase, fuser, fpwd, fip from zy_dtsset"));
  if (r.isEmpty()) return {};
  return {r.first().value(0), r.first().value(1), r.first().value(2), r.first().value(3)};
}

}  // namespace store
