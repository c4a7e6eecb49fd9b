/*
 * Compares a rope's leaf texts, in order, with what the history expects at the end. With the
 * expected text at hand, checkDocument walks the pieces against it and can name the first
 * differing byte. Without it, only a length and a digest are left, which tell whether the
 * documents differ but not where.
 */
#include "replay/document_check.h"

#include <openssl/evp.h>

#include <algorithm>
#include <memory>
#include <stdexcept>

namespace ropebench::replay {
namespace {

struct FreeDigest {
  void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

std::string sha256Hex(const Rope& rope) {
  std::unique_ptr<EVP_MD_CTX, FreeDigest> context(EVP_MD_CTX_new());
  if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1) {
    throw std::runtime_error("SHA-256 is not available");
  }
  for (std::string_view piece : flatten(rope)) {
    EVP_DigestUpdate(context.get(), piece.data(), piece.size());
  }
  unsigned char digest[32];
  unsigned int size = 0;
  EVP_DigestFinal_ex(context.get(), digest, &size);
  // Lowercase digits, the high half of each byte first: 0xA7 gives "a7". The result is compared
  // with endSha256 as a string, so the case of the digits matters.
  static constexpr char kHex[] = "0123456789abcdef";
  std::string hex;
  for (unsigned int i = 0; i < size; ++i) {
    hex += kHex[digest[i] >> 4];
    hex += kHex[digest[i] & 15];
  }
  return hex;
}

DocumentCheck againstText(const Rope& rope, std::string_view expected) {
  std::int64_t at = 0;
  for (std::string_view piece : flatten(rope)) {
    // The min keeps substr from throwing once the rope runs past the expected text; rest is then
    // empty and the piece's first byte counts as the difference. With "abc" expected and pieces
    // "ab" and "cd", the second piece gives 2 + 1 = 3.
    const std::string_view rest = expected.substr(std::min<std::size_t>(at, expected.size()));
    const auto [mine, theirs] = std::mismatch(piece.begin(), piece.end(), rest.begin(), rest.end());
    if (mine != piece.end()) return {DocumentCheck::Verdict::Differs, at + (mine - piece.begin())};
    at += std::int64_t(piece.size());
  }
  // All pieces matched, so a difference here means the rope stopped early, and its length is the
  // first byte it lacks.
  if (at != std::int64_t(expected.size())) return {DocumentCheck::Verdict::Differs, at};
  return {DocumentCheck::Verdict::Ok, std::nullopt};
}

}  // namespace

std::int64_t documentLength(const Rope& rope) {
  std::int64_t length = 0;
  for (std::string_view piece : flatten(rope))
    length += std::int64_t(piece.size());
  return length;
}

std::string DocumentCheck::text() const {
  switch (verdict) {
    case Verdict::Ok:
      return "ok";
    case Verdict::Differs:
      return differsAt ? "differs from endContent at byte " + std::to_string(*differsAt)
                       : "differs from endContent's SHA-256";
    case Verdict::NoEndContent:
      return "no endContent";
    case Verdict::NotChecked:
      break;
  }
  return "not checked";
}

DocumentCheck checkDocument(const Rope& rope, const History& history,
                            std::optional<std::string_view> endContent) {
  if (endContent) return againstText(rope, *endContent);
  // A negative length marks a history without an end document, as LoadedTrace::history() sets it.
  if (history.endLength < 0) return {DocumentCheck::Verdict::NoEndContent, std::nullopt};
  // Only a digest to compare with: where the documents part is not known.
  if (documentLength(rope) != history.endLength ||
      (!history.endSha256.empty() && sha256Hex(rope) != history.endSha256)) {
    return {DocumentCheck::Verdict::Differs, std::nullopt};
  }
  return {DocumentCheck::Verdict::Ok, std::nullopt};
}

}  // namespace ropebench::replay
