// A fresh, empty directory under the system's temporary directory, removed with
// everything in it when the object goes away.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace ropebench::test_support {

class TempDirectory {
 public:
  TempDirectory();
  ~TempDirectory();
  TempDirectory(const TempDirectory&) = delete;
  TempDirectory& operator=(const TempDirectory&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }
  // The names of the entries, sorted.
  std::vector<std::string> entries() const;

 private:
  std::filesystem::path path_;
};

// The whole content of a plain file (not followed through a symbolic link), or nothing
// when there is no such file or it cannot be read.
std::optional<std::string> readFile(const std::filesystem::path& path);

}  // namespace ropebench::test_support
