// The command line: options and the traces to replay.
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "replay/load_limit.h"
#include "replay/replay_modes.h"

namespace ropebench::replay {

struct Options {
  std::vector<std::string> traces;  // files ("-": standard input) or compiled-in names; none:
                                    // every compiled-in one
  std::vector<Mode> modes{Mode::Handed, Mode::Copied, Mode::Kept};
  int rounds = 5;
  bool insertOnly = false;
  bool json = false;
  bool check = true;
  LoadLimit loadLimit;
};

struct ParsedCommandLine {
  std::optional<Options> options;  // nothing: the program ends with `exitStatus`
  int exitStatus = 0;
};

// --help and --version print to `out` and end with 0; a bad command line prints one line,
// "ropereplay: ... (ropereplay --help lists the options)", to `err` and ends with 1.
ParsedCommandLine parseCommandLine(int argc, const char* const* argv, std::ostream& out,
                                   std::ostream& err);

}  // namespace ropebench::replay
