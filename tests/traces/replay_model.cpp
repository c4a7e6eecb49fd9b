/*
 * Replays a trace's insertions in two ways. One walk tracks only the document's length and stops
 * at the first record positioned outside it; the other builds the text in a gap buffer. The buffer
 * does no bounds checks, so the walk must find nothing before a trace is replayed.
 */
#include "replay_model.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace ropebench::test_support {

std::optional<std::size_t> firstPositionOutside(const Trace& trace) {
  std::int64_t length = 0;
  for (std::size_t i = 0; i < trace.size(); ++i) {
    const EditRecord r = trace.record(i);
    // A position equal to the length is an append, so it counts as inside.
    if (r.position < 0 || r.position > length) return i;
    length += static_cast<std::int64_t>(r.text.size());
  }
  return std::nullopt;
}

namespace {

// Editing histories mostly type near the last edit, so moving the gap is cheap
// where inserting into a flat string would move half the document every time.
class GapBuffer {
 public:
  void insert(std::size_t position, std::string_view text) {
    if (text.size() > gapEnd_ - gapStart_) grow(text.size());
    moveGap(position);
    std::copy(text.begin(), text.end(), bytes_.begin() + gapStart_);
    gapStart_ += text.size();
  }

  std::string text() const {
    std::string out(bytes_.begin(), bytes_.begin() + gapStart_);
    out.append(bytes_.begin() + gapEnd_, bytes_.end());
    return out;
  }

 private:
  void moveGap(std::size_t position) {
    if (position < gapStart_) {
      // The ranges may overlap with the target higher, hence the backward copy. For position 2 and
      // gap [5, 9), bytes [2, 5) land in [6, 9) and the gap becomes [2, 6).
      std::copy_backward(bytes_.begin() + position, bytes_.begin() + gapStart_,
                         bytes_.begin() + gapEnd_);
    } else {
      std::copy(bytes_.begin() + gapEnd_, bytes_.begin() + gapEnd_ + (position - gapStart_),
                bytes_.begin() + gapStart_);
    }
    // Uses the old gapStart_, so it must come first.
    gapEnd_ = gapEnd_ + position - gapStart_;
    gapStart_ = position;
  }

  void grow(std::size_t needed) {
    const std::size_t tail = bytes_.size() - gapEnd_;
    // The second term makes room even from empty: 3 bytes needed give 4099.
    const std::size_t size = std::max(2 * bytes_.size(), bytes_.size() + needed + 4096);
    std::vector<char> bigger(size);
    std::copy(bytes_.begin(), bytes_.begin() + gapStart_, bigger.begin());
    std::copy(bytes_.end() - tail, bytes_.end(), bigger.end() - tail);
    bytes_ = std::move(bigger);
    gapEnd_ = bytes_.size() - tail;
  }

  // The text is [0, gapStart_) followed by [gapEnd_, size); bytes between are free.
  std::vector<char> bytes_;
  std::size_t gapStart_ = 0;
  std::size_t gapEnd_ = 0;
};

}  // namespace

std::string replayIntoGapBuffer(const Trace& trace) {
  GapBuffer buffer;
  for (std::size_t i = 0; i < trace.size(); ++i) {
    const EditRecord r = trace.record(i);
    if (!r.text.empty()) buffer.insert(static_cast<std::size_t>(r.position), r.text);
  }
  return buffer.text();
}

}  // namespace ropebench::test_support
