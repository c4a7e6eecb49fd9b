// The compiled-in editing histories. The tables are generated at build time into
// constant initialised data: a record stores its text as an offset range into one
// shared byte block, so loading the program costs no relocation per record.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace ropebench {

struct EditRecord {
  std::int32_t position;
  std::string_view text;  // valid for the whole run
};

struct PackedRecord {
  std::int32_t position;
  std::uint32_t textOffset;
  std::uint32_t textLength;
};

struct Trace {
  std::string_view name;
  std::string_view resultFile;
  const PackedRecord* records;
  std::size_t count;
  const char* bytes;  // the text block that textOffset indexes

  std::size_t size() const { return count; }
  EditRecord record(std::size_t i) const {
    const PackedRecord& r = records[i];
    return {r.position, std::string_view(bytes + r.textOffset, r.textLength)};
  }
};

namespace traces {
extern const Trace svelte;
extern const Trace rust23;
extern const Trace tesk23;
extern const Trace automerge;
}  // namespace traces

// The four traces in the one order every phase of the run uses.
std::array<const Trace*, 4> catalogue();

}  // namespace ropebench
