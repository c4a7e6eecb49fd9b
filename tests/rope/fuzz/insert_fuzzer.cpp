// libFuzzer target: the input bytes become a sequence of inserts, checked step by step
// against a plain string, with earlier versions kept alive on the side and checked to
// be unchanged at the end. Coverage guidance finds the rarer growing and shrinking
// rows that random positions seldom reach; builds with rule counts print them at exit.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "rope/rope.h"
#include "rope/rule_counts.h"
#include "shape.h"

namespace {

using ropebench::Rope;
using ropebench::testing::documentOf;
using ropebench::testing::invariantFault;

class Input {
 public:
  Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  bool empty() const { return at_ >= size_; }
  std::uint32_t byte() { return at_ < size_ ? data_[at_++] : 0; }
  std::uint32_t word() { return byte() | byte() << 8; }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

[[noreturn]] void fault(const char* what, std::size_t step) {
  std::fprintf(stderr, "rope fault at step %zu: %s\n", step, what);
  std::abort();
}

std::int32_t textLength(std::uint32_t lengthClass, std::uint32_t v) {
  switch (lengthClass % 6) {
    case 0:
      return 0;
    case 1:
      return 1;
    case 2:
      return 2 + std::int32_t(v % 9);
    case 3:
      return 11 + std::int32_t(v % 290);
    case 4:
      return 1000 + std::int32_t(v % 31);
    default:
      return 1025 + std::int32_t(v % 1976);
  }
}

// Where the leaves of a rope end, in document order.
std::vector<std::int32_t> leafEnds(const Rope& rope) {
  std::vector<std::int32_t> ends;
  std::int32_t at = 0;
  for (std::string_view text : ropebench::flatten(rope))
    ends.push_back(at += std::int32_t(text.size()));
  return ends;
}

std::int32_t position(std::uint32_t mode, std::uint32_t v, const Rope& rope, std::int32_t length) {
  switch (mode % 6) {
    case 0:
      return -std::int32_t(v % 100) - 1;
    case 1:
      return 0;
    case 2:
      return length;
    case 3:
      return length + 1 + std::int32_t(v % 100);
    case 4:
      return length == 0 ? 0 : std::int32_t(v % std::uint32_t(length));
    default: {
      // Near the end of a leaf: where merges happen, and the shrinking rules with them.
      std::vector<std::int32_t> ends = leafEnds(rope);
      const std::uint32_t count = std::uint32_t(ends.size());
      return ends[v % count] + std::int32_t(v / count % 5) - 2;
    }
  }
}

void printRuleCounts() {
  std::string counts = ropebench::describeRuleCounts();
  if (!counts.empty()) std::fprintf(stderr, "rules reached: %s\n", counts.c_str());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  std::atexit(printRuleCounts);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Input input(data, size);
  std::deque<std::string> texts;  // borrowed by the ropes, so they outlive them
  std::vector<std::pair<Rope, std::string>> kept;
  Rope rope = ropebench::emptyRope();
  std::string document;
  for (std::size_t step = 0; !input.empty() && step < 512; ++step) {
    std::uint32_t flags = input.byte();
    std::int32_t length = textLength(flags, input.word());
    std::int32_t at = position(flags >> 3, input.word(), rope, std::int32_t(document.size()));
    texts.emplace_back(std::size_t(length), char('a' + step % 26));
    const std::string& text = texts.back();

    if (flags & 0x80) {
      kept.emplace_back(rope, document);
      rope = ropebench::insert(rope, at, text);
    } else {
      rope = ropebench::insert(std::move(rope), at, text);
    }
    std::size_t offset = at < 0 ? 0 : std::min<std::size_t>(std::size_t(at), document.size());
    document.insert(offset, text);

    if (!invariantFault(rope).empty()) fault("broken invariant", step);
    if ((document.size() < 65536 || step % 16 == 0) && documentOf(rope) != document) {
      fault("document differs from the model", step);
    }
  }
  if (documentOf(rope) != document) fault("final document differs", size);
  for (const auto& [version, held] : kept) {
    if (!invariantFault(version).empty() || documentOf(version) != held) {
      fault("a kept version changed", 0);
    }
  }
  return 0;
}
