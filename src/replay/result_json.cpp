/*
 * Builds one result's JSON object in a single string and writes it to the stream in one go.
 * Strings pass through jsonString, fractional values through `number`, and counts through
 * std::to_string.
 */
#include "replay/result_json.h"

#include <cstdio>
#include <string>
#include <string_view>

#include "replay/shown_name.h"

namespace ropebench::replay {
namespace {

std::string number(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.3f", value);
  return text;
}

// NotChecked leaves the switch for the final return, so every path returns a string. Having no
// default label lets a compiler warn when a verdict is added but not named here.
const char* verdictName(DocumentCheck::Verdict verdict) {
  switch (verdict) {
    case DocumentCheck::Verdict::Ok:
      return "ok";
    case DocumentCheck::Verdict::Differs:
      return "differs";
    case DocumentCheck::Verdict::NoEndContent:
      return "no endContent";
    case DocumentCheck::Verdict::NotChecked:
      break;
  }
  return "not checked";
}

}  // namespace

void writeResultJson(std::ostream& out, const ReplayResult& r) {
  std::string json = "{\"trace\": " + jsonString(r.trace);
  json += ", \"mode\": " + jsonString(modeName(r.choice.mode));
  json += std::string(", \"insertOnly\": ") + (r.choice.insertOnly ? "true" : "false");
  json += ", \"rounds\": " + std::to_string(r.roundNs.size());
  json += ", \"patches\": " + std::to_string(r.patches);
  json += ", \"insertions\": " + std::to_string(r.insertions);
  json += ", \"deletions\": " + std::to_string(r.deletions);
  json += ", \"length\": " + std::to_string(r.length);
  json += ", \"nsPerPatch\": {\"median\": " + number(r.nsPerPatch.median) +
          ", \"q1\": " + number(r.nsPerPatch.low) + ", \"q3\": " + number(r.nsPerPatch.high) + "}";
  json += ", \"totalMs\": " + number(r.medianMs);
  json += ", \"roundNs\": [";
  for (std::size_t i = 0; i < r.roundNs.size(); ++i) {
    // The separator goes before every element but the first: rounds of 5 and 7 give [5, 7], and no
    // rounds give [].
    if (i) json += ", ";
    json += std::to_string(r.roundNs[i]);
  }
  json += "], \"leaves\": " + std::to_string(r.shape.leaves);
  json += ", \"maxDepth\": " + std::to_string(r.shape.maxDepth);
  json += ", \"check\": " + jsonString(verdictName(r.check.verdict));
  // Tests whether a position is present, not its value, so a difference at 0 prints 0 and only an
  // absent one prints null.
  json += ", \"differsAt\": " + (r.check.differsAt ? std::to_string(*r.check.differsAt) : "null");
  json += ", \"loadMs\": " + number(r.loadMs) + "}\n";
  out << json;
}

}  // namespace ropebench::replay
