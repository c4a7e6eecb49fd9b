/*
 * Holds the document as the bytes [0, gapStart_) followed by [gapEnd_, capacity_). Both edits
 * check their range first, since moveGapTo does no checking of its own, and then bring the gap to
 * the edit position. An insertion fills the gap from its left end, after widenGap if it is too
 * small; a deletion just advances gapEnd_ over the bytes.
 */
#include "baselines/gap_buffer.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace ropebench::bench {

void GapBuffer::insert(std::size_t position, std::string_view text) {
  if (position > size()) throw std::out_of_range("gap buffer insert past the end");
  moveGapTo(position);
  if (text.empty()) return;  // a buffer never grown has no bytes to copy into
  if (gapEnd_ - gapStart_ < text.size()) widenGap(text.size());
  std::memcpy(bytes_.get() + gapStart_, text.data(), text.size());
  gapStart_ += text.size();
}

void GapBuffer::erase(std::size_t position, std::size_t length) {
  // Comparing with size() - position avoids a sum of position and length that could wrap around.
  if (position > size() || length > size() - position) {
    throw std::out_of_range("gap buffer erase past the end");
  }
  moveGapTo(position);
  gapEnd_ += length;
}

std::string GapBuffer::toString() const {
  std::string document;
  document.reserve(size());
  document.append(bytes_.get(), gapStart_);
  document.append(bytes_.get() + gapEnd_, capacity_ - gapEnd_);
  return document;
}

void GapBuffer::moveGapTo(std::size_t position) {
  char* bytes = bytes_.get();
  if (position < gapStart_) {
    const std::size_t moved = gapStart_ - position;
    // With the gap at [5, 9) and position 2, bytes 2 to 4 land at 6 to 8 and the gap becomes [2,
    // 6). Source and destination overlap when more bytes move than the gap holds, hence memmove.
    std::memmove(bytes + gapEnd_ - moved, bytes + position, moved);
    gapStart_ -= moved;
    gapEnd_ -= moved;
  } else if (position > gapStart_) {
    const std::size_t moved = position - gapStart_;
    std::memmove(bytes + gapStart_, bytes + gapEnd_, moved);
    gapStart_ += moved;
    gapEnd_ += moved;
  }
}

void GapBuffer::widenGap(std::size_t needed) {
  // Doubling keeps the total copying linear in the final size.
  const std::size_t capacity = std::max({capacity_ * 2, size() + needed, std::size_t{64}});
  auto bytes = std::make_unique_for_overwrite<char[]>(capacity);
  const std::size_t tail = capacity_ - gapEnd_;
  if (gapStart_ > 0) std::memcpy(bytes.get(), bytes_.get(), gapStart_);
  // The tail sits flush with the new end, so all the added capacity joins the gap and size() is
  // unchanged.
  if (tail > 0) std::memcpy(bytes.get() + capacity - tail, bytes_.get() + gapEnd_, tail);
  bytes_ = std::move(bytes);
  capacity_ = capacity;
  gapEnd_ = capacity - tail;
}

}  // namespace ropebench::bench
