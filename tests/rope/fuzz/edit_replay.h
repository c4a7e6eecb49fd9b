// The fuzzer's check of one input, apart from libFuzzer so the ordinary test suite can
// replay the committed corpus through it: the input bytes become a sequence of inserts
// (and erases, see kErasesToo), each checked against a plain string, against the shape the general
// rules give and against the rules model (shape_model.h), with earlier versions kept alive on the
// side and checked to be unchanged at the end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace ropebench::test_support {

struct EditReplay {
  std::string fault;  // "" when every check held; else what failed, and at which step
  std::size_t steps = 0;
  std::size_t shapesCompared = 0;
  std::size_t documentsCompared = 0;
  std::size_t versionsKept = 0;
  bool handBuiltStart = false;
  bool erasesToo = false;
  bool rangesToo = false;
  std::size_t rangeSteps = 0;  // range reads, slices, splits and concats checked
};

// An input whose first byte is kHandBuiltStart, kDeepSpineStart or kSunkSideStart starts
// from a rope that the following bytes assemble (handBuiltRope, deepSpineRope or
// sunkSideRope of hand_built.h); any other input starts from the empty rope. Edits of a
// few kilobytes never grow a tree the depth guard rebuilds; a sunk side starts there.
inline constexpr std::uint8_t kHandBuiltStart = 0xFE;
inline constexpr std::uint8_t kDeepSpineStart = 0xFD;
inline constexpr std::uint8_t kSunkSideStart = 0xFB;
// An input whose first byte is kErasesToo (before any of the two above) interleaves
// erases with the inserts: every step then starts with a byte whose low bit makes it an
// erase, and whose next bit makes that a backspace, ending at the position drawn.
inline constexpr std::uint8_t kErasesToo = 0xFC;
// An input whose first byte is kRangesToo does the same, and the step bytes of one step in
// four of the others choose a range call instead: a read of a range every way (chunks,
// reverseChunks, substring, byteAt), a slice kept as a version, a split whose halves are
// joined again (now and then in the other order) or one of whose halves is kept, or a concat
// with a kept version. After a split or a concat the rules model starts afresh from the
// rope's shape; the rope is checked for its invariants, the depth bound and its document.
inline constexpr std::uint8_t kRangesToo = 0xFB;

EditReplay replayEdits(const std::uint8_t* data, std::size_t size);

}  // namespace ropebench::test_support
