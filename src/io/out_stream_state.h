// The inside of a stream and the registry of open streams. The driver only needs
// out_stream.h; this header is for the io library itself and for tests that look at a
// stream's state.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "io/out_stream.h"

namespace ropebench {

inline constexpr std::int32_t kStreamBufferSize = 4096;

struct OutStream {
  std::string name;  // only for failure reports: "<stdout>" or the file name as given
  int descriptor = -1;
  BufferMode mode = BufferMode::BlockBuffered;
  std::unique_ptr<char[]> buffer;  // kStreamBufferSize bytes, allocated once at creation
  std::int32_t fill = 0;           // pending bytes at the start of the buffer
  bool closed = false;
  bool closeAtExit = false;
};

struct OpenStreamEntry {
  StreamRef stream;
  bool closeAtExit = false;
};

// Streams not yet through closeOut, newest first.
std::vector<OpenStreamEntry>& openStreams();

// Chooses the mode by isatty, checks the descriptor with fstat (SysErr when that fails),
// allocates the buffer and registers the stream as the newest.
StreamRef makeStream(int descriptor, std::string name, bool closeAtExit);

// Whether descriptor 2 belongs to one of the program's own streams: from the moment a
// stream is made on it until its descriptor is given to close, even when a failing
// closeOut has already taken the stream out of openStreams.
bool standardErrorIsOwnStream();

// close() on the stream's descriptor, through the seam; the result is close's. On Linux
// the descriptor is released whatever close returns.
int closeDescriptor(OutStream& stream);

// Writes all `count` bytes, retrying EINTR and completing short writes. Raises SysErr for
// any other error and Fail "partial write" when the system takes nothing.
void writeAll(OutStream& stream, const char* bytes, std::size_t count);

// Writes out the pending bytes. The fill is reset before writing, so bytes whose write
// failed are dropped rather than sent again by a later flush.
void flushBuffer(OutStream& stream);

}  // namespace ropebench
