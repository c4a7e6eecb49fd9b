// Buffered output streams over file descriptors: standard output and the result files.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace ropebench {

enum class BufferMode { LineBuffered, BlockBuffered };

struct OutStream;  // the fields are in io/out_stream_state.h

// Streams are shared between their opener and the registry of open streams, so that the
// exit-time flush still finds a stream whose opener was unwound by a failure.
using StreamRef = std::shared_ptr<OutStream>;

// Start-up: makes the stream on descriptor 1, named "<stdout>". Raises SysErr when the
// descriptor cannot be queried (standard output closed).
void makeStdOut();
// The stream made by makeStdOut; only valid once it has been made.
OutStream& stdOut();

StreamRef openOut(const std::string& name);
void output(OutStream& stream, std::string_view bytes);
void flushOut(OutStream& stream);
void closeOut(OutStream& stream);

// Exit-time walk over the streams still registered, newest first; swallows failures.
void finishStreams();

}  // namespace ropebench
