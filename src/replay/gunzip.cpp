#include "replay/gunzip.h"

#include <libdeflate.h>

#include <algorithm>
#include <memory>
#include <new>

#include "replay/load_error.h"
#include "replay/load_limit.h"
#include "replay/parser_padding.h"

namespace ropebench::replay {
namespace {

struct FreeDecompressor {
  void operator()(libdeflate_decompressor* d) const { libdeflate_free_decompressor(d); }
};

// Deflate cannot expand its input more than 1,032 times (a 258-byte match per 2 bits),
// so nothing longer can come out of valid data, whatever the trailers claim.
constexpr std::size_t kMaxExpansion = 1032;

// libdeflate does not tell data cut short from data damaged.
constexpr const char* kCorrupt = "gzip data is corrupt or truncated";

// A member's trailer holds its length modulo 2^32: a good first guess for one member,
// and only a guess (several members, more than 4 GiB, or corrupt data), so the output
// grows when short, up to what deflate can give.
std::size_t sizeHint(std::string_view bytes) {
  const auto* t = reinterpret_cast<const unsigned char*>(bytes.data() + bytes.size() - 4);
  const std::size_t claimed = std::size_t(t[0]) | std::size_t(t[1]) << 8 | std::size_t(t[2]) << 16 |
                              std::size_t(t[3]) << 24;
  return std::min(claimed, kMaxExpansion * bytes.size());
}

}  // namespace

bool isGzip(std::string_view bytes) {
  return bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0x1f &&
         static_cast<unsigned char>(bytes[1]) == 0x8b;
}

std::string gunzip(std::string_view bytes, const LoadLimit& loadLimit) {
  // libdeflate inflates into a buffer of known size, about 2.5 times as fast as zlib's
  // streaming inflate on these files (7 ms against 18 ms for automerge's 16 MB).
  std::unique_ptr<libdeflate_decompressor, FreeDecompressor> decompressor(
      libdeflate_alloc_decompressor());
  if (!decompressor) throw std::bad_alloc();
  const bool limitedByLoad = loadLimit.jsonBytes < kMaxExpansion * bytes.size();
  const std::size_t limit = limitedByLoad ? loadLimit.jsonBytes : kMaxExpansion * bytes.size();
  if (bytes.size() < 18) throw LoadError(kCorrupt);  // shorter than a header and a trailer
  std::string out(std::min(std::max<std::size_t>(sizeHint(bytes), 4096), limit) + kParserPadding,
                  '\0');
  std::size_t filled = 0;
  bool first = true;
  while (!bytes.empty()) {
    // Some tools pad a gzip file with zeros after its last member: no member starts so.
    if (!first && bytes.find_first_not_of('\0') == std::string_view::npos) break;
    std::size_t taken = 0, written = 0;
    const libdeflate_result result = libdeflate_gzip_decompress_ex(
        decompressor.get(), bytes.data(), bytes.size(), out.data() + filled,
        out.size() - kParserPadding - filled, &taken, &written);
    if (result == LIBDEFLATE_INSUFFICIENT_SPACE) {
      if (out.size() - kParserPadding < limit) {
        out.resize(std::min(2 * out.size(), limit + kParserPadding));
        continue;
      }
      if (limitedByLoad) throw LoadError("gzip data inflates " + loadLimit.pastIt());
    }
    if (result != LIBDEFLATE_SUCCESS) throw LoadError(kCorrupt);
    filled += written;
    bytes.remove_prefix(taken);
    first = false;
  }
  out.resize(filled);  // keeps the capacity, so the padding stays
  return out;
}

}  // namespace ropebench::replay
