#include "gateway/rotation/technician_call.h"

#include "gateway/rotation/rotation_words.h"
#include "store/db.h"

void writeTechnicianCall(Db& db, const TechnicianCall& call) {
  db.exec(QStringLiteral("insert into zy_jsyy (froomname, fygid, fygname, fspname, ftext, fdatetime, fstate, fpfstate) "
                         "values (?, ?, ?, ?, ?, ?, ?, ?)"),
          {call.room, call.technician, call.name, call.item, call.text,
           db.dialect().dateTimeValue(call.at), words::kUnconfirmed,
           call.markNotPlayed ? QVariant(words::kNotPlayed) : QVariant()});
}
