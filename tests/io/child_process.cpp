/*
 * Runs a callable in a forked child and reports how the child ended and what it wrote. The child's
 * descriptors 1 and 2 lead into two files in a fresh temporary directory. The parent first waits
 * for the child, then reads both files whole and removes the directory.
 */
#include "child_process.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace ropebench::test_support {
namespace {

std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream contents;
  contents << in.rdbuf();
  return contents.str();
}

}  // namespace

ChildResult runInChild(const std::function<void()>& body) {
  std::string pattern = (std::filesystem::temp_directory_path() / "io_child_XXXXXX").string();
  // mkdtemp fills in the X characters in place, so `pattern` holds the real directory name
  // afterwards.
  if (::mkdtemp(pattern.data()) == nullptr) return {};
  const std::filesystem::path directory = pattern;
  const std::string outPath = (directory / "stdout").string();
  const std::string errPath = (directory / "stderr").string();

  // Whatever the test runner has buffered must not be written a second time by the child.
  std::fflush(nullptr);
  const pid_t child = ::fork();
  if (child == 0) {
    const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // 97 marks a failed redirection, apart from 98 and 99 below.
    if (out < 0 || err < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0) ::_exit(97);
    ::close(out);
    ::close(err);
    try {
      body();
    } catch (...) {
      ::_exit(98);
    }
    ::_exit(99);
  }

  ChildResult result;
  int waitStatus = 0;
  // After a failed fork nothing is waited for, and the result keeps exited false and status -1.
  if (child > 0 && ::waitpid(child, &waitStatus, 0) == child) {
    result.exited = WIFEXITED(waitStatus);
    result.status = result.exited ? WEXITSTATUS(waitStatus) : -1;
  }
  result.standardOutput = readFile(outPath);
  result.standardError = readFile(errPath);
  std::error_code ignored;
  std::filesystem::remove_all(directory, ignored);
  return result;
}

}  // namespace ropebench::test_support
