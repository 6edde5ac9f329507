#include "store/tables/technician_calls.h"

#include "store/db.h"
#include "store/vocabulary/announcements.h"

namespace store {

// Without markNotPlayed an empty QVariant is bound, so fpfstate is stored as NULL.
void TechnicianCalls::add(const TechnicianCall& call) {
  db_.exec(
      QStringLiteral("insert into zy_jsyy (froomname, fygid, fygname, fspname, ftext, fdatetime, fstate, fpfstate) "
                     "values (?, ?, ?, ?, ?, ?, ?, ?)"),
      {call.room, call.technician, call.name, call.item, call.text, db_.dialect().dateTimeValue(call.at),
       announcement_state::kOpen, call.markNotPlayed ? QVariant(play_state::kNotPlayed) : QVariant()});
}

// With fygid empty, confirm passes these rows by for a real technician number; confirmMatching can
// reach them by text.
void TechnicianCalls::addItemCall(const QString& room, const QString& item, const QString& text, const QDateTime& at) {
  db_.exec(QStringLiteral("insert into zy_jsyy (froomname, fygid, fspname, ftext, fdatetime, fstate) "
                          "values (?, ?, ?, ?, ?, ?)"),
           {room, kEmptyText, item, text, at, announcement_state::kOpen});
}

void TechnicianCalls::confirm(const QString& room, const QString& technician) {
  // Rows already confirmed are neither written nor read: after a year the pair has hundreds of them.
  // "fstate <> ?" would read them all on the (froomname, fygid, fstate) index; the ranges on either
  // side of it and the nulls are three seeks that pass over them.
  const QString pair = QStringLiteral("select fid from zy_jsyy where froomname = ? and fygid = ? and fstate ");
  db_.exec(QStringLiteral("update zy_jsyy set fstate = ? where fid in (%1< ? union all %1> ? union all %1is null)")
               .arg(pair),
           {announcement_state::kConfirmed, room, technician, announcement_state::kConfirmed, room, technician,
            announcement_state::kConfirmed, room, technician});
}

void TechnicianCalls::confirmMatching(const QString& room, const QString& likePattern) {
  db_.exec(QStringLiteral("update zy_jsyy set fstate = ? where froomname = ? and ") +
               db_.dialect().like(QStringLiteral("ftext"), QStringLiteral("?")),
           {announcement_state::kConfirmed, room, likePattern});
}

// The state is not tested, so confirmed calls go too.
void TechnicianCalls::dropOfTechnicianInRoom(const QString& technician, const QString& room) {
  db_.exec(QStringLiteral("delete from zy_jsyy where fygid = ? and froomname = ?"), {technician, room});
}

}  // namespace store
