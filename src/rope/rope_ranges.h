// Reading and cutting out a byte range of a rope. Positions are byte offsets; a range is
// [from, to), clamped to the document as insert clamps its position (bytes before 0 or past
// the end are not there), and `to` before `from` raises a Fail failure. The chunk ranges
// are in chunks.h.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

namespace ropebench {

class Rope;

// A rope of the bytes [from, to) that shares the nodes of `rope`: it builds O(log n) new
// nodes along the two edges of the range, and copies only the bytes of the edge leaves it
// cuts (a borrowed text gives narrower views). Like a copy of `rope`, it ends the rope's
// finger first (see Rope's copy).
[[nodiscard]] Rope slice(const Rope& rope, std::int32_t from, std::int32_t to);

// The bytes [from, to), copied. Reads only, as flatten does.
[[nodiscard]] std::string substring(const Rope& rope, std::int32_t from, std::int32_t to);

// The byte at `at`, after one descent. Reads only. Outside [0, length) it raises the
// Subscript failure.
[[nodiscard]] char byteAt(const Rope& rope, std::int32_t at);

// Both documents, left first. The ownership contract is insert's: a rope handed over
// (std::move) may have its nodes reused; one passed as a copy stays as it was. Together
// longer than 2^31-1 bytes, they raise Overflow before anything changes. Out of memory it
// raises std::bad_alloc, and a rope handed over is then gone.
[[nodiscard]] Rope concat(Rope left, Rope right);

// The document before byte `at` and the document from there on; `at` is clamped to the
// document. Ownership and failures as for concat.
[[nodiscard]] std::pair<Rope, Rope> split(Rope rope, std::int32_t at);

}  // namespace ropebench
