/*
 * Flattens a rope into its texts, joins them into one string and writes it out.
 */
#include "driver/write_result.h"

#include <cstdint>
#include <forward_list>
#include <limits>
#include <string_view>

#include "io/failure.h"
#include "io/out_stream.h"

namespace ropebench {
namespace {

constexpr std::size_t kMaxDocumentLength = std::numeric_limits<std::int32_t>::max();

// The first pass sums and checks the lengths, so an overlong document raises Size before any
// memory is reserved for it.
std::string join(const std::forward_list<std::string_view>& texts) {
  std::size_t length = 0;
  for (std::string_view text : texts)
    length = addToDocumentLength(length, text.size());
  std::string document;
  document.reserve(length);
  for (std::string_view text : texts)
    document += text;
  return document;
}

}  // namespace

// With 2,147,483,640 bytes so far, 7 more just reach the limit; 8 more raise Size.
std::size_t addToDocumentLength(std::size_t lengthSoFar, std::size_t textLength) {
  // Written as a subtraction so that no sum can wrap before it is compared.
  if (lengthSoFar > kMaxDocumentLength || textLength > kMaxDocumentLength - lengthSoFar) {
    raise(FailureKind::Size);
  }
  return lengthSoFar + textLength;
}

void writeResult(const Rope& rope, const std::string& fileName) {
  const std::string document = join(flatten(rope));
  const StreamRef stream = openOut(fileName);
  output(*stream, document);
  // Bytes may still sit in the stream's buffer; closing flushes them and raises if that fails.
  closeOut(*stream);
}

}  // namespace ropebench
