// The compiled-in editing histories whole: every patch as the editor recorded it, deletion
// and insertion, where the insert-only tables (trace.h) keep the insertions alone. Like
// those, the tables are constant initialised data whose texts are offset ranges into one
// byte block, so loading the program costs no relocation per patch.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace ropebench {

// One patch as it is in the file: delete first, then insert.
struct PackedPatch {
  std::int32_t position;
  std::int32_t deleted;
  std::uint32_t textOffset;  // into the History's byte block
  std::uint32_t textLength;
};

struct Patch {
  std::int32_t position;
  std::int32_t deleted;
  std::string_view text;  // valid as long as the History's byte block
};

struct History {
  std::string_view name;  // "svelte", "rust23", "tesk23", "automerge"
  const PackedPatch* patches;
  std::size_t count;
  const char* bytes;              // the text block textOffset indexes
  std::string_view startContent;  // the document the history starts from (may be empty)
  std::int64_t endLength;         // -1: no endContent known
  std::string_view endSha256;     // 64 lower-case hex digits of endContent; empty: none

  std::size_t size() const { return count; }
  Patch patch(std::size_t i) const {
    const PackedPatch& p = patches[i];
    return {p.position, p.deleted, std::string_view(bytes + p.textOffset, p.textLength)};
  }
};

namespace histories {
extern const History svelte;
extern const History rust23;
extern const History tesk23;
extern const History automerge;
}  // namespace histories

// The four histories in the order of catalogue().
std::array<const History*, 4> historyCatalogue();

}  // namespace ropebench
