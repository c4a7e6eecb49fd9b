#include "replay/read_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "io/report.h"
#include "replay/load_error.h"
#include "replay/parser_padding.h"

namespace ropebench::replay {
namespace {

[[noreturn]] void raiseSystemError(const char* step, int code) {
  std::string text = std::string(step) + ": " + std::strerror(code) + " [";
  text += errnoName(code);
  text += "]";
  throw LoadError(text);
}

class Descriptor {
 public:
  explicit Descriptor(int fd, bool owned) : fd_(fd), owned_(owned) {}
  ~Descriptor() {
    if (owned_) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;

 private:
  int fd_;
  bool owned_;
};

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

bool isJsonSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// The first read is this long at most, so that a file's start is judged before much of it
// is read.
constexpr std::size_t kFirstRead = 64 * 1024;

}  // namespace

void refuseUnlessTraceStart(std::string_view start) {
  if (start.starts_with("\x1f\x8b")) return;  // gzip
  std::size_t at = start.starts_with(kByteOrderMark) ? kByteOrderMark.size() : 0;
  while (at < start.size() && isJsonSpace(start[at]))
    ++at;
  if (at == start.size()) return;
  const auto byte = static_cast<unsigned char>(start[at]);
  // The bytes that can start a JSON value; the parser words what is wrong after that.
  if (std::string_view("{[\"-0123456789tfn").find(char(byte)) != std::string_view::npos) return;
  // A lone first byte of the gzip magic or of the mark cannot be told from a file cut short.
  if (start.size() < kByteOrderMark.size() && kByteOrderMark.starts_with(start)) return;
  if (start == "\x1f") return;
  char text[32];
  if (byte >= 0x21 && byte < 0x7F) {
    std::snprintf(text, sizeof text, "'%c'", byte);
  } else {
    std::snprintf(text, sizeof text, "byte 0x%02X", byte);
  }
  throw LoadError(std::string("not gzip or JSON: begins with ") + text + " at byte " +
                  std::to_string(at));
}

std::string readWholeFile(const std::string& path, const LoadLimit& limit) {
  const bool standardInput = path == "-";
  const int fd = standardInput ? STDIN_FILENO : ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) raiseSystemError("cannot open", errno);
  Descriptor file(fd, !standardInput);
  const std::size_t most = limit.jsonBytes;
  std::string bytes(std::min(kFirstRead, most + 1) + kParserPadding, '\0');
  std::size_t filled = 0;
  // Only the first bytes, judged before anything else is read; then the rest, up to the
  // limit. The size is only a hint (a pipe or a growing file has none): reading goes on
  // to the end, and one byte past the limit is enough to refuse.
  bool judged = false;
  for (;;) {
    if (!judged && filled == bytes.size() - kParserPadding) {
      refuseUnlessTraceStart(std::string_view(bytes.data(), filled));
      judged = true;
      struct stat status {};
      if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode)) {
        if (std::size_t(status.st_size) > most) {
          throw LoadError("the file's " + std::to_string(status.st_size) + " bytes are " +
                          limit.pastIt());
        }
        bytes.resize(std::max(bytes.size(), std::size_t(status.st_size) + 1 + kParserPadding));
      }
    }
    if (bytes.size() - filled <= kParserPadding) {
      if (filled > most) throw LoadError("the file is " + limit.pastIt());
      bytes.resize(std::min(2 * bytes.size(), most + 1 + kParserPadding));
    }
    const ssize_t got = ::read(fd, bytes.data() + filled, bytes.size() - kParserPadding - filled);
    if (got < 0) {
      if (errno == EINTR) continue;
      raiseSystemError("cannot read", errno);
    }
    if (got == 0) break;
    filled += std::size_t(got);
  }
  if (filled > most) throw LoadError("the file is " + limit.pastIt());
  if (!judged) refuseUnlessTraceStart(std::string_view(bytes.data(), filled));
  bytes.resize(filled);  // keeps the capacity, so the parser's padding stays
  return bytes;
}

}  // namespace ropebench::replay
