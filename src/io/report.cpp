#include "io/report.h"

#include <unistd.h>

#include <string>

#include "io/out_stream.h"
#include "io/out_stream_state.h"
#include "io/system_calls.h"

namespace ropebench {
namespace {

// One call, no retry: a report that cannot be written to standard error is lost, and
// there is nobody left to tell. Started with standard error closed, the program may have
// been given descriptor 2 for a result file; a report written there would land inside the
// document, so it is lost as well, just as it would be with standard error closed.
void writeToStandardError(std::string_view bytes) {
  if (standardErrorIsOwnStream()) return;
  (void)systemCalls().write(2, bytes.data(), bytes.size());
}

// _exit rather than exit: whatever the program owed its outputs has been done by the time
// we get here (finishStreams, or deliberately nothing). exit would go on to run static
// destructors and atexit handlers over a state that a failure may have left anywhere, and
// flush C stdio buffers onto standard output after the report. The process has to end
// with exactly the status given, and nothing else may run on the way.
[[noreturn]] void endProcess(int status) {
  ::_exit(status);
}

}  // namespace

void reportUnhandled(const Failure& failure) {
  try {
    const std::string line = "unhandled exception: " + failureMessage(failure) + "\n";
    writeToStandardError(line);
  } catch (...) {
    // The report itself failed. Touching the streams now could fail the same way again;
    // leave them and end.
    try {
      writeToStandardError("Top-level handler raised exception.\n");
    } catch (...) {
    }
    endProcess(1);
  }
  finishStreams();
  endProcess(1);
}

void reportStartupFailure(const Failure& failure) {
  // Only the kind is shown: start-up has nothing worth a payload, and this path must not
  // build strings that could fail in their turn.
  try {
    writeToStandardError("unhandled exception: ");
    writeToStandardError(kindName(failure.kind));
    writeToStandardError("\n");
    writeToStandardError(
        "ropebench: an internal error occurred during start-up.\n"
        "No trace was replayed and no result file was written.\n");
  } catch (...) {
  }
  // No stream is flushed or closed: stdOut may not even exist yet.
  endProcess(2);
}

}  // namespace ropebench
