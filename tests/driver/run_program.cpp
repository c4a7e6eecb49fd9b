/*
 * Runs an executable in a forked child with prepared descriptors, directory, umask, signal state
 * and user, waits for it, and returns how it ended and what it wrote. The parent opens the files
 * and builds the argument list before the fork, and the child then puts them in place and calls
 * exec. A child that cannot get as far as the program reports through its exit status and standard
 * error, which the parent turns into setupFailure.
 */
#include "run_program.h"

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "temp_directory.h"

namespace ropebench::test_support {
namespace {

constexpr uid_t kNobody = 65534;
constexpr int kSetupFailed = 125;
// The program may itself exit with 125, so the parent also wants this prefix on standard error
// before it calls the run a setup failure.
const char kSetupMarker[] = "run_program: ";

int openOrThrow(const char* path, int flags, mode_t mode = 0600) {
  // Close-on-exec keeps this descriptor out of the program; the copies dup2 makes on 0, 1 and 2 do
  // not carry the flag and stay open.
  const int fd = ::open(path, flags | O_CLOEXEC, mode);
  if (fd < 0) throw std::runtime_error(std::string("cannot open ") + path);
  return fd;
}

// In the child, between fork and exec: only async-signal-safe calls.
[[noreturn]] void failSetup(const char* step) {
  // Saved first, since the writes below may change errno.
  const int code = errno;
  (void)!::write(2, kSetupMarker, sizeof kSetupMarker - 1);
  (void)!::write(2, step, std::strlen(step));
  (void)!::write(2, ": ", 2);
  const char* text = std::strerror(code);
  (void)!::write(2, text, std::strlen(text));
  _exit(kSetupFailed);
}

[[noreturn]] void startChild(const char* executable, char* const* argv, const char* directory,
                             const RunConditions& conditions, int outputFd, int errorFd,
                             int inputFd) {
  // Standard error comes first because failSetup writes there; until it is in place, only the exit
  // status can tell of a failure.
  if (::dup2(errorFd, 2) < 0) _exit(kSetupFailed);
  if (::dup2(inputFd, 0) < 0) failSetup("dup2 standard input");
  if (outputFd >= 0) {
    if (::dup2(outputFd, 1) < 0) failSetup("dup2 standard output");
  } else {
    ::close(1);
  }
  if (::chdir(directory) != 0) failSetup("chdir");
  ::umask(conditions.umask);

  // The set of blocked signals survives exec, so it is emptied here; otherwise a SIGPIPE blocked
  // in the parent would stay blocked in the program.
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  // An ignored disposition survives exec; the program itself never changes it.
  ::signal(SIGPIPE, conditions.sigpipeIgnored ? SIG_IGN : SIG_DFL);

  if (conditions.unprivileged && ::geteuid() == 0) {
    // The groups go first and the user last: once setuid has given up root, the process may no
    // longer change its groups.
    if (::setgroups(0, nullptr) != 0) failSetup("setgroups");
    if (::setgid(kNobody) != 0) failSetup("setgid");
    if (::setuid(kNobody) != 0) failSetup("setuid");
  }
  ::execv(executable, argv);
  // Reached only when execv failed, as it does not return on success.
  failSetup("execv");
}

}  // namespace

ProgramRun runProgram(const std::filesystem::path& executable, const RunConditions& conditions) {
  // Captured streams go to files outside the working directory, so that the test sees
  // exactly the files the program made there.
  TempDirectory capture;
  const std::string outPath = (capture / "stdout").string();
  const std::string errPath = (capture / "stderr").string();
  const int errorFd = openOrThrow(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC);
  const int inputFd = openOrThrow("/dev/null", O_RDONLY);
  int outputFd = -1;
  switch (conditions.standardOutput) {
    case StandardOutput::Captured:
      outputFd = openOrThrow(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC);
      break;
    case StandardOutput::Closed:
      break;
    case StandardOutput::FullDevice:
      outputFd = openOrThrow("/dev/full", O_WRONLY);
      break;
    case StandardOutput::PipeWithoutReader: {
      int ends[2];
      if (::pipe2(ends, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
      ::close(ends[0]);  // before the fork: no process ever holds the read end
      outputFd = ends[1];
      break;
    }
  }

  // These strings own the characters that the child's pointers refer to, so they are kept in named
  // variables across the fork.
  const std::string executablePath = executable.string();
  const std::string directory = conditions.directory.string();
  // Built before the fork: the child may only make async-signal-safe calls.
  std::vector<char*> argv{const_cast<char*>(executablePath.c_str())};
  for (const std::string& argument : conditions.arguments)
    argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  const pid_t child = ::fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    startChild(executablePath.c_str(), argv.data(), directory.c_str(), conditions, outputFd,
               errorFd, inputFd);
  }
  ::close(errorFd);
  ::close(inputFd);
  if (outputFd >= 0) ::close(outputFd);

  int status = 0;
  // A signal handled in the parent can interrupt the wait; the child is then still to be
  // collected, so the call is made again.
  while (::waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) throw std::runtime_error("waitpid failed");
  }

  ProgramRun run;
  run.exited = WIFEXITED(status);
  if (run.exited) run.exitStatus = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) run.signal = WTERMSIG(status);
  // This file is created only for captured output; in the other modes readFile finds nothing and
  // the output is given as empty.
  run.standardOutput = readFile(outPath).value_or("");
  run.standardError = readFile(errPath).value_or("");
  if (run.exited && run.exitStatus == kSetupFailed && run.standardError.starts_with(kSetupMarker)) {
    run.setupFailure = run.standardError;
  }
  return run;
}

}  // namespace ropebench::test_support
