// Minor page faults: the first touch of a fresh page of memory, which the kernel pays
// for on the structure's behalf.
#pragma once

#include <sys/resource.h>

#include <cstdint>

namespace ropebench::bench {

// Minor page faults this process has taken so far.
inline std::int64_t minorFaults() {
  struct rusage usage {};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_minflt;
}

}  // namespace ropebench::bench
