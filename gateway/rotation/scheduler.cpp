#include "gateway/rotation/scheduler.h"

#include <QHash>
#include <QSet>
#include <stdexcept>

#include "gateway/core/console.h"
#include "gateway/core/context.h"
#include "gateway/core/settings.h"
#include "gateway/rotation/rotation_words.h"
#include "gateway/rotation/technician_call.h"
#include "store/clock.h"
#include "store/db.h"

namespace {

const QString kSetOn = QStringLiteral("1");

// Hours "00" to "08" belong to the night of the previous day.
bool afterMidnight(const QString& hour) {
  return hour.size() == 2 && hour >= QLatin1String("00") && hour <= QLatin1String("08");
}

// The moment a shift ending at `end` ("HH:mm:ss") counts as over, as "yyyy-MM-dd HH:mm:ss":
// an end after midnight falls on the morning after the working day; the hours after midnight
// still belong to the day before.
QString shiftOverAt(const QDateTime& now, const QString& end) {
  const QDate today = now.date();
  const bool nightNow = afterMidnight(now.toString(QStringLiteral("HH")));
  QDate day;
  if (afterMidnight(end.left(2))) day = nightNow ? today : today.addDays(1);
  else day = nightNow ? today.addDays(-1) : today;
  return day.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char(' ') + end;
}

QString minusQuarterHour(const QString& end) {
  const QTime t = QTime::fromString(end, QStringLiteral("HH:mm:ss"));
  if (!t.isValid()) throw std::invalid_argument("not a time of day (HH:mm:ss): " + end.toStdString());
  return t.addSecs(-15 * 60).toString(QStringLiteral("HH:mm:ss"));
}

}  // namespace

Scheduler::Scheduler(Db& db, const Clock& clock, const GatewaySettings& settings, Console& console)
    : db_(db), clock_(clock), settings_(settings), console_(console), board_(boardOf(settings.flzgz)) {}

void Scheduler::tick() {
  const QDateTime now = clock_.now();
  resetDutyFlags(now);
  sendOffDuty(now);
  circle(now);
  if (settings_.autolp == kSetOn) assignWaiting();
}

void Scheduler::resetDutyFlags(const QDateTime& now) {
  const QString hm = now.toString(QStringLiteral("HH:mm"));
  if (hm >= QLatin1String("12:00") && hm <= QLatin1String("12:10"))
    db_.exec(QStringLiteral("update zy_yg set fdb = ?"), {words::kOnDuty});
}

void Scheduler::sendOffDuty(const QDateTime& now) {
  if (settings_.fautoxb != kSetOn) return;
  const QString nowText = dateTimeText(now);
  const std::pair<const QString&, const QString&> shifts[] = {{words::kFixedShift, settings_.gdbxbtime},
                                                              {words::kEarlyShift, settings_.zbxbtime},
                                                              {words::kLateShift, settings_.wbxbtime},
                                                              {words::kMiddleShift, settings_.zhbxbtime}};
  for (const auto& [shift, end] : shifts) {
    if (nowText < shiftOverAt(now, end)) continue;
    db_.exec(QStringLiteral("update zy_yg set fstate = ? where fstate = ? and fbc = ? and fdb = ?"),
             {words::kOffDuty, words::kIdle, shift, words::kOnDuty});
  }
}

void Scheduler::circle(const QDateTime& now) {
  const QString time = now.toString(QStringLiteral("HH:mm:ss"));
  struct Window {
    const QString& shift;
    const QString& flag;
    const QString& begin;
    const QString& end;
  };
  const Window windows[] = {
      {words::kEarlyShift, settings_.zbqpflag, settings_.zbbqptime, settings_.zbeqptime},
      {words::kMiddleShift, settings_.zhbqpflag, settings_.zhbbqptime, settings_.zhbeqptime},
      {words::kLateShift, settings_.wbqpflag, settings_.wbbqptime, settings_.wbeqptime},
  };
  for (const Window& w : windows) {
    if (w.flag != kSetOn) continue;
    // The window closes a quarter of an hour before the configured end.
    if (time >= w.begin && time < minusQuarterHour(w.end))
      db_.exec(QStringLiteral("update zy_yg set fstate = ? where fstate = ? and fbc = ? and fdb = ?"),
               {words::kCircled, words::kIdle, w.shift, words::kOnDuty});
  }
}

int Scheduler::assignWaiting() {
  if (board_ == Board::None) return 0;
  const QList<Row> waiting = db_.rows(
      QStringLiteral("select fid, froomname, fsex, fspname from zy_xfclient where fygid = '' and fsex <> '' "
                     "and fld = ? and fddtime is not null order by fddtime"),
      {words::kRotationOrder});
  // Within a pass technicians only ever leave the board, so a demand that found nobody is not asked again.
  QSet<QString> nobodyFor;
  int assigned = 0;
  for (const Row& line : waiting) {
    const QString& id = line.value(0);
    const QString& room = line.value(1);
    const QString sex = line.value(2) == words::kFemale ? words::kFemale : words::kMale;
    const QString& item = line.value(3);
    const QString demand = room + QChar(0x1F) + item + QChar(0x1F) + sex;
    if (nobodyFor.contains(demand)) continue;
    const QList<BoardPick> picks = pickFromBoard(db_, board_, room, item, sex, 1);
    if (picks.isEmpty()) {
      nobodyFor.insert(demand);
      continue;
    }
    const BoardPick& t = picks.first();
    const QString text = t.id + QStringLiteral("号,") + item + QStringLiteral(",系统轮钟,") + room + QStringLiteral("房");
    Transaction unit(db_);
    db_.exec(QStringLiteral("update zy_xfclient set fygid = ?, fygname = ?, fld = ?, fddtime = %1 where fid = ?")
                 .arg(db_.dialect().now()),
             {t.id, t.name, words::kRotationOrder, id});
    writeTechnicianCall(db_, {room, t.id, t.name, item, text, clock_.now(), true});
    if (t.state == words::kIdle)
      db_.exec(QStringLiteral("update zy_yg set flztime = fsdtime, fstate = ?, fsdtime = %1 where fygid = ?")
                   .arg(db_.dialect().now()),
               {words::kBusy, t.id});
    unit.commit();
    console_.line(text);
    ++assigned;
  }
  return assigned;
}

void runSchedulerPass(Context& ctx) { Scheduler(ctx.db, ctx.clock, ctx.settings, ctx.console).tick(); }
