// What a long load shows while it runs: after a second, one line on a terminal's standard
// error, "ropereplay: loading NAME... 3 s", rewritten in place each second and erased when
// the load ends, so that the report lines after it are as without it.
#pragma once

#include <condition_variable>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>

namespace ropebench::replay {

class LoadProgress {
 public:
  // Shows nothing unless `shown` (standard error is a terminal).
  LoadProgress(std::ostream& err, std::string name, bool shown);
  ~LoadProgress();
  LoadProgress(const LoadProgress&) = delete;
  LoadProgress& operator=(const LoadProgress&) = delete;

 private:
  void show();

  std::ostream& err_;
  std::string name_;
  std::mutex mutex_;
  std::condition_variable done_;
  bool finished_ = false;
  std::thread thread_;
};

}  // namespace ropebench::replay
