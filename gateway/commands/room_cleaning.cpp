#include "gateway/commands/room_cleaning.h"

#include "gateway/commands/command_support.h"
#include "gateway/core/reply.h"
#include "store/vocabulary/announcements.h"
#include "store/vocabulary/bills.h"
#include "store/vocabulary/line_items.h"
#include "store/vocabulary/rooms.h"
#include "store/tables/room_exclusions.h"

namespace {

// The common checks; the refusal text, or "" when the room may be cleaned.
QString refusal(Db& db, const QString& user, const QString& room) {
  if (user.isEmpty()) return QStringLiteral("权限卡不存在，清洁失败");
  if (room.isEmpty()) return QStringLiteral("房间不存在");
  const QString lineInState = QStringLiteral("select fid from zy_xfclient where froomname = ? and fsdstate = ?");
  if (db.exists(lineInState, {room, service_state::kInService}))
    return QStringLiteral("该房间还有未下点的技师，请下点后清洁");
  if (db.exists(QStringLiteral("select fid from zy_xfmain where froomname = ? and fstate = ?"),
                {room, bill_state::kOpen}))
    return QStringLiteral("该房间没有结账，不能清洁房间！");
  if (db.exists(lineInState, {room, service_state::kWaiting}))
    return QStringLiteral("该房间还有等待上点的技师，请下点后清洁");
  return {};
}

// The room's latest bill: zy_xfmain keeps the room's earlier bills of the day as well, and the
// cleaner belongs on the one just checked out.
QString latestBillOf(Db& db, const QString& room) {
  const Dialect& d = db.dialect();
  return db.value(d.selectFirst(1, QStringLiteral("fxfdid from zy_xfmain where froomname = ? order by fdatetime desc, fid desc")),
                  {room});
}

void recordCleaner(Db& db, const QString& bill, const QString& user) {
  if (bill.isEmpty()) return;  // a room that never had a bill
  db.exec(QStringLiteral("update zy_xfmain set fcleanygid = ? where fxfdid = ?"), {user, bill});
  db.exec(QStringLiteral("update zy_xfmainhis set fcleanygid = ? where fxfdid = ?"), {user, bill});
}

}  // namespace

QString roomCleaning(Context& ctx, const QString& permissionCard, const QString& mode, const QString& roomCode) {
  Db& db = ctx.db;
  const QString user = loginOfCard(db, permissionCard);
  const QString room = roomNameOf(db, roomCode);
  const QString why = refusal(db, user, room);
  if (!why.isEmpty()) return refused(why);

  const QString bill = latestBillOf(db, room);
  const QString userName = employeeName(db, user);

  if (mode == QLatin1String("0")) {
    db.exec(QStringLiteral("insert into zy_cleanyy (froomname, fsygid, fsygname, frygid, frygname, fbdatetime, ftext, "
                           "fstate, fpfstate) values (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
            {room, user, userName, kEmptyText, kEmptyText, ctx.clock.now(),
             QStringLiteral("请到") + room + QStringLiteral("房间清洁卫生"), announcement_state::kOpen, play_state::kNotPlayed});
    db.exec(QStringLiteral("update zy_room set fstate = ?, ffzstate = ? where froomname = ?"),
            {room_state::kCleaning, kEmptyText, room});
    db.exec(QStringLiteral("delete from zy_xfdroombed where froomname = ?"), {room});
    store::RoomExclusions(db).clearRoom(room);
    recordCleaner(db, bill, user);
    return accepted(QStringLiteral("清洁请求发送成功"));
  }
  if (mode != QLatin1String("1")) return {};

  const QString floor = db.value(QStringLiteral("select flc from zy_room where froomname = ?"), {room});
  db.exec(QStringLiteral("update zy_room set fstate = ? where froomname = ?"), {room_state::kFree, room});
  db.exec(QStringLiteral("update zy_cleanyy set fstate = ?, frygid = ?, frygname = ?, fedatetime = ? "
                         "where froomname = ? and fstate = ?"),
          {announcement_state::kConfirmed, user, userName, ctx.clock.now(), room, announcement_state::kOpen});
  db.exec(QStringLiteral("delete from zy_xfdroombed where froomname = ?"), {room});
  recordCleaner(db, bill, user);
  const QString next = db.value(
      QStringLiteral("select froomname from zy_cleanyy where fstate = ? and froomname in "
                     "(select froomname from zy_room where flc = ?)"),
      {announcement_state::kOpen, floor});
  store::RoomExclusions(db).clearRoom(room);
  if (next.isEmpty()) return accepted(QStringLiteral("清房成功"));
  return accepted(QStringLiteral("清房成功下个房间") + fullWidth(next));
}
