#include "gateway/commands/seat_call.h"

#include "gateway/commands/shared_lookups.h"
#include "gateway/commands/value_rules.h"
#include "gateway/core/reply.h"
#include "store/tables/desk_requests.h"
#include "store/tables/rooms.h"
#include "store/vocabulary/announcements.h"
#include "store/vocabulary/rooms.h"

namespace gateway {

QString seatCall(Context& ctx, const QString& seatNumber, const QString& roomCode) {
  store::Db& db = ctx.db;
  const QString room = roomNameOf(db, roomCode);
  if (room.isEmpty()) return refused(QStringLiteral("房间号配置不正确"));

  const QString done = accepted(QStringLiteral("呼叫服务成功"));
  // A seat call of the room still open within one minute boundary of the server's time already
  // brings someone; any other announcement (an opening, a goods order) is no answer to this call.
  store::DeskRequests requests(db);
  if (requests.openWithinAMinute(room, store::desk_request::kServiceCall)) return done;

  requests.request({.room = room,
                    .sender = store::kEmptyText,
                    .what = store::desk_request::kServiceCall,
                    .count = store::kEmptyText,
                    .text = room + QStringLiteral("号房，第") + seatNumber + QStringLiteral("号座位需要服务"),
                    .at = ctx.clock.now()});
  store::Rooms(db).setServiceFlag(room, store::room_service_flag::kServiceCall);
  return done;
}

}  // namespace gateway
