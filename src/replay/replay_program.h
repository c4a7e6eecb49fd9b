// The whole run of ropereplay: the command line, every trace loaded and checked, then each
// trace replayed in each mode and reported as it finishes.
#pragma once

#include <ostream>

namespace ropebench::replay {

// The exit status: 0, or 1 when the command line, a trace or a replay was refused or a
// document differs from its endContent (each said in one line on `err`). `errIsTerminal`:
// a long load shows its progress on `err`.
int runReplayProgram(int argc, const char* const* argv, std::ostream& out, std::ostream& err,
                     bool errIsTerminal = false);

}  // namespace ropebench::replay
