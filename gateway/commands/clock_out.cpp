#include "gateway/commands/clock_out.h"

#include <stdexcept>

#include "gateway/commands/command_support.h"
#include "store/vocabulary/line_items.h"
#include "store/vocabulary/technicians.h"
#include "gateway/core/reply.h"
#include "gateway/rotation/scheduler.h"

namespace {

struct NextAssignment {
  QString room, order, item;
};

// The technician's earliest waiting line in another room; one row, so the three values belong together.
NextAssignment nextAssignment(Db& db, const QString& tech, const QString& room) {
  const Dialect& d = db.dialect();
  const QList<Row> rows = db.rows(
      d.selectFirst(1, QStringLiteral("froomname, fld, fspname from zy_xfclient where fygid = ? and fsdstate = ? "
                                      "and froomname <> ? order by fddtime")),
      {tech, service_state::kWaiting, room});
  if (rows.isEmpty()) return {};
  return {rows.first().value(0), rows.first().value(1), rows.first().value(2)};
}

QDateTime dateTimeOf(const QString& text, const char* what) {
  const QDateTime t = parseDateTimeText(text);
  if (!t.isValid()) throw std::invalid_argument(std::string(what) + " is not a date-time: " + text.toStdString());
  return t;
}

}  // namespace

QString clockOut(Context& ctx, const QString& employeeCard, const QString& roomCode) {
  Db& db = ctx.db;
  const QString tech = employeeOfCard(db, employeeCard, department::kTechnician);
  if (tech.isEmpty()) return refused(QStringLiteral("技师不存在，下钟失败"));
  const QString room = roomNameOf(db, roomCode);
  if (room.isEmpty()) return refused(QStringLiteral("房间不存在"));
  const QString bill = openBillOf(db, room);
  if (bill.isEmpty()) return refused(QStringLiteral("未开房，下钟失败"));
  const QString serverNow = db.value(QStringLiteral("select getdate()"));

  const QString mine = QStringLiteral(" from zy_xfclient where fxfdid = ? and fygid = ? and froomname = ?");
  const QVariantList key{bill, tech, room};
  QString state = db.value(QStringLiteral("select fsdstate") + mine, key);
  if (state.isEmpty()) return replyBody(ReplyCode::F4, QStringLiteral("未在该房间起钟，落钟失败"), tech);
  if (state == service_state::kWaiting) return replyBody(ReplyCode::F4, QStringLiteral("请先上钟，下钟失败"), tech);
  if (state == service_state::kFinished) {
    if (!db.exists(QStringLiteral("select fid") + mine + QStringLiteral(" and fsdstate = ?"),
                   {bill, tech, room, service_state::kInService}))
      return replyBody(ReplyCode::F4, QStringLiteral("重复下钟"), tech);
    state = service_state::kInService;
  }

  const QString plannedEnd =
      db.value(QStringLiteral("select fedatetime") + mine + QStringLiteral(" and fsdstate = ?"), {bill, tech, room, service_state::kInService});
  if (!ctx.settings.earlyClockOutMinutes)
    throw std::invalid_argument("ftqxd in connect.ini is not a whole number of minutes");
  const qint64 margin = *ctx.settings.earlyClockOutMinutes;
  QDateTime end = parseDateTimeText(plannedEnd);
  if (margin != 0) end = dateTimeOf(plannedEnd, "planned end").addSecs(-margin * 60);
  if (state != service_state::kInService) return replyBody(ReplyCode::F3, QStringLiteral("重复下钟，下钟成功"), tech);

  const QString item = db.value(QStringLiteral("select fspid") + mine, key);
  const QString duration = db.value(QStringLiteral("select ftimelong from zy_sp where fspid = ?"), {item});
  // Compared as text, as clock-in does: a minus sign sorts before "0".
  if (duration.isEmpty() || duration < QLatin1String("0")) return {};
  wholeNumber(duration);

  if (!end.isValid()) end = dateTimeOf(plannedEnd, "planned end");
  if (dateTimeOf(serverNow, "server time") > end) {
    db.exec(QStringLiteral("update zy_xfclient set fsdstate = ?, fedatetime = ?") +
                QStringLiteral(" where fxfdid = ? and fygid = ? and froomname = ?"),
            {service_state::kFinished, db.dialect().dateTimeValue(dateTimeOf(serverNow, "server time")), bill, tech, room});
    NextAssignment next = nextAssignment(db, tech, room);
    if (!next.room.isEmpty())
      return replyBody(ReplyCode::F3,
                       QStringLiteral("下钟成功") + fullWidth(next.room) + QStringLiteral("房，") + next.order + next.item,
                       tech);
    releaseTechnician(db, tech);
    runSchedulerPass(ctx);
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
  return replyBody(ReplyCode::F4,
                   QStringLiteral("还有") + fullWidth(QString::number(left)) + QStringLiteral("分钟下钟，未到下点时间"), tech);
}
