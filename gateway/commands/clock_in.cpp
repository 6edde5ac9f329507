#include "gateway/commands/clock_in.h"

#include <stdexcept>

#include "gateway/commands/shared_lookups.h"
#include "gateway/commands/value_rules.h"
#include "gateway/core/reply.h"
#include "store/tables/bills.h"
#include "store/tables/items.h"
#include "store/tables/line_items.h"
#include "store/tables/technician_calls.h"
#include "store/vocabulary/announcements.h"
#include "store/vocabulary/line_items.h"
#include "store/vocabulary/technicians.h"

namespace gateway {

namespace {

// Points the technician to the room of their earliest waiting assignment, or gives the fallback.
QString waitingAssignmentReply(store::Db& db, const QString& tech, const QString& fallback) {
  const QString room = store::LineItems(db).earliestRoomInState(tech, store::service_state::kWaiting);
  if (room.isEmpty()) return fallback;
  return replyBody(ReplyCode::F4, QStringLiteral("请到") + fullWidth(room) + QStringLiteral("房起钟，起钟失败"), tech);
}

}  // namespace

QString clockIn(Context& ctx, const QString& employeeCard, const QString& roomCode) {
  store::Db& db = ctx.db;

  const QString tech = employeeOfCard(db, employeeCard, store::department::kTechnician);
  if (tech.isEmpty()) return refused(QStringLiteral("技师不存在，上钟失败"));
  const auto [room, bill, billState] = store::Bills(db).ofRoomCode(roomCode);
  if (room.isEmpty()) return refused(QStringLiteral("房间不存在，上钟失败"));
  if (bill.isEmpty()) return waitingAssignmentReply(db, tech, refused(QStringLiteral("未开房，上钟失败")));

  store::LineItems lines(db);
  const QString busyIn = lines.roomInStateElsewhere(tech, store::service_state::kInService, room);
  if (!busyIn.isEmpty()) return replyBody(ReplyCode::F4, fullWidth(busyIn) + QStringLiteral("房未下钟不能起钟"), tech);

  const store::ServiceLines mine = lines.serviceLinesOf(bill, room, tech, store::service_state::kWaiting);
  if (!mine.any)
    return waitingAssignmentReply(db, tech, replyBody(ReplyCode::F4, QStringLiteral("未被派工，上钟失败"), tech));
  // The line that waits is the one to start: her earlier, finished service on the bill or an add-on
  // booked before it has another item and another length.
  const std::optional<store::ServiceLine>& waiting = mine.firstIn;
  if (!waiting) return replyBody(ReplyCode::F3, QStringLiteral("已起钟，上钟成功"), tech);

  const QString serverNow = db.value(QStringLiteral("select getdate()"));
  // Length and name come from one row: the name is only shown once the length is good.
  const std::optional<store::NamedPrice> terms = store::Items(db).durationAndNameOf(waiting->itemId);
  const QString duration = terms ? terms->price : QString();
  // Compared as text: a minus sign (or any sign or leading space) sorts before "0".
  if (duration.isEmpty() || duration < QLatin1String("0")) return {};
  qint64 seconds = 0;
  if (__builtin_mul_overflow(wholeNumber(duration), qint64(60), &seconds))
    throw std::overflow_error("service duration out of range");
  const QDateTime end = ctx.clock.now().addSecs(seconds);
  const QString itemName = terms->name;

  lines.startService(bill, room, tech, store::service_state::kWaiting, store::service_state::kInService,
                     store::parseDateTimeText(serverNow), end);
  store::TechnicianCalls(db).confirm(room, tech);
  return replyBody(ReplyCode::F3, itemName + QStringLiteral("起钟成功"), tech);
}

}  // namespace gateway
