/*
 * Runs one step on a worker thread, then brings control back through a queued connection to this
 * object's thread, where the second step runs.
 */
#include "common/background_call.h"

#include <QThread>
#include <QTimer>

namespace common {

BackgroundCall::~BackgroundCall() { endNow(); }

void BackgroundCall::start(Step work, Step done) {
  if (thread_) return;
  done_ = std::move(done);
  thread_ = QThread::create(std::move(work));
  connect(thread_, &QThread::finished, this, &BackgroundCall::finished, Qt::QueuedConnection);
  thread_->start();
}

bool BackgroundCall::endNow() {
  if (!thread_) return false;
  thread_->wait();
  delete thread_;
  thread_ = nullptr;
  return true;
}

void BackgroundCall::finished() {
  if (!thread_) return;
  thread_->wait();  // finished comes just before the thread's very end
  if (busy_ && busy_()) {
    QTimer::singleShot(50, this, &BackgroundCall::finished);
    return;
  }
  endNow();
  // Moved out before it runs, so that done may start the next call, which sets done_ anew.
  const Step done = std::move(done_);
  done();
}

}  // namespace common
