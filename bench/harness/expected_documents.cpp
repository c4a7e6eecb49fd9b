/*
 * Works out what a replay must produce by running the trace through a GapBuffer and keeping the
 * length and SHA-256 of the result. The full document is compared with the reference digest where
 * there is one, and a shorter prefix takes over the verdict on the full one. Results are cached by
 * trace address and insertion count, and describeMismatch compares a benchmark's document with
 * them.
 */
#include "harness/expected_documents.h"

#include <map>
#include <optional>
#include <utility>

#include "baselines/gap_buffer.h"
#include "harness/reference_documents.h"
#include "harness/trace_inserts.h"
#include "sha256.h"
#include "traces/reference_data.h"

namespace ropebench::bench {

namespace {

ExpectedDocument describeGapBufferDocument(const Trace& trace, std::size_t inserts) {
  const std::string document = gapBufferDocument(trace, inserts);
  return {document.size(), test_support::sha256Hex(document), {}};
}

// An empty result means either that the digests agree or that there was nothing to compare with:
// the trace is not reference data, or no reference document exists under its name.
std::string distrustOfFinal(const Trace& trace, const ExpectedDocument& computed) {
  if (!traces::isReferenceData(trace)) return {};
  const std::optional<ReferenceDocument> reference = referenceDocument(trace.name);
  if (!reference) return {};
  if (computed.length == reference->length && computed.sha256 == reference->sha256) return {};
  return "the gap buffer's " + std::string(trace.name) + " document (" +
         std::to_string(computed.length) + " bytes, sha256 " + computed.sha256 +
         ") is not the reference document (" + std::to_string(reference->length) +
         " bytes, sha256 " + std::string(reference->sha256) + ")";
}

}  // namespace

std::string gapBufferDocument(const Trace& trace, std::size_t inserts) {
  GapBuffer buffer;
  std::size_t done = 0;
  forEachInsert(trace, [&](std::int32_t position, std::string_view text) {
    // The walk covers the whole trace even for a short prefix; insertions beyond the limit are
    // counted but not applied.
    if (done++ < inserts) buffer.insert(static_cast<std::size_t>(position), text);
  });
  return buffer.toString();
}

const ExpectedDocument& expectedAfterInserts(const Trace& trace, std::size_t inserts) {
  // Callers keep references into this map, which stay valid because std::map never moves its
  // elements when others are added.
  static std::map<std::pair<const Trace*, std::size_t>, ExpectedDocument> computed;
  const auto key = std::make_pair(&trace, inserts);
  if (auto found = computed.find(key); found != computed.end()) return found->second;

  ExpectedDocument expected = describeGapBufferDocument(trace, inserts);
  if (inserts >= countInserts(trace, trace.size())) {
    expected.distrust = distrustOfFinal(trace, expected);
  } else {
    // This recursion is one level deep: the final document has the full insertion count and so
    // takes the branch above.
    expected.distrust = expectedFinalDocument(trace).distrust;
  }
  return computed.emplace(key, std::move(expected)).first->second;
}

const ExpectedDocument& expectedFinalDocument(const Trace& trace) {
  return expectedAfterInserts(trace, countInserts(trace, trace.size()));
}

std::string describeMismatch(std::string_view document, const ExpectedDocument& expected) {
  // A differing length settles the matter without hashing the document.
  if (document.size() != expected.length) {
    return "document has " + std::to_string(document.size()) + " bytes, expected " +
           std::to_string(expected.length);
  }
  const std::string digest = test_support::sha256Hex(document);
  if (digest != expected.sha256) {
    return "document's sha256 is " + digest + ", expected " + expected.sha256;
  }
  return {};
}

}  // namespace ropebench::bench
