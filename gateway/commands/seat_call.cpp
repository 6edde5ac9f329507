#include "gateway/commands/seat_call.h"

#include "gateway/commands/command_support.h"
#include "gateway/core/reply.h"
#include "store/tables/rooms.h"
#include "store/vocabulary/announcements.h"
#include "store/vocabulary/rooms.h"

QString seatCall(Context& ctx, const QString& seatNumber, const QString& roomCode) {
  Db& db = ctx.db;
  const QString room = roomNameOf(db, roomCode);
  if (room.isEmpty()) return refused(QStringLiteral("房间号配置不正确"));

  const QString done = accepted(QStringLiteral("呼叫服务成功"));
  // Any unconfirmed announcement of the room within one minute boundary of the server's time
  // (the opening announcement included) already brings someone.
  const QString recent = QStringLiteral("select fid from zy_jshuiyy where froomname = ? and fstate = ? and %1 <= 1")
                             .arg(db.dialect().minutesBetween(QStringLiteral("fdatetime"), db.dialect().now()));
  if (db.exists(recent, {room, announcement_state::kOpen})) return done;

  db.exec(QStringLiteral("insert into zy_jshuiyy (froomname, fsender, fshuiname, fcount, ftext, fdatetime, fstate) "
                         "values (?, ?, ?, ?, ?, ?, ?)"),
          {room, kEmptyText, desk_request::kServiceCall, kEmptyText,
           room + QStringLiteral("号房，第") + seatNumber + QStringLiteral("号座位需要服务"), ctx.clock.now(),
           announcement_state::kOpen});
  store::Rooms(db).setServiceFlag(room, room_service_flag::kServiceCall);
  return done;
}
