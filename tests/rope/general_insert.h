// The shape an insert or an erase must give, found by the general rules alone (the descent, the
// leaf rules and the rebuild of every level), for checking the fast paths and the in-place rebuild
// of a handed-over rope against it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "rope/rope.h"

namespace ropebench::test_support {

// The printed shape (shape.h) of inserting text at position into rope by the general
// rules. They work on a second reference to the root, so they copy every level they
// change and rope stays as it was; that reference and the result are gone on return, so
// every node of rope is exactly as shared as before and a following handed-over insert
// may still take the fast paths (which require unshared nodes).
std::string shapeByGeneralRules(const Rope& rope, std::int32_t position, std::string_view text);

// The same for erasing `length` bytes at `position` (clamped to the document), step by
// step from the range's front, each step by the general rules on a shared root.
std::string shapeByGeneralErase(const Rope& rope, std::int32_t position, std::int32_t length);

}  // namespace ropebench::test_support
