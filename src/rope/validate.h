// The tree checker: every invariant a finished rope keeps, checked by reading, without
// sealing the finger (so it can run in the middle of a run of edits and change nothing,
// not even which edit the finger takes next).
//
//   kinds     only Leaf, Unary and Branch below the root, and the root no Unary
//   lengths   every Branch's leftLength the length of its left side (the finger's
//             deferred bytes counted where the way to its leaf turned left), and the
//             whole the rope's length()
//   finger    its leaf where its start says, every node above it unshared, its gap inside
//             its buffer, and its leaf no leaf its sibling could merge with
//   depth     (TreeChecks::All) no leaf deeper than the depth guard's bound for the
//             document's length (internal/depth_guard.h); hand-built trees in tests and
//             what inserts alone build may pass it, so it is a check of its own
//
// A build configured with -DROPEBENCH_VALIDATE_EDITS=ON checks the structure after every
// insert and erase and aborts on the first fault, naming it: for a debugging session or a
// fuzzer, since the walk costs a pass over the tree per edit.
#pragma once

#include <string>

#include "rope/rope.h"

namespace ropebench {

enum class TreeChecks { Structure, All };

// A description of the first fault found, or "" for a sound rope. Reads only.
[[nodiscard]] std::string treeFault(const Rope& rope, TreeChecks checks = TreeChecks::All);

// Aborts with treeFault's description, and what was being done, when the structure is
// unsound.
void assertValid(const Rope& rope, const char* after);

}  // namespace ropebench
