#include "replay/parse_trace.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <unordered_set>
#include <vector>

#include "replay/load_error.h"
#include "replay/parser_padding.h"
#include "replay/utf8.h"

namespace ropebench::replay {
namespace {

std::string patchPlace(std::size_t txn, std::size_t index) {
  return "txns[" + std::to_string(txn) + "].patches[" + std::to_string(index) + "]";
}

// Where the first number lies that no 64-bit integer or finite double holds (the parser
// refuses the whole text for it and says not where): outside strings, a token of number
// characters read as the parser would. Nothing if none is found.
std::optional<std::size_t> firstUnreadableNumber(std::string_view json) {
  bool inString = false;
  for (std::size_t i = 0; i < json.size(); ++i) {
    const char c = json[i];
    if (inString) {
      if (c == '\\') {
        ++i;
      } else if (c == '"') {
        inString = false;
      }
      continue;
    }
    if (c == '"') {
      inString = true;
      continue;
    }
    if (c != '-' && (c < '0' || c > '9')) continue;
    std::size_t end = i;
    while (end < json.size() &&
           std::string_view("+-.0123456789eE").find(json[end]) != std::string_view::npos)
      ++end;
    const std::string token(json.substr(i, end - i));
    const bool integral = token.find_first_of(".eE") == std::string::npos;
    errno = 0;
    char* stop = nullptr;
    if (integral) {
      if (token[0] == '-') {
        (void)std::strtoll(token.c_str(), &stop, 10);
      } else {
        (void)std::strtoull(token.c_str(), &stop, 10);
      }
      if (errno == ERANGE) return i;
    } else {
      const double value = std::strtod(token.c_str(), &stop);
      if (!std::isfinite(value)) return i;
    }
    i = end - 1;
  }
  return std::nullopt;
}

[[noreturn]] void refuseText(simdjson::error_code error, std::string_view json, bool wasGzip) {
  if (error == simdjson::MEMALLOC) throw std::bad_alloc();
  if (error == simdjson::UTF8_ERROR) {
    if (const auto at = firstInvalidUtf8(json)) {
      throw LoadError("invalid UTF-8 at byte " + std::to_string(*at));
    }
    throw LoadError("invalid UTF-8");
  }
  if (error == simdjson::NUMBER_ERROR) {
    if (const auto at = firstUnreadableNumber(json)) {
      throw LoadError("the number at byte " + std::to_string(*at) +
                      " is too large for any position or count");
    }
  }
  throw LoadError(std::string(wasGzip ? "gzip data is not JSON: " : "not gzip or JSON: ") +
                  simdjson::error_message(error));
}

// Readers of JSON disagree on a repeated key (JSON.parse and Python keep the last, this
// parser finds the first), so a file with one would replay another history here than
// elsewhere: it is refused instead.
// `txn`: the transaction's index, or nothing for the top level.
void refuseDuplicateKeys(simdjson::dom::object object, std::optional<std::size_t> txn) {
  // Small objects, the common case, are searched in place.
  std::vector<std::string_view> seen;
  std::unordered_set<std::string_view> many;
  for (const simdjson::dom::key_value_pair field : object) {
    const bool repeated = many.empty()
                              ? std::find(seen.begin(), seen.end(), field.key) != seen.end()
                              : !many.insert(field.key).second;
    if (repeated) {
      throw LoadError(
          (txn ? "txns[" + std::to_string(*txn) + "]: " : std::string("the top level: ")) +
          "duplicate key \"" + std::string(field.key) + "\"");
    }
    if (many.empty()) {
      seen.push_back(field.key);
      if (seen.size() > 16) many.insert(seen.begin(), seen.end());
    }
  }
}

std::optional<std::string_view> optionalString(simdjson::dom::object top, const char* key) {
  simdjson::dom::element value;
  if (top[key].get(value) != simdjson::SUCCESS) return std::nullopt;
  std::string_view text;
  if (value.get(text) != simdjson::SUCCESS) {
    throw LoadError(std::string("\"") + key + "\" is not a string");
  }
  return text;
}

RawPatch readPatch(simdjson::dom::element patch, std::size_t txn, std::size_t index) {
  simdjson::dom::array fields;
  std::int64_t position, deleted;
  std::string_view text;
  if (patch.get(fields) == simdjson::SUCCESS && fields.size() == 3) {
    // Past 2^63: an integer still, but no position or count can be that large.
    const char* names[] = {"position", "deleted count"};
    for (std::size_t i = 0; i < 2; ++i) {
      std::uint64_t large;
      if (fields.at(i).get(large) == simdjson::SUCCESS && large > std::uint64_t(INT64_MAX)) {
        throw LoadError(patchPlace(txn, index) + ": " + names[i] + " " + std::to_string(large) +
                        " is too large");
      }
    }
  }
  if (patch.get(fields) != simdjson::SUCCESS || fields.size() != 3 ||
      fields.at(0).get(position) != simdjson::SUCCESS ||
      fields.at(1).get(deleted) != simdjson::SUCCESS ||
      fields.at(2).get(text) != simdjson::SUCCESS) {
    throw LoadError(patchPlace(txn, index) + ": not [integer, integer, string]");
  }
  if (position < 0) {
    throw LoadError(patchPlace(txn, index) + ": negative position " + std::to_string(position));
  }
  if (deleted < 0) {
    throw LoadError(patchPlace(txn, index) + ": negative deleted count " + std::to_string(deleted));
  }
  return {position, deleted, text, std::uint32_t(txn), std::uint32_t(index)};
}

}  // namespace

RawTrace parseTrace(simdjson::dom::parser& parser, const std::string& json, bool wasGzip) {
  // A UTF-8 byte order mark, as some editors write, is not JSON but says nothing else.
  std::string_view text = json;
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  // Without the padding spare after it, the parser copies the text first.
  const bool padded = json.capacity() - json.size() >= kParserPadding;
  simdjson::dom::element root;
  if (const auto error = parser.parse(text.data(), text.size(), !padded).get(root)) {
    refuseText(error, json, wasGzip);
  }
  simdjson::dom::object top;
  if (root.get(top) != simdjson::SUCCESS) throw LoadError("the top level is not an object");
  refuseDuplicateKeys(top, std::nullopt);

  RawTrace trace;
  trace.startContent = optionalString(top, "startContent");
  trace.endContent = optionalString(top, "endContent");
  simdjson::dom::element txnsValue;
  if (top["txns"].get(txnsValue) != simdjson::SUCCESS) throw LoadError("no \"txns\"");
  simdjson::dom::array txns;
  if (txnsValue.get(txns) != simdjson::SUCCESS) throw LoadError("\"txns\" is not an array");

  std::size_t txn = 0;
  for (simdjson::dom::element entry : txns) {
    simdjson::dom::array patches;
    if (simdjson::dom::object object; entry.get(object) == simdjson::SUCCESS) {
      refuseDuplicateKeys(object, txn);
    }
    if (entry["patches"].get(patches) != simdjson::SUCCESS) {
      throw LoadError("txns[" + std::to_string(txn) + "]: no \"patches\" array");
    }
    std::size_t index = 0;
    for (simdjson::dom::element patch : patches) {
      trace.patches.push_back(readPatch(patch, txn, index));
      ++index;
    }
    ++txn;
  }
  return trace;
}

}  // namespace ropebench::replay
