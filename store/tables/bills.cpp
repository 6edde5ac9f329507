#include "store/tables/bills.h"

#include "store/db.h"

namespace store {

QString Bills::takeNumber() {
  return db_.value(db_.dialect().bumpDigitCounter(QStringLiteral("zy_maxxfd"), QStringLiteral("fmaxxfdid")));
}

void Bills::open(const NewBill& b) {
  db_.exec(QStringLiteral("insert into zy_xfmain (fxfdid, froomname, fdatetime, fkduser, ffkh, frs, fstate) "
                          "values (?, ?, ?, ?, ?, ?, ?)"),
           {b.bill, b.room, b.openedAt, b.openedBy, b.roomCard, b.persons, b.state});
}

// Does not look for an earlier link of the room. linkedBillOf reads without an order, so it relies
// on one link per room.
void Bills::linkToRoom(const QString& bill, const QString& room) {
  db_.exec(QStringLiteral("insert into zy_xfdroombed (fxfdid, froomname) values (?, ?)"), {bill, room});
}

void Bills::unlinkRoom(const QString& room) {
  db_.exec(QStringLiteral("delete from zy_xfdroombed where froomname = ?"), {room});
}

RoomBill Bills::ofRoomCode(const QString& roomCode) {
  const QList<Row> rows = db_.rows(QStringLiteral("select r.froomname, b.fxfdid, m.fstate from zy_room r "
                                                  "left join zy_xfdroombed b on b.froomname = r.froomname "
                                                  "left join zy_xfmain m on m.fxfdid = b.fxfdid where r.fh = ?"),
                                   {roomCode});
  if (rows.isEmpty()) return {};
  const Row& r = rows.first();
  return {r.value(0), r.value(1), r.value(2)};
}

QString Bills::billOfRoomInState(const QString& room, const QString& state) {
  return db_.value(QStringLiteral("select fxfdid from zy_xfmain where froomname = ? and fstate = ?"), {room, state});
}

std::pair<bool, bool> Bills::cardElsewhereAndRoomBill(const QString& roomCard, const QString& state,
                                                      const QString& room) {
  const QList<Row> rows =
      db_.rows(QStringLiteral("select max(case when ffkh = ? and froomname <> ? then 1 else 0 end), "
                              "max(case when froomname = ? then 1 else 0 end) "
                              "from zy_xfmain where fstate = ? and (ffkh = ? or froomname = ?)"),
               {roomCard, room, room, state, roomCard, room});
  const Row r = rows.isEmpty() ? Row() : rows.first();
  return {r.value(0) == QLatin1String("1"), r.value(1) == QLatin1String("1")};
}

// fid decides between bills with the same fdatetime. The text starts without "select" because
// selectFirst adds it together with the row limit.
QString Bills::latestOfRoom(const QString& room) {
  return db_.value(
      db_.dialect().selectFirst(
          1, QStringLiteral("fxfdid from zy_xfmain where froomname = ? order by fdatetime desc, fid desc")),
      {room});
}

void Bills::moveToRoom(const QString& bill, const QString& room) {
  // Table names cannot be bound as parameters, hence this fixed list. If only one table changed,
  // linkedBillOf and billOfRoomInState would disagree about the room.
  for (const char* table : {"zy_xfdroombed", "zy_xfmain"})
    db_.exec(QStringLiteral("update %1 set froomname = ? where fxfdid = ?").arg(QLatin1String(table)), {room, bill});
}

void Bills::setPersons(const QString& bill, const QString& persons) {
  db_.exec(QStringLiteral("update zy_xfmain set frs = ? where fxfdid = ?"), {persons, bill});
}

// An update that finds no row changes nothing, so the bill may be in either table or in both.
void Bills::recordCleaner(const QString& bill, const QString& user) {
  db_.exec(QStringLiteral("update zy_xfmain set fcleanygid = ? where fxfdid = ?"), {user, bill});
  db_.exec(QStringLiteral("update zy_xfmainhis set fcleanygid = ? where fxfdid = ?"), {user, bill});
}

QStringList Bills::automaticChargesOf(const QString& room) {
  QStringList out;
  for (const Row& r : db_.rows(QStringLiteral("select fspname from zy_roomxf where froomname = ?"), {room}))
    out << r.value(0);
  return out;
}

}  // namespace store
