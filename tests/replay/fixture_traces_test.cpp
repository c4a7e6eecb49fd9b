// Small hand-written history files, each replayed to the document it must give: ASCII,
// code points of every UTF-8 length (positions count code points, the rope bytes), a
// startContent, and the same files gzipped.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <libdeflate.h>
#include <unistd.h>

#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "replay/load_trace.h"
#include "replay/read_file.h"
#include "replay/replay_modes.h"
#include "temp_directory.h"

namespace ropebench::replay {
namespace {

const std::string kFixtures = ROPEREPLAY_FIXTURES;

std::string gzipped(const std::string& bytes) {
  libdeflate_compressor* compressor = libdeflate_alloc_compressor(6);
  std::string out(libdeflate_gzip_compress_bound(compressor, bytes.size()), '\0');
  out.resize(
      libdeflate_gzip_compress(compressor, bytes.data(), bytes.size(), out.data(), out.size()));
  libdeflate_free_compressor(compressor);
  return out;
}

std::string document(const Rope& rope) {
  std::string text;
  for (std::string_view piece : flatten(rope))
    text += piece;
  return text;
}

struct Fixture {
  const char* file;
  const char* document;
  const char* endContent;            // nullptr: the file has none
  std::vector<PackedPatch> patches;  // byte positions; texts by length only
};

const Fixture kFixtureTable[] = {
    {"ascii.json",
     "HELLO, world",
     "HELLO, world",
     {{0, 0, 0, 4},
      {3, 0, 0, 1},
      {5, 0, 0, 7},
      {11, 1, 0, 0},
      {0, 5, 0, 5},
      {5, 1, 0, 0},
      {5, 0, 0, 2}}},
    // "héllo" -> "héllo wörld" -> "hello wörld" -> "hello 🌍 wörld" -> "hello 🌍 oörld"
    // -> "€hello 🌍 oörld" -> "€heßo 🌍 oörld" -> "€heßo 🌍 oörld!"
    {"non_ascii.json",
     "€heßo 🌍 oörld!",
     "€heßo 🌍 oörld!",
     {{0, 0, 0, 6},
      {6, 0, 0, 7},
      {1, 2, 0, 1},
      {6, 0, 0, 5},
      {11, 1, 0, 1},
      {0, 0, 0, 3},
      {5, 2, 0, 2},
      {20, 0, 0, 1}}},
    {"start_content.json", "»abEcd", nullptr, {{6, 0, 0, 1}, {2, 3, 0, 1}, {0, 0, 0, 2}}},
};

class FixtureTraces : public testing::TestWithParam<bool> {};  // gzipped or not

TEST_P(FixtureTraces, GiveTheirDocumentsInEveryMode) {
  test_support::TempDirectory directory;
  for (const Fixture& fixture : kFixtureTable) {
    SCOPED_TRACE(fixture.file);
    std::string path = kFixtures + "/" + fixture.file;
    if (GetParam()) {
      // Named .json all the same: gzip is known by its magic bytes.
      path = (directory / fixture.file).string();
      std::ofstream(path, std::ios::binary)
          << gzipped(readWholeFile(kFixtures + "/" + fixture.file));
    }
    const LoadedTrace trace = loadTraceFile(path);
    ASSERT_EQ(trace.patches.size(), fixture.patches.size());
    for (std::size_t i = 0; i < fixture.patches.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(trace.patches[i].position, fixture.patches[i].position);
      EXPECT_EQ(trace.patches[i].deleted, fixture.patches[i].deleted);
      EXPECT_EQ(trace.patches[i].textLength, fixture.patches[i].textLength);
    }
    ASSERT_EQ(trace.endContent.has_value(), fixture.endContent != nullptr);
    if (fixture.endContent) {
      EXPECT_EQ(*trace.endContent, fixture.endContent);
    }
    for (const Mode mode : {Mode::Handed, Mode::Copied, Mode::Kept}) {
      SCOPED_TRACE(modeName(mode));
      std::vector<Rope> versions;
      EXPECT_EQ(document(replayInMode(trace.history(), {mode, false}, versions)), fixture.document);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(PlainAndGzipped, FixtureTraces, testing::Bool(),
                         [](const auto& info) { return info.param ? "Gzipped" : "Plain"; });

TEST(LoadedTraces, AGzipOfSeveralMembersIsReadWhole) {
  // The last member's trailer, which gives the first guess at the size, counts only its
  // own bytes: the output has to grow to take the first member.
  std::string json = R"({"endContent": ")" + std::string(20'000, 'x') + R"(", "txns": [)";
  json += R"({"patches": [[0, 0, ")" + std::string(20'000, 'x') + R"("]]}]})";
  const std::size_t cut = json.size() - 2;
  const LoadedTrace trace =
      loadTraceBytes("members.json.gz", gzipped(json.substr(0, cut)) + gzipped(json.substr(cut)));
  ASSERT_EQ(trace.patches.size(), 1u);
  EXPECT_EQ(trace.patches[0].textLength, 20'000u);
  EXPECT_EQ(trace.endContent, std::string(20'000, 'x'));
}

// What other tools write around a trace: a byte order mark before the JSON, zeros after
// the last gzip member, the data on standard input ("-").
TEST(LoadedTraces, TakeWhatOtherToolsWrite) {
  const std::string json = R"({"txns": [{"patches": [[0, 0, "ab"]]}]})";
  EXPECT_EQ(loadTraceBytes("marked.json", "\xEF\xBB\xBF" + json).patches.size(), 1u);
  EXPECT_EQ(loadTraceBytes("padded.json.gz", gzipped(json) + std::string(512, '\0')).bytes, "ab");

  test_support::TempDirectory directory;
  const std::string path = (directory / "piped.json").string();
  std::ofstream(path) << json;
  const int file = ::open(path.c_str(), O_RDONLY);
  ASSERT_GE(file, 0);
  const int standardInput = ::dup(STDIN_FILENO);
  ::dup2(file, STDIN_FILENO);
  ::close(file);
  std::optional<LoadedTrace> piped;
  std::string failure;
  try {
    piped = loadTraceFile("-");
  } catch (const std::exception& e) {
    failure = e.what();  // standard input is put back first
  }
  ::dup2(standardInput, STDIN_FILENO);
  ::close(standardInput);
  ASSERT_TRUE(piped) << failure;
  EXPECT_EQ(piped->bytes, "ab");
}

TEST(LoadedTraces, StoreEachDistinctTextOnce) {
  const std::string json =
      R"({"txns": [{"patches": [[0, 0, "ab"], [2, 0, "ab"], [1, 0, "b"], [0, 1, ""]]}]})";
  const LoadedTrace trace = loadTraceBytes("repeats.json", json);
  EXPECT_EQ(trace.bytes, "abb");
  EXPECT_EQ(trace.patches[1].textOffset, trace.patches[0].textOffset);
  const History history = trace.history();
  EXPECT_EQ(history.patch(2).text, "b");
  EXPECT_EQ(history.patch(3).text, "");
}

TEST(LoadedTraces, KeptModeKeepsEveryVersion) {
  const LoadedTrace trace = loadTraceFile(kFixtures + "/ascii.json");
  std::vector<Rope> versions;
  replayInMode(trace.history(), {Mode::Kept, false}, versions);
  std::vector<std::string> documents;
  for (const Rope& version : versions)
    documents.push_back(document(version));
  EXPECT_EQ(documents, (std::vector<std::string>{"", "helo", "hello", "hello world!", "hello world",
                                                 "HELLO world", "HELLOworld", "HELLO, world"}));
}

TEST(LoadedTraces, InsertOnlyIgnoresDeletions) {
  const LoadedTrace trace = loadTraceFile(kFixtures + "/ascii.json");
  for (const Mode mode : {Mode::Handed, Mode::Copied, Mode::Kept}) {
    std::vector<Rope> versions;
    EXPECT_EQ(document(replayInMode(trace.history(), {mode, true}, versions)),
              "HELLO, hello world!");
  }
}

}  // namespace
}  // namespace ropebench::replay
