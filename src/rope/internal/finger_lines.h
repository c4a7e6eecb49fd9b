// The line counts the queries keep for the leaf a finger names (finger.h), so that asking for
// the line of the spot being typed at, after every keystroke, reads only the bytes typed
// since the last question: the breaks before the leaf are counted once per leaf named, and
// within the leaf the counts of a prefix of its text stay right as long as no edit has
// changed a byte of that prefix. The finger's edits say how far that holds by lowering
// Finger::textKept to the lowest text offset they change; typing at the gap changes nothing
// below it, so the common insert pays nothing.
#pragma once

#include <cstdint>

namespace ropebench {

struct Node;

struct FingerLines {
  static constexpr int kStepShift = 6;
  static constexpr int kStep = 1 << kStepShift;  // bytes between checkpoints
  static constexpr int kCheckpoints = 1024 / kStep + 1;
  // `known` while nothing is: past every text offset, so that no test of the inline path
  // passes. Set whenever the finger names another leaf or none.
  static constexpr std::int32_t kNothingKnown = INT32_MAX;

  bool named = false;  // the rest is about the leaf the finger names; rememberPath clears it
  std::int32_t linesBefore = 0;       // breaks in the document before the leaf
  std::int32_t lineStartBefore = -1;  // where the line holding the leaf's front starts; -1: unknown
  // The last subtree left of the finger's way that holds a break, and where it starts: the
  // line holding the leaf's front starts after its last break (none: at 0).
  const Node* breakHolder = nullptr;
  std::int32_t breakHolderStart = 0;
  // The leaf's text [0, known): its breaks, and the offset after its last break (-1: none).
  std::int32_t known = kNothingKnown;
  std::int32_t lines = 0;
  std::int32_t lastBreak = -1;
  // The same for the prefixes [0, kStep * i) with kStep * i < checkpointsEnd, a multiple of
  // kStep: the first checkpoint not kept, which the inline path compares with. Only prefixes
  // within [0, known] are kept, so that the counts being right (known within what no edit
  // changed) vouches for every checkpoint.
  std::int32_t checkpointsEnd = 0;
  std::int16_t checkpointLines[kCheckpoints];
  std::int16_t checkpointBreak[kCheckpoints];
};

}  // namespace ropebench
