#include "store/tables/desk_requests.h"

#include "store/db.h"
#include "store/vocabulary/announcements.h"

namespace store {

// sender and orderedBy are not written even when the caller has set them.
void DeskRequests::announce(const DeskRequest& r) {
  db_.exec(QStringLiteral("insert into zy_jshuiyy (froomname, fshuiname, fcount, ftext, fdatetime, fstate) "
                          "values (?, ?, ?, ?, ?, ?)"),
           {r.room, r.what, r.count, r.text, r.at, announcement_state::kOpen});
}

void DeskRequests::request(const DeskRequest& r) {
  db_.exec(QStringLiteral("insert into zy_jshuiyy (froomname, fsender, fshuiname, fcount, ftext, fdatetime, fstate) "
                          "values (?, ?, ?, ?, ?, ?, ?)"),
           {r.room, r.sender, r.what, r.count, r.text, r.at, announcement_state::kOpen});
}

// kOpen is bound twice, for fprint and for fstate. The confirm methods change only fstate, so
// confirming an order leaves its print mark as it is.
void DeskRequests::goodsOrder(const DeskRequest& r) {
  db_.exec(
      QStringLiteral("insert into zy_jshuiyy (froomname, fshuiname, fcount, fxdid, ftext, fdatetime, fprint, fstate) "
                     "values (?, ?, ?, ?, ?, ?, ?, ?)"),
      {r.room, r.what, r.count, r.orderedBy, r.text, r.at, announcement_state::kOpen, announcement_state::kOpen});
}

bool DeskRequests::openWithinAMinute(const QString& room, const QString& what) {
  const QString sql =
      QStringLiteral("select fid from zy_jshuiyy where froomname = ? and fshuiname = ? and fstate = ? and %1 <= 1")
          .arg(db_.dialect().minutesBetween(QStringLiteral("fdatetime"), db_.dialect().now()));
  return db_.exists(sql, {room, what, announcement_state::kOpen});
}

QString DeskRequests::anyOpenText() {
  return db_.value(QStringLiteral("select ftext from zy_jshuiyy where fstate = ?"), {announcement_state::kOpen});
}

// The condition on kOpen keeps the user and time of requests confirmed earlier from being
// overwritten.
void DeskRequests::confirmOpen(const QString& room, const QString& by, const QDateTime& at) {
  db_.exec(
      QStringLiteral("update zy_jshuiyy set fedatetime = ?, fuser = ?, fstate = ? where froomname = ? and fstate = ?"),
      {at, by, announcement_state::kConfirmed, room, announcement_state::kOpen});
}

void DeskRequests::confirmOpenOf(const QString& room, const QString& what, const QString& by, const QDateTime& at) {
  db_.exec(QStringLiteral("update zy_jshuiyy set fedatetime = ?, fuser = ?, fstate = ? "
                          "where froomname = ? and fstate = ? and fshuiname = ?"),
           {at, by, announcement_state::kConfirmed, room, announcement_state::kOpen, what});
}

// A goods order is the one request that carries a print flag.
void DeskRequests::confirmOpenGoodsOrdersOf(const QString& room, const QString& what) {
  db_.exec(QStringLiteral("update zy_jshuiyy set fstate = ? where froomname = ? and fshuiname = ? and fstate = ? "
                          "and coalesce(fprint, '') <> ''"),
           {announcement_state::kConfirmed, room, what, announcement_state::kOpen});
}

}  // namespace store
