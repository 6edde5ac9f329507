#pragma once
#include <functional>

namespace sms {

// Called between batches of long desk work with what is done so far and the whole; the windows
// show it and process events there, so the desk never freezes.
using Progress = std::function<void(int done, int total)>;

// Rows queued per transaction: a failure leaves no half batch.
inline constexpr int kBatchRows = 200;

}  // namespace sms
