// What a trace that cannot be replayed reports: one line, said about the trace's file.
#pragma once

#include <stdexcept>
#include <string>

namespace ropebench::replay {

// `what()` is the line's text after "ropereplay: FILE: ", e.g.
// "txns[812].patches[0]: deletes 5 bytes at 1200, past the end (1198)".
class LoadError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace ropebench::replay
