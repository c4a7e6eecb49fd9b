/*
 * Runs the replay program, then flushes standard output so that a failed write ends with status 1
 * whatever the replay returned.
 */
#include <unistd.h>

#include <iostream>

#include "replay/replay_program.h"

int main(int argc, char** argv) {
  const int status = ropebench::replay::runReplayProgram(argc, argv, std::cout, std::cerr,
                                                         ::isatty(STDERR_FILENO) == 1);
  std::cout.flush();
  if (!std::cout) {
    std::cerr << "ropereplay: standard output: write failed\n";
    return 1;
  }
  return status;
}
