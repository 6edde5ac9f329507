#include "common/tick_timer.h"

#include "common/log.h"
#include "store/db.h"

namespace common {

TickTimer::TickTimer(int intervalMs, const QLoggingCategory& (*log)(), QObject* parent) : QObject(parent), log_(log) {
  timer_.setInterval(intervalMs);
  timer_.setSingleShot(true);
  connect(&timer_, &QTimer::timeout, this, &TickTimer::tick);
}

void TickTimer::start() {
  enabled_ = true;
  // A second start leaves the countdown under way alone.
  if (!timer_.isActive()) timer_.start();
}

void TickTimer::stop() {
  enabled_ = false;
  timer_.stop();
}

void TickTimer::tick() {
  // The single-shot timer is off while the body runs; the interval counts from the tick's end.
  timer_.stop();
  if (busy_ && busy_()) {
    qCDebug(log_) << "tick put off: a unit of work is still running";
    if (enabled_) timer_.start();
    return;
  }
  try {
    // A tick's work lost as a deadlock victim runs once more at once; the next tick is far.
    if (body_) store::onceMoreIfDeadlockVictim(body_);
  } catch (...) {
    qCWarning(log_) << "tick failed:" << currentReason();
  }
  try {
    if (afterTick_) afterTick_();
  } catch (...) {
    qCWarning(log_) << "after a tick:" << currentReason();
  }
  emit ticked();
  if (enabled_) timer_.start();
}

}  // namespace common
