#include "gateway/devices/reminder_tick.h"

#include "gateway/core/context.h"
#include "gateway/devices/room_lights.h"
#include "gateway/devices/terminal_address.h"
#include "store/vocabulary/flags.h"
#include "store/vocabulary/line_items.h"
#include "store/tables/terminal_commands.h"

namespace {

struct ReminderKind {
  bool (*switchedOn)(const GatewaySettings&);
  bool fromNowToEnd;  // minutes counted from now to the planned end, else from the end to now
  const char* comparison;
  const char* flagColumn;  // "否" until this kind was sent for the line item
  const char* code;
  const char* word;
};

const ReminderKind kKinds[] = {
    {[](const GatewaySettings& s) { return s.remindBeforeEnd; }, true, "<=5", "fcz", "#30#0#", "5分钟催钟"},
    {[](const GatewaySettings& s) { return s.remindAtEnd; }, true, "<=0", "fcz1", "#30#1#", "0分钟催钟"},
    {[](const GatewaySettings&) { return true; }, false, ">=2", "fcz2", "#30#1#", "0分钟催钟"},
};

QString condition(const Dialect& d, const ReminderKind& k) {
  const QString minutes = k.fromNowToEnd ? d.minutesBetween(d.now(), QStringLiteral("fedatetime"))
                                         : d.minutesBetween(QStringLiteral("fedatetime"), d.now());
  // A mark the front desk left null counts as "否": its lines may be written without the marks.
  return QStringLiteral("fsdstate=? and %1%2 and (%3=? or %3 is null)")
      .arg(minutes, QLatin1String(k.comparison), QLatin1String(k.flagColumn));
}

}  // namespace

void ReminderTick::tick() {
  bool busy = remindRooms();
  busy = sendQueuedCommand() || busy;
  if (ctx_.settings.roomLights && !busy) refreshLights();
}

bool ReminderTick::remindRooms() {
  Db& db = ctx_.db;
  const Dialect& d = db.dialect();
  bool busy = false;
  for (const ReminderKind& k : kKinds) {
    if (!k.switchedOn(ctx_.settings)) continue;
    const QString where = condition(d, k);
    const QVariantList due = {service_state::kInService, flag::kNo};
    const QList<Row> rooms = db.rows(QStringLiteral("select distinct froomname from zy_xfclient where ") + where, due);
    if (!rooms.isEmpty()) busy = true;
    // One line item per room and kind in a tick; a second technician of the room comes next tick.
    for (const Row& room : rooms) {
      const QList<Row> first = db.rows(
          d.selectFirst(1, QStringLiteral("fid, fygid, froomname from zy_xfclient where froomname=? and %1 order by fid").arg(where)),
                                       QVariantList{room[0]} + due);
      if (first.isEmpty()) continue;
      const QString& lineId = first[0][0];
      const QString& technician = first[0][1];
      ctx_.console.line(room[0] + QStringLiteral("房间-") + technician + QStringLiteral("技师") +
                        QString::fromUtf8(k.word));
      const QList<Row> terminal =
          db.rows(QStringLiteral("select fip, fh from zy_room where froomname=?"), {room[0]});
      const QString address = terminal.isEmpty() ? QString() : terminal[0][0];
      const QString roomCode = terminal.isEmpty() ? QString() : terminal[0][1];
      const QString command = roomCode + QLatin1String(k.code) + technician + QLatin1Char('#');
      ctx_.console.line(QStringLiteral("发送") + command);
      sendToRoomTerminal(sender_, address, command);
      db.exec(QStringLiteral("update zy_xfclient set %1=? where fid=?").arg(QLatin1String(k.flagColumn)),
              {flag::kYes, lineId});
    }
  }
  return busy;
}

bool ReminderTick::sendQueuedCommand() {
  Db& db = ctx_.db;
  store::TerminalCommands commands(db);
  // Oldest first, so queued commands go out in the order they were queued.
  const std::optional<store::QueuedCommand> q = commands.oldestUnsent();
  if (!q) return false;
  const QString address = db.value(QStringLiteral("select fip from zy_room where fh=?"), {q->roomCode});
  ctx_.console.line(QStringLiteral("发送") + q->command);
  sendToRoomTerminal(sender_, address, q->command);
  commands.markSent(q->id);
  return true;
}

void ReminderTick::refreshLights() {
  for (const Row& r : ctx_.db.rows(QStringLiteral("select fh,fstate,ffzstate,fip from zy_room "))) {
    const QString command = lightCommand(r[0], r[1], r[2]);
    if (!command.isEmpty()) sendToRoomTerminal(sender_, r[3], command);
  }
}
