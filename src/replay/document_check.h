// Whether a replay ended with the document its history says the editor ended with.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "rope/rope.h"
#include "traces/history.h"

namespace ropebench::replay {

struct DocumentCheck {
  enum class Verdict { Ok, Differs, NoEndContent, NotChecked };
  Verdict verdict = Verdict::NotChecked;
  // Differs: the first byte that is not endContent's, or the shorter length when one
  // is the other's prefix. Nothing when only a length and digest were there to compare.
  std::optional<std::int64_t> differsAt;

  // "ok", "differs from endContent at byte N" (or "... endContent's SHA-256"),
  // "no endContent", "not checked".
  std::string text() const;
};

// The document's length, from its leaf texts.
std::int64_t documentLength(const Rope& rope);

// Against `endContent` when the text is there (a loaded trace), else against the
// history's length and SHA-256 of endContent (a compiled-in one).
DocumentCheck checkDocument(const Rope& rope, const History& history,
                            std::optional<std::string_view> endContent);

}  // namespace ropebench::replay
