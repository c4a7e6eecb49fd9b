// The JSON form of an editing history, checked for shape:
//
//   {"startContent": "...", "endContent": "...",
//    "txns": [{"patches": [[position, deleted, "inserted"], ...]}, ...]}
//
// startContent and endContent are optional. Positions and counts are as in the file
// (code points); they are checked against the document by packTrace.
#pragma once

#include <simdjson.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ropebench::replay {

struct RawPatch {
  std::int64_t position;
  std::int64_t deleted;
  std::string_view text;
  std::uint32_t txn;    // where it is in the file, for messages
  std::uint32_t index;  // within the transaction
};

struct RawTrace {
  std::optional<std::string_view> startContent;
  std::optional<std::string_view> endContent;
  std::vector<RawPatch> patches;
};

// The views point into `parser`'s document and live until it parses again. `json` has
// the parser's padding spare in its capacity. `wasGzip` only words the message for a
// text that is not JSON. Raises LoadError naming what is wrong and where.
RawTrace parseTrace(simdjson::dom::parser& parser, const std::string& json, bool wasGzip);

}  // namespace ropebench::replay
