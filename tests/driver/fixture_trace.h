// Small traces made up by a test, in the same packed form as the compiled-in tables.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "traces/trace.h"

namespace ropebench::test_support {

struct FixtureRecord {
  std::int32_t position;
  std::string text;
};

class FixtureTrace {
 public:
  FixtureTrace(std::string name, const std::vector<FixtureRecord>& records);
  FixtureTrace(const FixtureTrace&) = delete;
  FixtureTrace& operator=(const FixtureTrace&) = delete;

  const Trace& trace() const { return trace_; }
  operator const Trace&() const { return trace_; }

 private:
  std::string name_;
  std::string resultFile_;
  std::string bytes_;
  std::vector<PackedRecord> packed_;
  Trace trace_;
};

}  // namespace ropebench::test_support
