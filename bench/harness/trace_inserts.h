// Walking a trace the way the program's replay does: records with empty text change
// nothing and are skipped without looking at their position.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "traces/trace.h"

namespace ropebench::bench {

// The undo histories cover this many records of each trace, which bounds their memory.
inline constexpr std::size_t kHistoryRecords = 20'000;

// Calls insertText(position, text) for each record among the first `recordLimit` whose
// text is not empty, in table order.
template <class InsertText>
inline void forEachInsert(const Trace& trace, std::size_t recordLimit, InsertText&& insertText) {
  const std::size_t end = std::min(recordLimit, trace.size());
  for (std::size_t i = 0; i < end; ++i) {
    const EditRecord record = trace.record(i);
    if (!record.text.empty()) insertText(record.position, record.text);
  }
}

template <class InsertText>
inline void forEachInsert(const Trace& trace, InsertText&& insertText) {
  forEachInsert(trace, trace.size(), insertText);
}

inline std::size_t countInserts(const Trace& trace, std::size_t recordLimit) {
  std::size_t inserts = 0;
  forEachInsert(trace, recordLimit, [&](std::int32_t, std::string_view) { ++inserts; });
  return inserts;
}

}  // namespace ropebench::bench
