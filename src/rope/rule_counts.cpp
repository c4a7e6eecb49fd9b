// The counts of which balancing rules fired, and their report, in builds that count them.
#include "rope/rule_counts.h"

namespace ropebench {

namespace {
// Indexed by the numeric value of Rule, so the names must stand in the order of its enumerators:
// entry 0 labels the counter in slot 0. A rule added in the middle of the enum needs its name at
// the same place here.
constexpr const char* kRuleNames[] = {"Row1",         "Row2",
                                      "Row3",         "Row4",
                                      "Row5",         "Row6",
                                      "Row7",         "Row8",
                                      "SiblingMerge", "U1",
                                      "U2",           "U3",
                                      "GL1",          "GL2",
                                      "GL3",          "GL4",
                                      "GR1",          "GR2",
                                      "GR3",          "GR4",
                                      "SL1",          "SL2",
                                      "SL3",          "SL4",
                                      "SL5",          "SR1",
                                      "SR2",          "SR3",
                                      "SR4",          "E1",
                                      "E2",           "EraseMerge",
                                      "DropEmptied",  "DepthGuard",
                                      "GapBehind",    "GapAhead",
                                      "GapToFront",   "GapToEnd",
                                      "GapSealed",    "FingerRegrown",
                                      "GapErased",    "GapMovedToErase",
                                      "J1",           "J2",
                                      "J3",           "J4",
                                      "SplitCut"};
// Compares the number of names only; two names swapped would still compile and label each other's
// counts.
static_assert(std::size(kRuleNames) == std::size_t(Rule::Count));
}  // namespace

#if ROPEBENCH_RULE_COUNTS
// Hands out the array itself, so an increment through the reference shows in the next report. The
// static local starts at zero and lives until the program ends.
std::array<std::uint64_t, std::size_t(Rule::Count)>& ruleCounts() {
  static std::array<std::uint64_t, std::size_t(Rule::Count)> counts{};
  return counts;
}
#endif

// Reads the counters without resetting them, so a later report includes what an earlier one
// showed.
std::string describeRuleCounts() {
  std::string out;
#if ROPEBENCH_RULE_COUNTS
  for (std::size_t i = 0; i < std::size_t(Rule::Count); ++i) {
    // Only the first entry finds the string empty, which leaves no space at either end.
    if (!out.empty()) out += ' ';
    out += kRuleNames[i];
    out += '=';
    out += std::to_string(ruleCounts()[i]);
  }
#endif
  return out;
}

}  // namespace ropebench
