/*
 * Deletes a technician's reservations by id; having none changes nothing.
 */
#include "store/tables/reservations.h"

#include "store/db.h"

namespace store {

void Reservations::dropOfTechnician(const QString& technician) {
  db_.exec(QStringLiteral("delete from zy_yyxx where fygid = ?"), {technician});
}

}  // namespace store
