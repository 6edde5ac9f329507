#pragma once
#include <QDateTime>
#include <QString>

#include "gateway/rotation/board.h"

namespace store {
class Db;
class Clock;
}  // namespace store

namespace gateway {

class Console;
struct Context;
struct GatewaySettings;

// The automatic scheduler's tick: keeps the technicians' states in step with the clock and gives
// waiting rotation line items the next idle technician. Every time rule reads the given clock.
class Scheduler {
 public:
  // The settings (read at start-up) must outlive the scheduler; the board is theirs (flzgz).
  Scheduler(store::Db& db, const store::Clock& clock, const GatewaySettings& settings, Console& console);

  // One pass: duty-flag reset, automatic off duty, circle windows, automatic assignment, in that
  // order. An error (a failed statement, an unreadable time setting) ends the pass there and is thrown.
  void tick();

  // The steps, each on its own.
  void resetDutyFlags(const QDateTime& now);
  void sendOffDuty(const QDateTime& now);
  void circle(const QDateTime& now);
  // Fills waiting rotation line items, oldest first; returns how many got a technician. Each
  // assignment is one transaction: the line, the technician call and the technician's state change
  // together or not at all.
  int assignWaiting();

 private:
  store::Db& db_;
  const store::Clock& clock_;
  const GatewaySettings& settings_;
  Console& console_;
  Board board_;
};

// One pass at once, from a terminal command's context: the clock-out that frees a technician runs
// one, whether or not the timer is on.
void runSchedulerPass(Context& ctx);

}  // namespace gateway
