/*
 * Follows the document's size through all patches, without building its text, to check each range
 * and turn code points into bytes. When the texts are all ASCII the two counts agree and a running
 * length is enough; otherwise CodePointWidths takes each edit and returns the removed range in
 * bytes. Patches must be handled in order, since a position refers to the document left by the
 * patches before it.
 */
#include "replay/pack_trace.h"

#include <cstdint>
#include <limits>
#include <optional>
#include <unordered_map>

#include "replay/code_point_widths.h"
#include "replay/load_error.h"
#include "replay/utf8.h"

namespace ropebench::replay {
namespace {

// Packed positions and deleted counts are 32-bit signed, so no document along the way may be
// longer than this.
constexpr std::int64_t kMaxDocument = std::numeric_limits<std::int32_t>::max();

// endContent is not looked at, since no patch position is counted in it.
bool allAscii(const RawTrace& raw) {
  if (raw.startContent && !isAscii(*raw.startContent)) return false;
  for (const RawPatch& patch : raw.patches) {
    if (!isAscii(patch.text)) return false;
  }
  return true;
}

std::string place(const RawPatch& patch) {
  return "txns[" + std::to_string(patch.txn) + "].patches[" + std::to_string(patch.index) + "]";
}

[[noreturn]] void refusePastEnd(const RawPatch& patch, std::int64_t length, const char* unit) {
  const std::string end = "past the end (" + std::to_string(length) + ")";
  const std::string position = std::to_string(patch.position);
  if (patch.deleted > 0) {
    throw LoadError(place(patch) + ": deletes " + std::to_string(patch.deleted) + " " + unit +
                    " at " + position + ", " + end);
  }
  if (!patch.text.empty()) throw LoadError(place(patch) + ": inserts at " + position + ", " + end);
  throw LoadError(place(patch) + ": position " + position + " is " + end);
}

// Every distinct text once in one block, as the compiled-in tables hold theirs.
class TextBlock {
 public:
  explicit TextBlock(std::string& bytes) : bytes_(bytes) {}
  std::uint32_t offsetOf(std::string_view text) {
    // The 0 only holds the place until the real offset is known. Texts "ab", "cde", "ab" get
    // offsets 0, 2 and 0, and the block ends as "abcde".
    const auto [entry, isNew] = offsets_.try_emplace(text, 0);
    if (isNew) {
      if (bytes_.size() + text.size() > std::numeric_limits<std::uint32_t>::max()) {
        throw LoadError("its distinct texts hold more than 4 GiB");
      }
      entry->second = std::uint32_t(bytes_.size());
      bytes_.append(text);
    }
    return entry->second;
  }

 private:
  std::string& bytes_;
  // The keys must not view bytes_ instead: appending can move its storage and leave them dangling.
  std::unordered_map<std::string_view, std::uint32_t> offsets_;  // views into the parser's text
};

}  // namespace

LoadedTrace packTrace(std::string name, const RawTrace& raw) {
  LoadedTrace trace;
  trace.name = std::move(name);
  if (raw.startContent) trace.startContent = *raw.startContent;
  if (raw.endContent) trace.endContent = std::string(*raw.endContent);
  if (std::int64_t(trace.startContent.size()) > kMaxDocument) {
    throw LoadError("startContent is longer than 2147483647 bytes");
  }

  const bool ascii = allAscii(raw);
  const char* unit = ascii ? "bytes" : "code points";
  std::optional<CodePointWidths> widths;
  if (!ascii) widths.emplace(trace.startContent);
  std::int64_t length = ascii ? std::int64_t(trace.startContent.size()) : widths->codePoints();
  std::int64_t bytes = std::int64_t(trace.startContent.size());

  TextBlock block(trace.bytes);
  trace.patches.reserve(raw.patches.size());
  for (const RawPatch& patch : raw.patches) {
    // Each test is on its own, so that neither sum can overflow.
    if (patch.position > length || patch.deleted > length - patch.position) {
      refusePastEnd(patch, length, unit);
    }
    // Before the widths take the text: no document holds a longer one, and they need not
    // find that out by taking it.
    if (std::int64_t(patch.text.size()) > kMaxDocument) {
      throw LoadError(place(patch) + ": the document grows past 2147483647 bytes");
    }
    std::int64_t position = patch.position, deleted = patch.deleted;
    if (!ascii) {
      // In "héllo", replacing 1 code point at 1 with "e" gives position 1 and length 2, since é
      // takes two bytes; the document stays at 5 code points and goes from 6 bytes to 5.
      const auto bytesReplaced = widths->replace(patch.position, patch.deleted, patch.text);
      position = bytesReplaced.position;
      deleted = bytesReplaced.length;
      length = widths->codePoints();
    } else {
      length += std::int64_t(patch.text.size()) - patch.deleted;
    }
    // By now deleted is in bytes on either path, so this total holds for both.
    bytes += std::int64_t(patch.text.size()) - deleted;
    if (bytes > kMaxDocument) {
      throw LoadError(place(patch) + ": the document grows past 2147483647 bytes");
    }
    // The removed range lies inside the document before this patch, whose bytes were already held
    // to kMaxDocument, so neither cast loses anything.
    trace.patches.push_back(PackedPatch{std::int32_t(position), std::int32_t(deleted),
                                        block.offsetOf(patch.text),
                                        std::uint32_t(patch.text.size())});
  }
  return trace;
}

}  // namespace ropebench::replay
