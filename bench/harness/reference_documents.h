// The final documents that the reference editing histories yield. They vouch for the
// gap buffer, whose results every other structure is checked against; tables built from
// other data have no such numbers and rely on the gap buffer alone.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace ropebench::bench {

struct ReferenceDocument {
  std::string_view trace;
  std::size_t length;
  std::string_view sha256;
};

// The reference document of the named trace, if it has one.
std::optional<ReferenceDocument> referenceDocument(std::string_view traceName);

}  // namespace ropebench::bench
