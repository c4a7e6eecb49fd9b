// The four shared history files, loaded as any user's file is, against the whole
// histories compiled in from the same files: the same patches, texts and documents.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "replay/load_trace.h"
#include "replay/replay_modes.h"
#include "sha256.h"
#include "traces/history.h"

namespace ropebench::replay {
namespace {

// Joins the pieces in the order flatten gives them, so two ropes with the same text compare equal
// however their leaves divide it.
std::string document(const Rope& rope) {
  std::string text;
  for (std::string_view piece : flatten(rope))
    text += piece;
  return text;
}

class SharedHistory : public testing::TestWithParam<const History*> {
 protected:
  // The history's name doubles as its file name: one named "x" is read from x.json.gz in
  // ROPEBENCH_TRACE_DIR, so the two must stay in step.
  static LoadedTrace load(const History& history) {
    return loadTraceFile(std::string(ROPEBENCH_TRACE_DIR) + "/" + std::string(history.name) +
                         ".json.gz");
  }
};

TEST_P(SharedHistory, LoadsToTheCompiledInPatches) {
  const History& compiled = *GetParam();
  const LoadedTrace trace = load(compiled);
  const History loaded = trace.history();
  EXPECT_EQ(loaded.startContent, compiled.startContent);
  EXPECT_EQ(loaded.endLength, compiled.endLength);
  ASSERT_TRUE(trace.endContent);
  // The compiled-in history holds only a digest of its end document, so the loaded text is hashed
  // to compare.
  EXPECT_EQ(test_support::sha256Hex(*trace.endContent), compiled.endSha256);
  // Fatal on a mismatch, because the loop indexes both histories with the same i.
  ASSERT_EQ(loaded.size(), compiled.size());
  for (std::size_t i = 0; i < loaded.size(); ++i) {
    const Patch mine = loaded.patch(i), theirs = compiled.patch(i);
    if (mine.position != theirs.position || mine.deleted != theirs.deleted ||
        mine.text != theirs.text) {
      // FAIL returns from the test, so one missing patch gives one message, not one for every
      // patch shifted after it.
      FAIL() << "patch " << i << ": [" << mine.position << ", " << mine.deleted << ", \""
             << mine.text << "\"] against [" << theirs.position << ", " << theirs.deleted << ", \""
             << theirs.text << "\"]";
    }
  }
}

TEST_P(SharedHistory, ReplaysToEndContentInEveryMode) {
  const LoadedTrace trace = load(*GetParam());
  for (const Mode mode : {Mode::Handed, Mode::Copied, Mode::Kept}) {
    SCOPED_TRACE(modeName(mode));
    // Fresh for each mode, so versions stored by one replay don't carry into the next.
    std::vector<Rope> versions;
    // A plain == under EXPECT_TRUE keeps a failure from printing both whole documents.
    EXPECT_TRUE(document(replayInMode(trace.history(), {mode, false}, versions)) ==
                *trace.endContent);
  }
}

// The names become test names, so each must be unique and hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(FourFiles, SharedHistory, testing::ValuesIn(historyCatalogue()),
                         [](const auto& info) { return std::string(info.param->name); });

}  // namespace
}  // namespace ropebench::replay
