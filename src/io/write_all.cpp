/*
 * Drains a stream's buffer to its descriptor: flushBuffer passes the pending bytes to writeAll,
 * which loops until all are taken or raises.
 */
#include <sys/types.h>

#include <cerrno>

#include "io/failure.h"
#include "io/out_stream_state.h"
#include "io/system_calls.h"

namespace ropebench {

void writeAll(OutStream& stream, const char* bytes, std::size_t count) {
  SystemCalls& calls = systemCalls();
  std::size_t written = 0;
  while (written < count) {
    const ssize_t n = calls.write(stream.descriptor, bytes + written, count - written);
    if (n < 0) {
      if (errno == EINTR) continue;
      raise(Failure::sysErr(errno));
    }
    if (n == 0) raise(Failure::fail("partial write"));
    // After 1000 of 4096 bytes, the next call starts at offset 1000 and asks for 3096.
    written += static_cast<std::size_t>(n);
  }
}

void flushBuffer(OutStream& stream) {
  const std::int32_t pending = stream.fill;
  stream.fill = 0;
  if (pending > 0) writeAll(stream, stream.buffer.get(), static_cast<std::size_t>(pending));
}

}  // namespace ropebench
