// ropereplay run as users run it, on small history files: its exit status, the table's
// check column, and JSON lines that parse.
#include <gtest/gtest.h>
#include <simdjson.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "run_program.h"
#include "temp_directory.h"

namespace ropebench::replay {
namespace {

namespace fs = std::filesystem;
using ropebench::test_support::ProgramRun;
using ropebench::test_support::RunConditions;
using ropebench::test_support::TempDirectory;

const fs::path kProgram = ROPEREPLAY_PROGRAM;
// Needs to be an absolute path, since run starts the program in a temporary directory.
const std::string kFixtures = ROPEREPLAY_FIXTURES;

// Runs the program in the test's directory, so a bare name such as "wrong.json" means a file the
// test wrote there, and messages show that short name. A run that could not be set up or did not
// exit fails the test here, but the result is still returned and the caller's own checks go on.
ProgramRun run(const TempDirectory& directory, std::vector<std::string> arguments) {
  RunConditions conditions;
  conditions.directory = directory.path();
  conditions.arguments = std::move(arguments);
  ProgramRun result = ropebench::test_support::runProgram(kProgram, conditions);
  EXPECT_EQ(result.setupFailure, "");
  EXPECT_TRUE(result.exited);
  return result;
}

// Splits at newlines without keeping them. A newline at the end adds no empty line, so "a\nb\n"
// gives two lines, and empty text gives none.
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> all;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    all.push_back(line);
  return all;
}

// The cells the tests compare. The numbers between mode and check are left out, as timings differ
// from run to run.
struct Row {
  std::string trace, mode, check;
};

// The table's rows. The name column is as wide as the header says; after it come the mode
// and nine numbers, then the check, which may hold spaces. A number wider than its column
// (a slow round of a tiny file) pushes the rest of its row right, so the cells are read
// as words, not at the header's columns.
std::vector<Row> tableRows(const std::string& output) {
  const std::vector<std::string> all = lines(output);
  // With no output there is no header to read; the caller's check of the row count then reports
  // it.
  if (all.empty()) return {};
  // The header's mode column marks where the names end, so reading the other cells from there
  // skips the name and its padding.
  const std::size_t mode = all[0].find("mode");
  EXPECT_EQ(all[0].rfind("trace", 0), 0u);
  std::vector<Row> rows;
  for (std::size_t i = 1; i < all.size(); ++i) {
    const std::string& line = all[i];
    // The start is held to the line's length because substr throws when it lies past the end. A
    // line that is too short gives empty cells instead.
    std::istringstream cells(line.substr(std::min(mode, line.size())));
    // The name is cut at its first space, so this suits only traces whose names hold none.
    Row row{line.substr(0, line.find(' ')), "", ""};
    cells >> row.mode;
    std::string number;
    for (int n = 0; n < 9; ++n)
      cells >> number;
    // Skips the padding, then takes the rest of the line, so a check of several words such as "no
    // endContent" stays whole.
    std::getline(cells >> std::ws, row.check);
    rows.push_back(row);
  }
  return rows;
}

// Without --mode the three modes run for each file, which makes 2 x 3 = 6 rows, grouped by file.
// Row 4, for example, is the second file (4 is not below 3) in mode copied (4 % 3 = 1).
TEST(ReplayProgram, ReplaysAFileInEveryModeWithItsCheck) {
  TempDirectory directory;
  const std::string ascii = kFixtures + "/ascii.json";
  const std::string start = kFixtures + "/start_content.json";
  const ProgramRun result = run(directory, {"--rounds", "2", ascii, start});
  EXPECT_EQ(result.exitStatus, 0) << result.standardError;
  EXPECT_EQ(result.standardError, "");
  const std::vector<Row> rows = tableRows(result.standardOutput);
  ASSERT_EQ(rows.size(), 6u) << result.standardOutput;
  const char* modes[] = {"handed", "copied", "kept"};
  for (std::size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(rows[i].trace, i < 3 ? ascii : start);
    EXPECT_EQ(rows[i].mode, modes[i % 3]);
    EXPECT_EQ(rows[i].check, i < 3 ? "ok" : "no endContent");
  }
}

TEST(ReplayProgram, ACompiledInHistoryIsCheckedByItsDigest) {
  TempDirectory directory;
  const ProgramRun result = run(directory, {"--rounds", "1", "svelte"});
  EXPECT_EQ(result.exitStatus, 0) << result.standardError;
  const std::vector<Row> rows = tableRows(result.standardOutput);
  ASSERT_EQ(rows.size(), 3u) << result.standardOutput;
  for (const Row& row : rows) {
    EXPECT_EQ(row.trace, "svelte");
    EXPECT_EQ(row.check, "ok");
  }
  // Deletions ignored give another document, so there is nothing to check it against.
  const ProgramRun insertOnly = run(directory, {"--rounds", "1", "--insert-only", "svelte"});
  EXPECT_EQ(insertOnly.exitStatus, 0) << insertOnly.standardError;
  for (const Row& row : tableRows(insertOnly.standardOutput))
    EXPECT_EQ(row.check, "not checked");
}

// The replay gives "abcd" where the file promises "abXd": bytes 0 and 1 agree, so the first
// difference is at byte 2. The row is printed all the same, and the exit status and the error line
// report the failure.
TEST(ReplayProgram, ADifferingDocumentFailsTheRun) {
  TempDirectory directory;
  std::ofstream(directory / "wrong.json")
      << R"({"endContent": "abXd", "txns": [{"patches": [[0, 0, "abcd"]]}]})";
  const ProgramRun result = run(directory, {"--mode", "handed", "wrong.json"});
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(result.standardError,
            "ropereplay: wrong.json: handed: the document differs from endContent at byte 2\n");
  const std::vector<Row> rows = tableRows(result.standardOutput);
  ASSERT_EQ(rows.size(), 1u) << result.standardOutput;
  EXPECT_EQ(rows[0].check, "differs from endContent at byte 2");
  // The same file passes once the check is off, so the failure above came from the comparison
  // alone.
  const ProgramRun unchecked = run(directory, {"--mode", "handed", "--no-check", "wrong.json"});
  EXPECT_EQ(unchecked.exitStatus, 0);
  EXPECT_EQ(tableRows(unchecked.standardOutput).at(0).check, "not checked");
}

// The missing file is named first, so the row for the second shows that the program went on after
// the refusal. The exit status still remembers it.
TEST(ReplayProgram, ARefusedTraceGetsNoRowButTheOthersRun) {
  TempDirectory directory;
  const std::string ascii = kFixtures + "/ascii.json";
  const ProgramRun result = run(directory, {"--mode", "kept", "missing.json", ascii});
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(result.standardError,
            "ropereplay: missing.json: cannot open: No such file or directory [noent]\n");
  const std::vector<Row> rows = tableRows(result.standardOutput);
  ASSERT_EQ(rows.size(), 1u) << result.standardOutput;
  EXPECT_EQ(rows[0].trace, ascii);
  EXPECT_EQ(rows[0].check, "ok");
}

// A name is whatever the command line holds: longer than any buffer, a newline, bytes
// that are not UTF-8. The table keeps one row per line with its columns aligned, an error
// stays one line, and JSON stays JSON.
TEST(ReplayProgram, AnyNameKeepsTheOutputInShape) {
  TempDirectory directory;
  const std::string empty = R"({"txns": []})";
  // 245 characters in all, within the 255 bytes that common file systems allow for a name.
  const std::string longName = std::string(240, 'x') + ".json";
  std::ofstream(directory / longName) << empty;
  std::ofstream(directory / "short.json") << empty;
  const ProgramRun table =
      run(directory, {"--rounds", "1", "--mode", "handed,copied", longName, "short.json"});
  EXPECT_EQ(table.exitStatus, 0) << table.standardError;
  const std::vector<std::string> all = lines(table.standardOutput);
  // The header and two files in two modes each.
  ASSERT_EQ(all.size(), 5u) << table.standardOutput;
  const std::size_t mode = all[0].find("mode");
  // The name column is as wide as the longest name plus two spaces, here 247.
  EXPECT_EQ(mode, longName.size() + 2);
  for (const std::string& row : all) {
    // Finds where the second cell begins: the first character that is not a space after the name's
    // end. It must be the same column in the header, the long rows and the short ones.
    EXPECT_EQ(row.find_first_not_of(' ', row.find(' ')), mode) << row;
  }

  const ProgramRun missing = run(directory, {"no such/a\nb\tc.json"});
  EXPECT_EQ(missing.exitStatus, 1);
  // The newline and the tab in the name must appear as a backslash and a letter; printed raw, the
  // newline would split the error in two.
  EXPECT_EQ(missing.standardError,
            "ropereplay: no such/a\\nb\\tc.json: cannot open: No such file or directory "
            "[noent]\n");

  // FF never occurs in UTF-8, and C3 opens a two-byte sequence that the dot does not continue.
  // Each bad byte becomes its own U+FFFD, which is why two are expected below.
  const std::string notUtf8 = "b\xFF\xC3.json";
  std::ofstream(directory / notUtf8) << empty;
  const ProgramRun json = run(directory, {"--json", "--rounds", "1", notUtf8});
  EXPECT_EQ(json.exitStatus, 0) << json.standardError;
  simdjson::dom::parser parser;
  const std::vector<std::string> objects = lines(json.standardOutput);
  ASSERT_EQ(objects.size(), 3u) << json.standardOutput;
  for (const std::string& line : objects) {
    // An element points into the parser's memory, which the next parse reuses, so it is read only
    // within its own pass of the loop.
    simdjson::dom::element object;
    ASSERT_EQ(parser.parse(line).get(object), simdjson::SUCCESS) << line;
    EXPECT_EQ(std::string_view(object["trace"]), "b\uFFFD\uFFFD.json");
  }
}

// Each line is parsed by itself, so an array around the objects or a comma between them would
// fail.
TEST(ReplayProgram, JsonOutputParsesOneObjectPerTraceAndMode) {
  TempDirectory directory;
  const ProgramRun result =
      run(directory, {"--json", "--rounds", "3", kFixtures + "/non_ascii.json"});
  EXPECT_EQ(result.exitStatus, 0) << result.standardError;
  const std::vector<std::string> all = lines(result.standardOutput);
  ASSERT_EQ(all.size(), 3u) << result.standardOutput;
  simdjson::dom::parser parser;
  const char* modes[] = {"handed", "copied", "kept"};
  for (std::size_t i = 0; i < all.size(); ++i) {
    SCOPED_TRACE(all[i]);
    simdjson::dom::element object;
    ASSERT_EQ(parser.parse(all[i]).get(object), simdjson::SUCCESS);
    EXPECT_EQ(std::string_view(object["mode"]), modes[i]);
    EXPECT_EQ(std::string_view(object["check"]), "ok");
    EXPECT_EQ(std::int64_t(object["patches"]), 8);
    // Insertions and deletions add up to 11 for 8 patches because a patch that replaces text
    // counts as both.
    EXPECT_EQ(std::int64_t(object["insertions"]), 8);
    EXPECT_EQ(std::int64_t(object["deletions"]), 3);
    EXPECT_EQ(std::int64_t(object["length"]), 21);  // bytes, of 14 code points
    // One time for each of the 3 rounds asked for, not a summary.
    EXPECT_EQ(simdjson::dom::array(object["roundNs"]).size(), 3u);
    EXPECT_TRUE(object["differsAt"].is_null());
  }
}

TEST(ReplayProgram, HelpListsEveryOptionAndVersionAnswers) {
  TempDirectory directory;
  const ProgramRun help = run(directory, {"--help"});
  EXPECT_EQ(help.exitStatus, 0);
  // Some entries carry their default: the three modes, and "=5" for the rounds. Each is searched
  // for on its own, so the layout of the help text may change.
  for (const char* option : {"--mode TEXT=handed,copied,kept", "--rounds INT", "=5",
                             "--insert-only", "--json", "--no-check", "--version"}) {
    EXPECT_NE(help.standardOutput.find(option), std::string::npos) << option;
  }
  const ProgramRun version = run(directory, {"--version"});
  EXPECT_EQ(version.exitStatus, 0);
  // Only the start is compared, so a new version number does not break the test.
  EXPECT_EQ(version.standardOutput.rfind("ropereplay ", 0), 0u);
}

}  // namespace
}  // namespace ropebench::replay
