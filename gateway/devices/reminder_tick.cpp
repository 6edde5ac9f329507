#include "gateway/devices/reminder_tick.h"

#include "gateway/core/context.h"
#include "gateway/devices/room_lights.h"
#include "gateway/devices/terminal_address.h"
#include "store/tables/line_items.h"
#include "store/tables/rooms.h"
#include "store/tables/terminal_commands.h"
#include "store/vocabulary/flags.h"
#include "store/vocabulary/line_items.h"

namespace gateway {

namespace {

struct Reminder {
  bool (*switchedOn)(const GatewaySettings&);
  // Minutes counted from now to the planned end (else from the end to now), the comparison and the
  // mark that stays "否" until this kind was sent for the line item.
  store::ReminderKind due;
  const char* code;
  const char* word;
};

const Reminder kKinds[] = {
    {[](const GatewaySettings& s) { return s.remindBeforeEnd; }, {true, "<=5", "fcz"}, "#30#0#", "5分钟催钟"},
    {[](const GatewaySettings& s) { return s.remindAtEnd; }, {true, "<=0", "fcz1"}, "#30#1#", "0分钟催钟"},
    {[](const GatewaySettings&) { return true; }, {false, ">=2", "fcz2"}, "#30#1#", "0分钟催钟"},
};

}  // namespace

void ReminderTick::tick() {
  bool busy = remindRooms();
  busy = sendQueuedCommand() || busy;
  if (ctx_.settings.roomLights && !busy) refreshLights();
}

bool ReminderTick::remindRooms() {
  store::Db& db = ctx_.db;
  store::LineItems lines(db);
  bool busy = false;
  for (const Reminder& k : kKinds) {
    if (!k.switchedOn(ctx_.settings)) continue;
    const QStringList rooms = lines.roomsWithReminderDue(k.due, store::service_state::kInService, store::flag::kNo);
    if (!rooms.isEmpty()) busy = true;
    // One line item per room and kind in a tick; a second technician of the room comes next tick.
    for (const QString& room : rooms) {
      const std::optional<store::DueLine> first =
          lines.firstLineWithReminderDue(k.due, room, store::service_state::kInService, store::flag::kNo);
      if (!first) continue;
      const QString& lineId = first->id;
      const QString& technician = first->technician;
      ctx_.console.line(room + QStringLiteral("房间-") + technician + QStringLiteral("技师") +
                        QString::fromUtf8(k.word));
      const std::optional<store::RoomTerminal> terminal = store::Rooms(db).terminalOf(room);
      const QString address = terminal ? terminal->address : QString();
      const QString roomCode = terminal ? terminal->code : QString();
      const QString command = roomCode + QLatin1String(k.code) + technician + QLatin1Char('#');
      ctx_.console.line(QStringLiteral("发送") + command);
      sendToRoomTerminal(sender_, address, command);
      lines.markReminded(k.due, lineId, store::flag::kYes);
    }
  }
  return busy;
}

bool ReminderTick::sendQueuedCommand() {
  store::Db& db = ctx_.db;
  store::TerminalCommands commands(db);
  // Oldest first, so queued commands go out in the order they were queued.
  const std::optional<store::QueuedCommand> q = commands.oldestUnsent();
  if (!q) return false;
  const QString address = store::Rooms(db).addressOfCode(q->roomCode);
  ctx_.console.line(QStringLiteral("发送") + q->command);
  sendToRoomTerminal(sender_, address, q->command);
  commands.markSent(q->id);
  return true;
}

void ReminderTick::refreshLights() {
  for (const store::RoomLight& r : store::Rooms(ctx_.db).lights()) {
    const QString command = lightCommand(r.code, r.state, r.serviceFlag);
    if (!command.isEmpty()) sendToRoomTerminal(sender_, r.address, command);
  }
}

}  // namespace gateway
