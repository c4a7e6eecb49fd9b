#include <cerrno>
#include <utility>

#include "io/failure.h"
#include "io/out_stream_state.h"
#include "io/system_calls.h"

namespace ropebench {
namespace {

// Process-wide on purpose: the failure handler runs after the code that opened a stream
// has been unwound, and must still find it here.
StreamRef stdOutStream;

// A flag rather than a look through openStreams: closeOut takes a stream out of the
// registry before its last flush, and a stream whose flush failed still holds its
// descriptor.
bool standardErrorHeld = false;

}  // namespace

std::vector<OpenStreamEntry>& openStreams() {
  static std::vector<OpenStreamEntry> streams;
  return streams;
}

StreamRef makeStream(int descriptor, std::string name, bool closeAtExit) {
  SystemCalls& calls = systemCalls();
  // isatty fails on anything that is not a terminal; either way the answer is "no".
  const bool terminal = calls.isatty(descriptor) == 1;
  struct stat status;
  if (calls.fstat(descriptor, &status) != 0) raise(Failure::sysErr(errno));

  auto stream = std::make_shared<OutStream>();
  stream->name = std::move(name);
  stream->descriptor = descriptor;
  stream->mode = terminal ? BufferMode::LineBuffered : BufferMode::BlockBuffered;
  stream->buffer = std::make_unique_for_overwrite<char[]>(kStreamBufferSize);
  stream->closeAtExit = closeAtExit;

  std::vector<OpenStreamEntry>& streams = openStreams();
  streams.insert(streams.begin(), OpenStreamEntry{stream, closeAtExit});
  if (descriptor == 2) standardErrorHeld = true;
  return stream;
}

bool standardErrorIsOwnStream() {
  return standardErrorHeld;
}

int closeDescriptor(OutStream& stream) {
  if (stream.descriptor == 2) standardErrorHeld = false;
  return systemCalls().close(stream.descriptor);
}

void makeStdOut() {
  stdOutStream = makeStream(1, "<stdout>", false);
}

OutStream& stdOut() {
  // Made at start-up, before the run begins; nothing asks for it earlier.
  return *stdOutStream;
}

void finishStreams() {
  try {
    for (const OpenStreamEntry& entry : openStreams()) {
      OutStream& stream = *entry.stream;
      if (stream.closed) continue;
      flushBuffer(stream);
      if (entry.closeAtExit) {
        if (closeDescriptor(stream) != 0) raise(Failure::sysErr(errno));
        stream.closed = true;
      }
    }
  } catch (...) {
    // The process is already ending on a reported failure; a second one has nowhere to
    // go, and the streams after it are left as they are.
  }
}

}  // namespace ropebench
