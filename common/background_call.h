#pragma once
#include <QObject>
#include <functional>

class QThread;

namespace common {

// One blocking call (a gateway exchange) run on a thread of its own, its answer taken back on the
// owner's thread, so that the window's thread never waits for the network. The work writes its
// answer where the owner reads it in `done`; the thread has ended by then.
class BackgroundCall : public QObject {
  Q_OBJECT
 public:
  using Step = std::function<void()>;
  BackgroundCall() = default;
  // Waits for a call in flight: its work may use what the owner holds.
  ~BackgroundCall() override;

  // While this says so (a unit of work is open and a nested event loop inside it reached the
  // answer), the answer is taken 50 ms later instead, as TickTimer puts off a tick.
  void setBusyCheck(std::function<bool()> busy) { busy_ = std::move(busy); }
  bool inFlight() const { return thread_ != nullptr; }
  // Starts work on a new thread; done runs on this object's thread once work has finished and
  // the call is over. Does nothing while a call is in flight.
  void start(Step work, Step done);
  // Waits for a call in flight and ends it without running its done; true when there was one,
  // so that a closing owner can still take its answer.
  bool endNow();

 private:
  void finished();

  std::function<bool()> busy_;
  QThread* thread_ = nullptr;
  Step done_;
};

}  // namespace common
