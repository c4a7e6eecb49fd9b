// The mutable baseline the ropes are measured against: the whole document in one buffer
// with a hole (the gap) kept where the last insertion ended. Editing histories insert
// mostly next to the previous insertion, so most inserts move no bytes at all and cost a
// copy of the new text; a jump moves only the bytes between the old and the new place.
// A deletion moves the gap to where the deleted bytes start and widens it over them.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace ropebench::bench {

class GapBuffer {
 public:
  // Throws std::out_of_range when `position` is past the end of the document.
  void insert(std::size_t position, std::string_view text);
  // Removes [position, position + length): the gap moves to `position` and widens over
  // the bytes. Throws std::out_of_range when the range reaches past the end.
  void erase(std::size_t position, std::size_t length);

  std::size_t size() const { return capacity_ - (gapEnd_ - gapStart_); }
  std::string toString() const;

 private:
  void moveGapTo(std::size_t position);
  // Regrows so that the gap holds at least `needed` bytes, keeping the gap where it is.
  void widenGap(std::size_t needed);

  std::unique_ptr<char[]> bytes_;
  std::size_t capacity_ = 0;
  std::size_t gapStart_ = 0;
  std::size_t gapEnd_ = 0;
};

}  // namespace ropebench::bench
