#include "replay/parse_trace.h"

#include "replay/load_error.h"
#include "replay/utf8.h"

namespace ropebench::replay {
namespace {

std::string patchPlace(std::size_t txn, std::size_t index) {
  return "txns[" + std::to_string(txn) + "].patches[" + std::to_string(index) + "]";
}

[[noreturn]] void refuseText(simdjson::error_code error, const std::string& json, bool wasGzip) {
  if (error == simdjson::UTF8_ERROR) {
    if (const auto at = firstInvalidUtf8(json)) {
      throw LoadError("invalid UTF-8 at byte " + std::to_string(*at));
    }
    throw LoadError("invalid UTF-8");
  }
  throw LoadError(std::string(wasGzip ? "gzip data is not JSON: " : "not gzip or JSON: ") +
                  simdjson::error_message(error));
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
  simdjson::dom::element root;
  if (const auto error = parser.parse(json).get(root)) refuseText(error, json, wasGzip);
  simdjson::dom::object top;
  if (root.get(top) != simdjson::SUCCESS) throw LoadError("the top level is not an object");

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
