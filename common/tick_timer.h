#pragma once
#include <QLoggingCategory>
#include <QObject>
#include <QTimer>
#include <functional>

namespace common {

// A timer that is off while its tick runs, so ticks never overlap, and is always re-armed after
// it (while started), even when the tick throws: the error ends that tick only and its reason
// goes to the log category. The after-tick step runs after every tick, also a failed one; the
// programs use it to roll back a transaction a tick left open, so each tick starts clean.
class TickTimer : public QObject {
  Q_OBJECT
 public:
  using Body = std::function<void()>;
  TickTimer(int intervalMs, const QLoggingCategory& (*log)(), QObject* parent = nullptr);
  void setBody(Body body) { body_ = std::move(body); }
  void setAfterTick(Body step) { afterTick_ = std::move(step); }
  // While this says so (a unit of work is running and a nested event loop inside it reached the
  // timer), the tick is put off to the next interval: it must neither run beside the unit nor
  // end it.
  void setBusyCheck(std::function<bool()> busy) { busy_ = std::move(busy); }
  void setInterval(int ms) { timer_.setInterval(ms); }
  void start();
  void stop();
  bool isActive() const { return enabled_; }
  int intervalMs() const { return timer_.interval(); }
  // Runs one tick now, as the timer would.
  void tick();

 signals:
  void ticked();

 private:
  QTimer timer_;
  Body body_;
  Body afterTick_;
  std::function<bool()> busy_;
  const QLoggingCategory& (*log_)();
  bool enabled_ = false;
};

}  // namespace common
