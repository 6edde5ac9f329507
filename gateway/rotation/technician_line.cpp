#include "gateway/rotation/technician_line.h"

#include "gateway/rotation/rotation_words.h"
#include "store/db.h"

namespace {

// A waiting line's technician is the empty text, never null: the waiting lines are found by fygid = ''.
QString text(const QString& s) { return s.isNull() ? QStringLiteral("") : s; }

}  // namespace

void writeTechnicianLine(Db& db, const TechnicianLine& l) {
  db.exec(QStringLiteral("insert into zy_xfclient (fxfdid, fygid, fygname, froomname, fspid, fspname, fjg, fxfje, ftotal, "
                         "fld, fsdstate, fsex, fddtime, fxdid, ftxygid, fstate, fxfnote) "
                         "values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
          {l.bill, text(l.technician), text(l.name), l.room, l.itemCode, l.item, l.price, l.price, l.price, l.order,
           words::kWaitingToStart, l.sex, db.dialect().dateTimeValue(l.orderedAt), l.user, l.user, words::kNormalCharge,
           QStringLiteral("")});
}
