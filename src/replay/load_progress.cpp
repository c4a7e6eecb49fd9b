/*
 * Redraws a seconds counter from a thread of its own until the destructor sets finished_ under the
 * mutex, wakes the thread and joins it.
 */
#include "replay/load_progress.h"

#include <chrono>

namespace ropebench::replay {

LoadProgress::LoadProgress(std::ostream& err, std::string name, bool shown)
    : err_(err), name_(std::move(name)) {
  if (shown) thread_ = std::thread([this] { show(); });
}

LoadProgress::~LoadProgress() {
  if (!thread_.joinable()) return;
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    finished_ = true;
  }
  done_.notify_one();
  thread_.join();
}

void LoadProgress::show() {
  std::unique_lock<std::mutex> lock(mutex_);
  bool drawn = false;
  for (int seconds = 1;; ++seconds) {
    // Waiting releases the lock, so the destructor can set finished_ meanwhile; the predicate also
    // catches a flag set before the wait began.
    if (done_.wait_for(lock, std::chrono::seconds(1), [this] { return finished_; })) break;
    err_ << "\rropereplay: loading " << name_ << "... " << seconds << " s" << std::flush;
    drawn = true;
  }
  if (drawn) err_ << "\r\033[K" << std::flush;  // back to the line's start, erased
}

}  // namespace ropebench::replay
