// Replaying a whole editing history: every patch in order, its deletion before its
// insertion, over the history's startContent.
#pragma once

#include "rope/rope.h"
#include "traces/history.h"

namespace ropebench {

// Every patch of the history in order, deletion first, into a rope handed over from
// patch to patch (eraseFrom / insertBorrowedInto), starting from startContent. Positions
// and ranges outside the document are clamped, as erase and insert clamp them. The rope
// may reference the history's texts: they must outlive it and every rope built from it.
Rope replayHistory(const History& history);

}  // namespace ropebench
