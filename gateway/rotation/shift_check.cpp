#include "gateway/rotation/shift_check.h"

#include <stdexcept>

#include "gateway/core/console.h"
#include "gateway/rotation/shift_change.h"
#include "store/clock.h"
#include "store/config.h"
#include "store/db.h"
#include "common/operator.h"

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

}  // namespace

ShiftCheck::ShiftCheck(Db& db, const Clock& clock, IniFile& ini, Board board, Console& console, bool rankByShift)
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
  Db::Transaction unit(db_);
  if (swap) swapShifts(db_);
  resetRanking(db_, clock_, board_, rankByShift_,
               renumberFixedShift ? FixedShiftNumbering::Renumbered : FixedShiftNumbering::Kept);
  if (resetAdjustments) db_.exec(QStringLiteral("update zy_yg set fjl = 0"));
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

  if (s.fdate != todayText && s.autohb == kSetOn && dailySwapDone_ != today) {
    swapAndRank(true, true, true);
    dailySwapDone_ = today;
    console_.line(kDone);
    ini_.write(QStringLiteral("fdate"), todayText);
  }
  if (s.fdate == todayText && s.fdshb == kSetOn && periodicSwapDone_ != today) {
    // The next date first: an interval that is not a number must stop the swap, not follow it.
    const QString next = today.addDays(days(s.fdatelong)).toString(QStringLiteral("yyyy-MM-dd"));
    swapAndRank(true, false, true);
    periodicSwapDone_ = today;
    console_.line(kDone);
    ini_.write(QStringLiteral("fdate"), next);
  }
}

void ShiftCheck::manualReset(common::Operator& op) {
  if (!op.confirm(kCaption, QStringLiteral("您确定要手动重置排位吗？"), common::Operator::Icon::Question)) return;
  readSettings();
  const bool swap = op.confirm(kCaption, QStringLiteral("是否更换技师班次"), common::Operator::Icon::Question);
  swapAndRank(swap, true, false);
  console_.line(kDone);
}
