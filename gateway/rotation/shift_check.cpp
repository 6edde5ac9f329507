#include "gateway/rotation/shift_check.h"

#include <stdexcept>

#include "common/log.h"
#include "common/operator.h"
#include "gateway/core/console.h"
#include "gateway/rotation/shift_change.h"
#include "store/clock.h"
#include "store/config.h"
#include "store/db.h"
#include "store/tables/shifts.h"
#include "store/tables/technicians.h"
#include "store/vocabulary/shift_swap.h"

namespace gateway {

namespace {

const QString kDone = QStringLiteral("更换技师班次成功！");
const QString kCaption = QStringLiteral("系统提示");
const QString kSetOn = QStringLiteral("1");

qint64 days(const QString& text) {
  bool ok = false;
  const qint64 n = text.trimmed().toLongLong(&ok);
  if (!ok) throw std::invalid_argument("fdatelong is not a whole number of days: " + text.toStdString());
  return n;
}

// The first date after today that lies whole periods on from a missed one.
QString nextDateAfter(const QDate& missed, const QDate& today, qint64 period) {
  if (period <= 0) throw std::invalid_argument("fdatelong must be at least one day to catch up a missed swap");
  const qint64 periods = missed.daysTo(today) / period + 1;
  return missed.addDays(periods * period).toString(QStringLiteral("yyyy-MM-dd"));
}

}  // namespace

ShiftCheck::ShiftCheck(store::Db& db, const store::Clock& clock, store::IniFile& ini, Board board, Console& console,
                       bool rankByShift)
    : db_(db), clock_(clock), ini_(ini), board_(board), console_(console), rankByShift_(rankByShift) {}

ShiftCheck::SwapSettings ShiftCheck::readSettings() {
  SwapSettings s;
  s.fdate = ini_.read(QStringLiteral("fdate"));
  s.autohb = ini_.read(QStringLiteral("autohb"));
  s.fdshb = ini_.read(QStringLiteral("fdshb"), QStringLiteral("0"));
  s.fdatelong = ini_.read(QStringLiteral("fdatelong"));
  rankByShift_ = ini_.read(QStringLiteral("fczpb"), QStringLiteral("0")) == kSetOn;
  return s;
}

void ShiftCheck::swapAndRank(bool swap, bool resetAdjustments, bool renumberFixedShift) {
  store::Db::Transaction unit(db_);
  if (swap) swapShifts(db_);
  resetRanking(db_, clock_, board_, rankByShift_,
               renumberFixedShift ? FixedShiftNumbering::Renumbered : FixedShiftNumbering::Kept);
  if (resetAdjustments) store::Technicians(db_).resetAdjustments();
  unit.commit();
}

void ShiftCheck::tick() {
  const QDateTime now = clock_.now();
  const QString hour = now.toString(QStringLiteral("HH"));
  if (hour == QLatin1String("00") || hour == QLatin1String("01") || hour == QLatin1String("03") ||
      hour == QLatin1String("04"))
    return;
  const SwapSettings s = readSettings();
  const QDate today = now.date();
  const QString todayText = today.toString(QStringLiteral("yyyy-MM-dd"));

  if (s.fdate != todayText && s.autohb == kSetOn) swapOnce(store::shift_swap::kDaily, todayText, s.fdate, true);
  if (s.fdshb != kSetOn) return;
  const QDate due = QDate::fromString(s.fdate, QStringLiteral("yyyy-MM-dd"));
  if (s.fdate == todayText) {
    // The next date first: an interval that is not a number must stop the swap, not follow it.
    const QString next = today.addDays(days(s.fdatelong)).toString(QStringLiteral("yyyy-MM-dd"));
    swapOnce(store::shift_swap::kPeriodic, next, s.fdate, false);
  } else if (due.isValid() && due < today) {
    // The date passed while the gateway was not running: swap now and keep the rhythm, the next
    // date whole periods on from the missed one.
    swapOnce(store::shift_swap::kPeriodic, nextDateAfter(due, today, days(s.fdatelong)), s.fdate, false);
  }
}

void ShiftCheck::swapOnce(const QString& kind, const QString& nextDate, const QString& fdateNow,
                          bool resetAdjustments) {
  const QDate day = clock_.now().date();
  bool claimed = false;
  {
    // The day's swap is claimed in the swap's own transaction: a crash or an unwritable connect.ini
    // after the commit never lets a restart swap again that day.
    store::Db::Transaction unit(db_);
    claimed = store::ShiftSwaps(db_).claimDay(day, kind, QDate::fromString(nextDate, Qt::ISODate), clock_.now());
    if (claimed) {
      swapAndRank(true, resetAdjustments, true);
      unit.commit();
    }
  }
  if (claimed) {
    ini_.write(QStringLiteral("fdate"), nextDate);
    console_.line(kDone);
    return;
  }
  // Swapped already today: fdate follows the record. Nothing changed in this check, so a file
  // that still cannot be written is only logged; the next check tries again.
  const QString recorded = store::ShiftSwaps(db_).recordedDate(day, kind);
  if (recorded.isEmpty() || recorded == fdateNow) return;
  try {
    ini_.write(QStringLiteral("fdate"), recorded);
  } catch (const std::exception& e) {
    qCWarning(lcRoomlink).noquote() << "shift check: fdate stays behind the day's swap:" << e.what();
  }
}

void ShiftCheck::manualReset(common::Operator& op) {
  if (!op.confirm(kCaption, QStringLiteral("您确定要手动重置排位吗？"), common::Operator::Icon::Question)) return;
  readSettings();
  const bool swap = op.confirm(kCaption, QStringLiteral("是否更换技师班次"), common::Operator::Icon::Question);
  swapAndRank(swap, true, false);
  console_.line(kDone);
}

}  // namespace gateway
