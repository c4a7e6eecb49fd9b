// Runs code that ends the process in a forked child, with its standard output and
// standard error captured.
#pragma once

#include <functional>
#include <string>

namespace ropebench::test_support {

struct ChildResult {
  bool exited = false;  // false when ended by a signal
  int status = -1;      // the exit status when it exited
  std::string standardOutput;
  std::string standardError;
};

// `body` runs in the child with descriptors 1 and 2 on fresh files and must end the
// process itself; returning or throwing ends the child with status 99 or 98. Do not use
// test assertions inside `body`: they would be lost with the child.
ChildResult runInChild(const std::function<void()>& body);

}  // namespace ropebench::test_support
