/*
 * Inserts one announcement row for a technician's call, in the open state, with the call time
 * passed through the connection's dialect.
 */
#include "gateway/rotation/technician_call.h"

#include "store/vocabulary/announcements.h"
#include "store/vocabulary/flags.h"
#include "store/vocabulary/line_items.h"
#include "store/vocabulary/technicians.h"
#include "store/db.h"

void writeTechnicianCall(Db& db, const TechnicianCall& call) {
  // Without the mark, fpfstate is bound as an invalid QVariant, which stores null.
  db.exec(QStringLiteral("insert into zy_jsyy (froomname, fygid, fygname, fspname, ftext, fdatetime, fstate, fpfstate) "
                         "values (?, ?, ?, ?, ?, ?, ?, ?)"),
          {call.room, call.technician, call.name, call.item, call.text,
           db.dialect().dateTimeValue(call.at), announcement_state::kOpen,
           call.markNotPlayed ? QVariant(play_state::kNotPlayed) : QVariant()});
}
