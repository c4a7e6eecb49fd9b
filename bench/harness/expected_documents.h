// What a replay must produce before its time counts. The gap buffer is simple enough to
// trust once it agrees with the reference digests, so its documents are the expectation
// for every structure, for whole traces and for the prefixes the history benchmarks use.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "traces/trace.h"

namespace ropebench::bench {

struct ExpectedDocument {
  std::size_t length = 0;
  std::string sha256;
  // Why this expectation cannot be trusted itself; empty when it can.
  std::string distrust;
};

// The document after the first `inserts` insertions of `trace` (records with empty text
// do not count). Computed once per trace and count.
const ExpectedDocument& expectedAfterInserts(const Trace& trace, std::size_t inserts);

// The gap buffer's document after the first `inserts` insertions of `trace`: the text
// that expectedAfterInserts describes, for checks that cannot hash a contiguous copy.
std::string gapBufferDocument(const Trace& trace, std::size_t inserts);

// The final document, checked against the reference digest when the trace's table was
// built from the reference data.
const ExpectedDocument& expectedFinalDocument(const Trace& trace);

// Empty when `document` is the expected one, else a one-line account of the difference.
std::string describeMismatch(std::string_view document, const ExpectedDocument& expected);

}  // namespace ropebench::bench
