/*
 * Takes a trace from file to packed form: read, inflated if its first bytes say gzip, parsed, then
 * checked and packed.
 */
#include "replay/load_trace.h"

#include <simdjson.h>

#include "replay/gunzip.h"
#include "replay/load_error.h"
#include "replay/pack_trace.h"
#include "replay/parse_trace.h"
#include "replay/read_file.h"

namespace ropebench::replay {

LoadedTrace loadTraceFile(const std::string& path, const LoadLimit& limit) {
  return loadTraceBytes(path, readWholeFile(path, limit), limit);
}

LoadedTrace loadTraceBytes(std::string name, const std::string& bytes, const LoadLimit& limit) {
  if (bytes.size() > limit.jsonBytes) throw LoadError("the file is " + limit.pastIt());
  // The raw trace's texts are views into this parser, so it has to live until packTrace has copied
  // them.
  simdjson::dom::parser parser;
  if (isGzip(bytes)) {
    const std::string json = gunzip(bytes, limit);
    return packTrace(std::move(name), parseTrace(parser, json, true));
  }
  return packTrace(std::move(name), parseTrace(parser, bytes, false));
}

}  // namespace ropebench::replay
