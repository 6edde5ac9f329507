/*
 * Reads settings from zy_dm with a fresh query on each call; no statement has a condition, so the
 * table is taken to hold one row.
 */
#include "store/tables/codes.h"

#include "store/db.h"

namespace store {

StartupCodes Codes::startup() {
  const QList<Row> rows = db_.rows(QStringLiteral("select fczpb, fdm, flzgz, fkfsb, fhxm, fzd from zy_dm"));
  // first() must not be called on an empty list, so an empty table falls back to a default Row.
  // Values go by position: the column order must match StartupCodes.
  const Row r = rows.isEmpty() ? Row() : rows.first();
  return {r.value(0), r.value(1), r.value(2), r.value(3), r.value(4), r.value(5)};
}

QString Codes::headOfficeMembers() { return db_.value(QStringLiteral("select fzd from zy_dm")); }

QString Codes::zeroPriceCallLines() { return db_.value(QStringLiteral("select fhjxd from zy_dm")); }

QString Codes::autoRotation() { return db_.value(QStringLiteral("select fautolz from zy_dm")); }

DayBounds Codes::dayBounds() {
  const QList<Row> rows = db_.rows(QStringLiteral("select fbtime, fetime from zy_dm"));
  return {rows.value(0).value(0), rows.value(0).value(1)};
}

}  // namespace store
