/*
 * Decides whether a technician can serve an item by looking for a row that pairs them; the item is
 * matched by name.
 */
#include "store/tables/skills.h"

#include "store/db.h"
#include "store/vocabulary/line_items.h"
#include "store/vocabulary/technicians.h"

namespace store {

bool Skills::canServe(const QString& technician, const QString& itemName) {
  return db_.exists(QStringLiteral("select fygid from zy_jssdtype where fygid = ? and fksdtype = ?"),
                    {technician, itemName});
}

}  // namespace store
