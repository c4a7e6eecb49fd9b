#include "driver/timed_replay.h"

#include <charconv>
#include <cstdint>
#include <string>

#include "driver/clock.h"
#include "driver/replay.h"
#include "io/out_stream.h"

namespace ropebench {
namespace {

std::string reportLine(std::int64_t elapsed) {
  char digits[20];
  const std::to_chars_result written = std::to_chars(digits, digits + sizeof digits, elapsed);
  std::string line = "took ";
  line.append(digits, written.ptr);
  line += " ms\n";
  return line;
}

}  // namespace

void timedReplay(const Trace& trace) {
  const std::int64_t start = toMilliseconds(readClock());
  std::int64_t end;
  {
    const Rope rope = replay(trace);
    end = toMilliseconds(readClock());
    // The rope is released here, after the end reading: freeing its nodes is not part of
    // the replay being measured.
  }
  OutStream& out = stdOut();
  output(out, reportLine(end - start));
  flushOut(out);
}

}  // namespace ropebench
