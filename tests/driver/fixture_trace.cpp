/*
 * Joins the records' texts into one byte block and builds a trace that points into this object's
 * own members.
 */
#include "fixture_trace.h"

namespace ropebench::test_support {

FixtureTrace::FixtureTrace(std::string name, const std::vector<FixtureRecord>& records)
    : name_(std::move(name)), resultFile_(name_ + "_gap.txt") {
  for (const FixtureRecord& record : records) {
    packed_.push_back({record.position, static_cast<std::uint32_t>(bytes_.size()),
                       static_cast<std::uint32_t>(record.text.size())});
    bytes_ += record.text;
  }
  // Built last, because appending to either container may move its storage.
  trace_ = Trace{name_, resultFile_, packed_.data(), packed_.size(), bytes_.data()};
}

}  // namespace ropebench::test_support
