// What a whole-history replay must produce before its time counts: the document after the
// first patches, from a std::string replaying them, and at the end the history's own
// endContent digest.
#pragma once

#include <cstddef>
#include <string>

#include "harness/expected_documents.h"
#include "traces/history.h"

namespace ropebench::bench {

// The document a std::string holds after the first `patches` patches of `history`, from
// its startContent. Positions and ranges outside the document are clamped, as the rope
// clamps them. Computed once per history and count.
std::string modelDocument(const History& history, std::size_t patches);
const ExpectedDocument& expectedAfterPatches(const History& history, std::size_t patches);

// The end document: endContent's length and digest, as compiled in. Distrusted when the
// history has no endContent or when the std::string model does not reach it.
const ExpectedDocument& expectedEndDocument(const History& history);

}  // namespace ropebench::bench
