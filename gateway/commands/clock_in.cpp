#include "gateway/commands/clock_in.h"

#include <stdexcept>

#include "gateway/commands/command_support.h"
#include "gateway/core/reply.h"
#include "store/vocabulary/announcements.h"
#include "store/vocabulary/line_items.h"
#include "store/vocabulary/technicians.h"
#include "store/tables/technician_calls.h"

namespace {

// Points the technician to the room of their earliest waiting assignment, or gives the fallback.
QString waitingAssignmentReply(Db& db, const QString& tech, const QString& fallback) {
  const QString room = db.value(
      QStringLiteral("select froomname from zy_xfclient where fygid = ? and fsdstate = ? order by fddtime"),
      {tech, service_state::kWaiting});
  if (room.isEmpty()) return fallback;
  return replyBody(ReplyCode::F4, QStringLiteral("请到") + fullWidth(room) + QStringLiteral("房起钟，起钟失败"), tech);
}

}  // namespace

QString clockIn(Context& ctx, const QString& employeeCard, const QString& roomCode) {
  Db& db = ctx.db;

  const QString tech = employeeOfCard(db, employeeCard, department::kTechnician);
  if (tech.isEmpty()) return refused(QStringLiteral("技师不存在，上钟失败"));
  const QString room = roomNameOf(db, roomCode);
  if (room.isEmpty()) return refused(QStringLiteral("房间不存在，上钟失败"));
  const QString bill = openBillOf(db, room);
  if (bill.isEmpty()) return waitingAssignmentReply(db, tech, refused(QStringLiteral("未开房，上钟失败")));

  const QString busyIn = db.value(
      QStringLiteral("select froomname from zy_xfclient where fygid = ? and fsdstate = ? and froomname <> ?"),
      {tech, service_state::kInService, room});
  if (!busyIn.isEmpty())
    return replyBody(ReplyCode::F4, fullWidth(busyIn) + QStringLiteral("房未下钟不能起钟"), tech);

  if (!db.exists(QStringLiteral("select fid from zy_xfclient where froomname = ? and fygid = ? and fxfdid = ?"),
                 {room, tech, bill}))
    return waitingAssignmentReply(db, tech, replyBody(ReplyCode::F4, QStringLiteral("未被派工，上钟失败"), tech));
  if (!db.exists(QStringLiteral("select fid from zy_xfclient where froomname = ? and fygid = ? and fsdstate = ?"),
                 {room, tech, service_state::kWaiting}))
    return replyBody(ReplyCode::F3, QStringLiteral("已起钟，上钟成功"), tech);

  const QString serverNow = db.value(QStringLiteral("select getdate()"));
  const QString item = db.value(
      QStringLiteral("select fspid from zy_xfclient where fxfdid = ? and froomname = ? and fygid = ?"),
      {bill, room, tech});
  const QString duration = db.value(QStringLiteral("select ftimelong from zy_sp where fspid = ?"), {item});
  // Compared as text: a minus sign (or any sign or leading space) sorts before "0".
  if (duration.isEmpty() || duration < QLatin1String("0")) return {};
  qint64 seconds = 0;
  if (__builtin_mul_overflow(wholeNumber(duration), qint64(60), &seconds))
    throw std::overflow_error("service duration out of range");
  const QDateTime end = ctx.clock.now().addSecs(seconds);
  const QString itemName = db.value(QStringLiteral("select fspname from zy_sp where fspid = ?"), {item});

  db.exec(QStringLiteral("update zy_xfclient set fsdstate = ?, fdatetime = ?, fedatetime = ? "
                         "where fxfdid = ? and froomname = ? and fygid = ? and fsdstate = ?"),
          {service_state::kInService, parseDateTimeText(serverNow), end, bill, room, tech, service_state::kWaiting});
  store::TechnicianCalls(db).confirm(room, tech);
  return replyBody(ReplyCode::F3, itemName + QStringLiteral("起钟成功"), tech);
}
