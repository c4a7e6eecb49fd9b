#include "replay/load_trace.h"

#include <simdjson.h>

#include "replay/gunzip.h"
#include "replay/pack_trace.h"
#include "replay/parse_trace.h"
#include "replay/read_file.h"

namespace ropebench::replay {

LoadedTrace loadTraceFile(const std::string& path) {
  return loadTraceBytes(path, readWholeFile(path));
}

LoadedTrace loadTraceBytes(std::string name, const std::string& bytes) {
  simdjson::dom::parser parser;
  if (isGzip(bytes)) {
    const std::string json = gunzip(bytes);
    return packTrace(std::move(name), parseTrace(parser, json, true));
  }
  return packTrace(std::move(name), parseTrace(parser, bytes, false));
}

}  // namespace ropebench::replay
