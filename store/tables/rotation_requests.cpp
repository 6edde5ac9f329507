#include "store/tables/rotation_requests.h"

#include "store/db.h"
#include "store/vocabulary/announcements.h"
#include "store/vocabulary/technicians.h"

namespace store {

void RotationRequests::add(const RotationRequest& r) {
  db_.exec(
      QStringLiteral("insert into zy_lzqq (froomname, fxfdid, fspid, fspname, fnvjs, fnanjs, fstate, fdatetime, fuser) "
                     "values (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
      {r.room, r.bill, r.itemId, r.itemName, r.females, r.males, announcement_state::kOpen, r.at, r.user});
}

QString RotationRequests::owed(const QString& sex, const QString& itemType) {
  const bool male = sex == sex::kMale;
  const QString asked = male ? QStringLiteral("fnanjs") : QStringLiteral("fnvjs");
  const QString sent = male ? QStringLiteral("fpnanjs") : QStringLiteral("fpnvjs");
  const QString owed =
      db_.value(QStringLiteral("select sum(%1 - %2) from zy_lzqq "
                               "where fstate = ? and fspname in (select fspname from zy_sp where fsptype = ?)")
                    .arg(db_.dialect().wholeNumber(asked), db_.dialect().wholeNumber(sent)),
                {announcement_state::kOpen, itemType});
  return owed.isEmpty() ? QStringLiteral("0") : owed;
}

void RotationAnnouncements::add(const QString& text, const QDateTime& at) {
  db_.exec(QStringLiteral("insert into zy_lzqqyy (ftext, fdatetime, fpfstate) values (?, ?, ?)"),
           {text, at, play_state::kNotPlayed});
}

}  // namespace store
