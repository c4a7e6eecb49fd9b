/*
 * Turns arbitrary text into two one-line forms. shownName escapes a name only if it holds a
 * control character, while jsonString always adds quotes and works through the text in well-formed
 * runs, split where firstInvalidUtf8 finds a bad sequence.
 */
#include "replay/shown_name.h"

#include <algorithm>
#include <cstdio>

#include "replay/utf8.h"

namespace ropebench::replay {
namespace {

// Takes an unsigned byte because a signed char from 0x80 up would be negative and count as below
// 0x20.
bool isControl(unsigned char byte) {
  return byte < 0x20 || byte == 0x7F;
}

}  // namespace

std::string shownName(std::string_view name) {
  if (std::none_of(name.begin(), name.end(),
                   [](char c) { return isControl(static_cast<unsigned char>(c)); })) {
    return std::string(name);
  }
  std::string shown;
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\\') {
      shown += "\\\\";
    } else if (c == '\n') {
      shown += "\\n";
    } else if (c == '\r') {
      shown += "\\r";
    } else if (c == '\t') {
      shown += "\\t";
    } else if (isControl(byte)) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\x%02X", byte);
      shown += escape;
    } else {
      shown += c;
    }
  }
  return shown;
}

std::string jsonString(std::string_view text) {
  std::string json = "\"";
  while (!text.empty()) {
    const std::size_t valid = firstInvalidUtf8(text).value_or(text.size());
    for (const char c : text.substr(0, valid)) {
      const auto byte = static_cast<unsigned char>(c);
      if (c == '"' || c == '\\') {
        json += '\\';
        json += c;
      } else if (byte < 0x20) {
        char escape[8];
        std::snprintf(escape, sizeof escape, "\\u%04x", byte);
        json += escape;
      } else {
        json += c;
      }
    }
    if (valid == text.size()) break;
    json += "\\ufffd";
    // Drops the run and a single bad byte, then checks again from the next: a cut-off E2 82 gives
    // two U+FFFD, as 82 cannot start a sequence either.
    text.remove_prefix(valid + 1);
  }
  return json + "\"";
}

}  // namespace ropebench::replay
