#include "gateway/rotation/scheduler.h"

#include <QHash>
#include <QSet>
#include <stdexcept>
#include <utility>

#include "gateway/core/console.h"
#include "gateway/core/context.h"
#include "gateway/core/settings.h"
#include "gateway/rotation/claim.h"
#include "store/clock.h"
#include "store/db.h"
#include "store/tables/line_items.h"
#include "store/tables/technician_calls.h"
#include "store/tables/technicians.h"
#include "store/vocabulary/announcements.h"
#include "store/vocabulary/flags.h"
#include "store/vocabulary/line_items.h"
#include "store/vocabulary/technicians.h"

namespace gateway {

namespace {

// Hours 00 to 08 belong to the night of the previous day.
bool afterMidnight(const QTime& t) { return t.hour() >= 0 && t.hour() <= 8; }

// The clock time to the second, as the settings are given.
QTime toTheSecond(const QTime& t) { return QTime(t.hour(), t.minute(), t.second()); }

// Whether a shift ending at `end` counts as over at `now`: an end after midnight falls on the
// morning after the working day; the hours after midnight still belong to the day before.
bool shiftOver(const QDateTime& now, const QTime& end) {
  const QDate today = now.date();
  const bool nightNow = afterMidnight(now.time());
  QDate day;
  if (afterMidnight(end))
    day = nightNow ? today : today.addDays(1);
  else
    day = nightNow ? today.addDays(-1) : today;
  return std::pair(today, toTheSecond(now.time())) >= std::pair(day, end);
}

QTime minusQuarterHour(const QTime& end) {
  if (!end.isValid()) throw std::invalid_argument("a circle window end is not a time of day");
  return end.addSecs(-15 * 60);
}

}  // namespace

Scheduler::Scheduler(store::Db& db, const store::Clock& clock, const GatewaySettings& settings, Console& console)
    : db_(db), clock_(clock), settings_(settings), console_(console), board_(settings.board) {}

void Scheduler::tick() {
  const QDateTime now = clock_.now();
  resetDutyFlags(now);
  sendOffDuty(now);
  circle(now);
  if (settings_.assignWhenShort) assignWaiting();
}

void Scheduler::resetDutyFlags(const QDateTime& now) {
  const QString hm = now.toString(QStringLiteral("HH:mm"));
  if (hm >= QLatin1String("12:00") && hm <= QLatin1String("12:10"))
    store::Technicians(db_).setDutyOfAll(store::duty::kOnDuty);
}

void Scheduler::sendOffDuty(const QDateTime& now) {
  if (!settings_.autoOffDuty) return;
  const std::pair<const QString&, const QTime&> shifts[] = {{store::shift::kFixed, settings_.fixedEnd},
                                                            {store::shift::kEarly, settings_.earlyEnd},
                                                            {store::shift::kLate, settings_.lateEnd},
                                                            {store::shift::kMiddle, settings_.middleEnd}};
  for (const auto& [shiftName, end] : shifts) {
    if (!shiftOver(now, end)) continue;
    store::Technicians(db_).setStateOfShiftOnDuty(shiftName, store::employee_state::kIdle,
                                                  store::employee_state::kOffDuty);
  }
}

void Scheduler::circle(const QDateTime& now) {
  const QTime time = toTheSecond(now.time());
  struct Window {
    const QString& shiftName;
    bool on;
    const QTime& begin;
    const QTime& end;
  };
  const Window windows[] = {
      {store::shift::kEarly, settings_.earlyCircle, settings_.earlyCircleFrom, settings_.earlyCircleTo},
      {store::shift::kMiddle, settings_.middleCircle, settings_.middleCircleFrom, settings_.middleCircleTo},
      {store::shift::kLate, settings_.lateCircle, settings_.lateCircleFrom, settings_.lateCircleTo},
  };
  for (const Window& w : windows) {
    if (!w.on) continue;
    // The window closes a quarter of an hour before the configured end.
    if (time >= w.begin && time < minusQuarterHour(w.end))
      store::Technicians(db_).setStateOfShiftOnDuty(w.shiftName, store::employee_state::kIdle,
                                                    store::employee_state::kCircled);
  }
}

int Scheduler::assignWaiting() {
  if (board_ == Board::None) return 0;
  store::LineItems lines(db_);
  const QList<store::UnassignedDemand> waiting = lines.unassignedDemands(store::order_kind::kRotation);
  // Within a pass technicians only ever leave the board, so a demand that found nobody is not asked again.
  QSet<QString> nobodyFor;
  int assigned = 0;
  for (const store::UnassignedDemand& line : waiting) {
    const QString& id = line.id;
    const QString& room = line.room;
    const QString sex = line.sex == store::sex::kFemale ? store::sex::kFemale : store::sex::kMale;
    const QString& item = line.itemName;
    const QString demand = room + QChar(0x1F) + item + QChar(0x1F) + sex;
    if (nobodyFor.contains(demand)) continue;
    // A technician another writer took since the pick is passed over and the board read again.
    for (int round = 0; round < 3; ++round) {
      const QList<BoardPick> picks = pickFromBoard(db_, board_, room, item, sex, 1);
      if (picks.isEmpty()) {
        nobodyFor.insert(demand);
        break;
      }
      const BoardPick& t = picks.first();
      const QString text =
          t.id + QStringLiteral("号,") + item + QStringLiteral(",系统轮钟,") + room + QStringLiteral("房");
      store::Db::Transaction unit(db_);
      // Claimed first, inside the unit: only a technician still idle is taken, with his board place kept.
      if (!store::Technicians(db_).claim(t.id, store::employee_state::kIdle, store::BoardPlace::SteppedOn)) continue;
      lines.assignDemand(id, t.id, t.name, store::order_kind::kRotation);
      store::TechnicianCalls(db_).add({room, t.id, t.name, item, text, clock_.now(), true});
      unit.commit();
      console_.line(text);
      ++assigned;
      break;
    }
  }
  return assigned;
}

void runSchedulerPass(Context& ctx) { Scheduler(ctx.db, ctx.clock, ctx.settings, ctx.console).tick(); }

}  // namespace gateway
