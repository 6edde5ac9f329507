/*
 * Reads the distinct ftype values of sms_ptype anew on each call and keeps none of them.
 */
#include "store/tables/sms_types.h"

#include "store/db.h"

namespace store {

SmsTypes::SmsTypes(Db& db) : db_(db) {}

QStringList SmsTypes::distinctTypes() {
  QStringList items;
  for (const Row& r : db_.rows(QStringLiteral("select distinct ftype from sms_ptype"))) items << r.value(0);
  return items;
}

}  // namespace store
