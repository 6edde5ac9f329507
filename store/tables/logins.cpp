/*
 * Finds the user behind a permission card with one parameterised lookup.
 */
#include "store/tables/logins.h"

#include "store/db.h"

namespace store {

QString Logins::userOfCard(const QString& card) {
  return db_.value(QStringLiteral("select fuser from zy_login where fgkh = ?"), {card});
}

}  // namespace store
