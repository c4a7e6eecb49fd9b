#include "io/out_stream.h"

#include <fcntl.h>

#include <cerrno>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

#include "io/failure.h"
#include "io/out_stream_state.h"
#include "io/system_calls.h"

namespace ropebench {
namespace {

[[noreturn]] void raiseFrom(const char* function, const OutStream& stream, Failure cause) {
  raise(Failure::io(function, stream.name, std::move(cause)));
}

// In block mode a flush failure is a flushOut failure; a line-buffered stream lets the
// cause through as it is. closeOut builds its own layer on top of what this raises.
void flushAsFlushOut(OutStream& stream) {
  if (stream.mode == BufferMode::LineBuffered) {
    flushBuffer(stream);
    return;
  }
  try {
    flushBuffer(stream);
  } catch (const FailureError& error) {
    raiseFrom("flushOut", stream, error.failure());
  }
}

bool fitsInBuffer(const OutStream& stream, std::string_view bytes, std::int32_t total) {
  if (total >= kStreamBufferSize) return false;
  return stream.mode == BufferMode::BlockBuffered || bytes.find('\n') == std::string_view::npos;
}

}  // namespace

StreamRef openOut(const std::string& name) {
  SystemCalls& calls = systemCalls();
  // Not retried on EINTR: only the write loop retries.
  const int descriptor = calls.open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
  if (descriptor < 0) {
    const int error = errno;  // before anything else can touch it
    raise(Failure::io("openOut", name, Failure::sysErr(error)));
  }
  try {
    return makeStream(descriptor, name, true);
  } catch (const FailureError& error) {
    // The stream never came to be, so nothing else would ever close this descriptor.
    calls.close(descriptor);
    raise(Failure::io("openOut", name, error.failure()));
  } catch (...) {
    calls.close(descriptor);
    throw;
  }
}

void output(OutStream& stream, std::string_view bytes) {
  if (stream.closed) raiseFrom("output", stream, Failure::bare(FailureKind::ClosedStream));
  try {
    constexpr std::int32_t kMaxCount = std::numeric_limits<std::int32_t>::max();
    if (bytes.size() > static_cast<std::size_t>(kMaxCount)) raise(Failure::fail("Sequence.length"));
    const auto length = static_cast<std::int32_t>(bytes.size());
    if (stream.fill > kMaxCount - length) raise(FailureKind::Overflow);
    const std::int32_t total = stream.fill + length;

    if (fitsInBuffer(stream, bytes, total)) {
      if (length > 0) std::memcpy(stream.buffer.get() + stream.fill, bytes.data(), bytes.size());
      stream.fill = total;
      return;
    }
    // Too big to wait, or a line on a terminal: the pending bytes go first, then the
    // string straight from the caller's memory.
    flushBuffer(stream);
    writeAll(stream, bytes.data(), bytes.size());
  } catch (const FailureError& error) {
    raiseFrom("output", stream, error.failure());
  }
}

void flushOut(OutStream& stream) {
  if (stream.closed) return;
  flushAsFlushOut(stream);
}

void closeOut(OutStream& stream) {
  // The registry may hold the last reference; keep the stream alive until we are done.
  StreamRef keepAlive;
  std::erase_if(openStreams(), [&](const OpenStreamEntry& entry) {
    if (entry.stream.get() != &stream) return false;
    keepAlive = entry.stream;
    return true;
  });
  if (stream.closed) return;
  try {
    flushAsFlushOut(stream);
  } catch (const FailureError& error) {
    raiseFrom("closeOut", stream, error.failure());
  }
  if (closeDescriptor(stream) != 0) {
    raiseFrom("closeOut", stream, Failure::sysErr(errno));
  }
  stream.closed = true;
}

}  // namespace ropebench
