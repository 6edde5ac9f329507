#include "store/tables/skills.h"

#include "store/db.h"
#include "store/vocabulary/line_items.h"
#include "store/vocabulary/technicians.h"

namespace store {

bool Skills::canServe(const QString& technician, const QString& itemName) {
  return db_.exists(QStringLiteral("select fygid from zy_jssdtype where fygid = ? and fksdtype = ?"), {technician, itemName});
}

qint64 Skills::countFree(const QString& itemName, const QString& sex) {
  return db_
      .value(QStringLiteral("select count(distinct j.fygid) from zy_jssdtype j where j.fksdtype = ? "
                            "and exists (select 1 from zy_yg y where y.fygid = j.fygid and y.fxb = ? "
                            "and coalesce(y.fstate, '') not in (?, ?, ?, ?)) "
                            "and not exists (select 1 from zy_xfclient x where x.fygid = j.fygid and x.fsdstate = ?)"),
             {itemName, sex, employee_state::kOnLeave, employee_state::kOffDuty, employee_state::kReserved,
              employee_state::kCircled, service_state::kWaiting})
      .toLongLong();
}

}  // namespace store
