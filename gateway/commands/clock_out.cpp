/*
 * Ends a technician's service in a room and tells them where to go next. clockOut finds the
 * service line on the room's bill and compares the server's time with the planned end, less the
 * configured margin. Too early, it answers with the minutes left. Otherwise it finishes the line,
 * then looks for a waiting assignment elsewhere, and only when there is none releases the
 * technician, runs the scheduler and looks again.
 */
#include "gateway/commands/clock_out.h"

#include <stdexcept>

#include "gateway/commands/shared_lookups.h"
#include "gateway/commands/value_rules.h"
#include "gateway/core/reply.h"
#include "gateway/rotation/scheduler.h"
#include "store/tables/bills.h"
#include "store/tables/items.h"
#include "store/tables/line_items.h"
#include "store/vocabulary/line_items.h"
#include "store/vocabulary/technicians.h"

namespace gateway {

namespace {

// An empty room means there is no assignment; callers test that field alone.
struct NextAssignment {
  QString room, order, item;
};

// The technician's earliest waiting line in another room; one row, so the three values belong together.
NextAssignment nextAssignment(store::Db& db, const QString& tech, const QString& room) {
  const std::optional<store::WaitingLine> next =
      store::LineItems(db).earliestLineInStateElsewhere(tech, store::service_state::kWaiting, room);
  if (!next) return {};
  return {next->room, next->orderKind, next->itemName};
}

// Throws where parsing alone would hand back an invalid time, so no comparison runs on one; what
// names the value in the message.
QDateTime dateTimeOf(const QString& text, const char* what) {
  const QDateTime t = store::parseDateTimeText(text);
  if (!t.isValid()) throw std::invalid_argument(std::string(what) + " is not a date-time: " + text.toStdString());
  return t;
}

}  // namespace

QString clockOut(Context& ctx, const QString& employeeCard, const QString& roomCode) {
  store::Db& db = ctx.db;
  const QString tech = employeeOfCard(db, employeeCard, store::department::kTechnician);
  if (tech.isEmpty()) return refused(QStringLiteral("技师不存在，下钟失败"));
  const auto [room, bill, billState] = store::Bills(db).ofRoomCode(roomCode);
  if (room.isEmpty()) return refused(QStringLiteral("房间不存在"));
  if (bill.isEmpty()) return refused(QStringLiteral("未开房，下钟失败"));
  const QString serverNow = db.value(QStringLiteral("select getdate()"));

  // Only service lines count: a tip or an add-on booked on the bill is nothing to clock out of.
  store::LineItems lines(db);
  // firstState is the state of the first service line, firstIn the first line that is in service;
  // on a bill with several lines they can differ.
  const store::ServiceLines mine = lines.serviceLinesOf(bill, room, tech, store::service_state::kInService);
  QString state = mine.firstState;
  if (state.isEmpty()) return replyBody(ReplyCode::F4, QStringLiteral("未在该房间起钟，落钟失败"), tech);
  if (state == store::service_state::kWaiting)
    return replyBody(ReplyCode::F4, QStringLiteral("请先上钟，下钟失败"), tech);
  const std::optional<store::ServiceLine>& serving = mine.firstIn;
  // An earlier finished line may hide one still running: with the first finished and the second in
  // service, the second is the one to end. With none running, this is a repeated swipe.
  if (state == store::service_state::kFinished) {
    if (!serving) return replyBody(ReplyCode::F4, QStringLiteral("重复下钟"), tech);
    state = store::service_state::kInService;
  }

  const QString plannedEnd = serving ? serving->endAt : QString();
  // Checked only here, so the replies above do not depend on the setting.
  if (!ctx.settings.earlyClockOutMinutes)
    throw std::invalid_argument("ftqxd in connect.ini is not a whole number of minutes");
  const qint64 margin = *ctx.settings.earlyClockOutMinutes;
  QDateTime end = store::parseDateTimeText(plannedEnd);
  // A planned end of 15:30 with a margin of 10 becomes 15:20.
  if (margin != 0) end = dateTimeOf(plannedEnd, "planned end").addSecs(-margin * 60);
  if (state != store::service_state::kInService)
    return replyBody(ReplyCode::F3, QStringLiteral("重复下钟，下钟成功"), tech);

  // The length of the service under way, not of an earlier line of hers on the bill.
  const QString duration = store::Items(db).durationOf(serving ? serving->itemId : QString());
  // Compared as text, as clock-in does: a minus sign sorts before "0".
  if (duration.isEmpty() || duration < QLatin1String("0")) return {};
  // The number itself is not used: the planned end on the line already holds the length.
  wholeNumber(duration);

  // Still invalid only when the margin is 0, since the other path has checked the text already;
  // this call then throws.
  if (!end.isValid()) end = dateTimeOf(plannedEnd, "planned end");
  // Strictly later: with an end of 15:20, a swipe at exactly 15:20 is still too early.
  if (dateTimeOf(serverNow, "server time") > end) {
    lines.endService(bill, tech, room, store::service_state::kFinished,
                     db.dialect().dateTimeValue(dateTimeOf(serverNow, "server time")));
    // An assignment already waiting comes first, with no release and no scheduler pass.
    NextAssignment next = nextAssignment(db, tech, room);
    if (!next.room.isEmpty())
      return replyBody(
          ReplyCode::F3,
          QStringLiteral("下钟成功") + fullWidth(next.room) + QStringLiteral("房，") + next.order + next.item, tech);
    // The release precedes the pass, which would otherwise run with the technician not yet
    // released.
    releaseTechnician(db, tech);
    runSchedulerPass(ctx);
    // Looked up again because the pass may have assigned a line.
    next = nextAssignment(db, tech, room);
    if (!next.room.isEmpty())
      return replyBody(ReplyCode::F3,
                       QStringLiteral("下钟成功，") + fullWidth(next.room) + QStringLiteral("房，") + next.order +
                           QStringLiteral("，") + next.item,
                       tech);
    return replyBody(ReplyCode::F3, QStringLiteral("下钟成功"), tech);
  }

  // The minutes left count on the gateway's clock, to the planned end without the margin.
  const qint64 left = qAbs(ctx.clock.now().secsTo(dateTimeOf(plannedEnd, "planned end"))) / 60;
  // Whole minutes, rounded down: 90 seconds show as 1. With a margin of 10 and a planned end of
  // 15:30, a swipe at 15:05 shows 25, though clocking out opens after 15:20.
  return replyBody(ReplyCode::F4,
                   QStringLiteral("还有") + fullWidth(QString::number(left)) + QStringLiteral("分钟下钟，未到下点时间"),
                   tech);
}

}  // namespace gateway
