// Runs the built program as a child process under conditions a test sets up: working
// directory, arguments, umask, where standard output goes, the SIGPIPE disposition it inherits and,
// when the test runs as root, an unprivileged user.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace ropebench::test_support {

enum class StandardOutput {
  Captured,           // a regular file, read back afterwards
  Closed,             // descriptor 1 not open at all
  FullDevice,         // /dev/full: every write fails with ENOSPC
  PipeWithoutReader,  // a pipe whose read end is closed everywhere
};

struct RunConditions {
  std::filesystem::path directory{};
  mode_t umask = 022;
  StandardOutput standardOutput = StandardOutput::Captured;
  bool sigpipeIgnored = false;
  // As the user nobody (65534) when started as root, so that permission bits apply.
  bool unprivileged = false;
  std::vector<std::string> arguments{};  // after the program's name
};

struct ProgramRun {
  bool exited = false;
  int exitStatus = -1;  // when exited
  int signal = 0;       // when ended by a signal
  std::string standardOutput;
  std::string standardError;
  // Set when the child could not be set up or started; the program did not run.
  std::string setupFailure;
};

ProgramRun runProgram(const std::filesystem::path& executable, const RunConditions& conditions);

}  // namespace ropebench::test_support
