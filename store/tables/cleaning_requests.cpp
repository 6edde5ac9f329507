/*
 * Inserts cleaning requests, moves them from one state to another and finds a room that has one.
 * The states come from the caller, so request, complete and roomOnFloorInState must be given
 * matching values.
 */
#include "store/tables/cleaning_requests.h"

#include "store/db.h"

namespace store {

void CleaningRequests::request(const CleaningRequest& r) {
  db_.exec(
      QStringLiteral("insert into zy_cleanyy (froomname, fsygid, fsygname, frygid, frygname, fbdatetime, ftext, "
                     "fstate, fpfstate) values (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
      {r.room, r.requestedBy, r.requesterName, kEmptyText, kEmptyText, r.requestedAt, r.text, r.state, r.playState});
}

void CleaningRequests::complete(const QString& room, const QString& from, const QString& to, const QString& cleaner,
                                const QString& cleanerName, const QDateTime& at) {
  // Takes every request of the room in the old state, not just the latest; requests in other
  // states keep their cleaner and end time.
  db_.exec(QStringLiteral("update zy_cleanyy set fstate = ?, frygid = ?, frygname = ?, fedatetime = ? "
                          "where froomname = ? and fstate = ?"),
           {to, cleaner, cleanerName, at, room, from});
}

// The floor is looked up in zy_room. Without an order, any one of several matching rooms may come
// back.
QString CleaningRequests::roomOnFloorInState(const QString& floor, const QString& state) {
  return db_.value(QStringLiteral("select froomname from zy_cleanyy where fstate = ? and froomname in "
                                  "(select froomname from zy_room where flc = ?)"),
                   {state, floor});
}

}  // namespace store
