// Every kind of input the program refuses, each with the one line it must print: the
// file (or argument) named, then what is wrong and where. Nothing goes to standard
// output and the exit status is 1.
#include <gtest/gtest.h>
#include <libdeflate.h>

#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "replay/load_limit.h"
#include "replay/replay_program.h"
#include "temp_directory.h"

namespace ropebench::replay {
namespace {

// Compresses in memory, so the table below can hold gzip files without fixtures. The result is one
// complete gzip member; the truncated case cuts it to 20 bytes, which ends inside the compressed
// data because the gzip header alone takes 10.
std::string gzipped(const std::string& bytes) {
  libdeflate_compressor* compressor = libdeflate_alloc_compressor(6);
  // The bound is the worst case for this input size, so the compressor has room even when the text
  // does not shrink. The string is cut to the byte count the call returns; without that, trailing
  // NUL bytes would follow the gzip member.
  std::string out(libdeflate_gzip_compress_bound(compressor, bytes.size()), '\0');
  out.resize(
      libdeflate_gzip_compress(compressor, bytes.data(), bytes.size(), out.data(), out.size()));
  // The compressor is a C object with no destructor, so it must be freed by hand, after its last
  // use.
  libdeflate_free_compressor(compressor);
  return out;
}

// simdjson's own words.
const std::string kBadStructure =
    "The JSON document has an improper structure: missing or superfluous commas, braces, "
    "missing keys, etc.";

// This text is 40 bytes long, and other cases depend on that: with 1 MiB of spaces appended the
// file has 1048576 + 40 = 1048616 bytes, the number the load limit message must show. Edit it and
// that message changes too.
const std::string kValid = R"({"txns": [{"patches": [[0, 0, "abc"]]}]})";

// Ends the lines about options and their values. Errors about a file do not carry it, and neither
// does the unknown trace name.
const std::string kSeeHelp = " (ropereplay --help lists the options)";

// Puts the patches under test in the second transaction, after one that makes the document "abc".
// That is why the messages say txns[1] and why an untouched document ends at 3. The text before
// the list is 53 bytes long, so the list's opening bracket is byte 53 and its first number byte
// 54, as the message for 18446744073709551616 expects. In "[0, 1E400" the second number begins
// three bytes later, at 57. Changing the prefix shifts both.
std::string patches(const std::string& list) {
  return R"({"txns": [{"patches": [[0, 0, "abc"]]}, {"patches": [)" + list + "]}]}";
}

// One refused run: what to put on disk, how to call the program and what it must answer.
struct BadInput {
  // Shown by SCOPED_TRACE when a check fails, to tell which case it was.
  const char* what;
  // An empty string differs from no value: it creates a file of zero bytes, as the "empty file"
  // case needs.
  std::optional<std::string> file;     // written to FILE; nothing: FILE does not exist
  std::vector<std::string> arguments;  // "FILE" stands for the file's path
  // Holds no final newline; the test adds it along with the program's name.
  std::string line;                    // after "ropereplay: "; FILE as above
};

// Built at start-up from the strings above, which are ready only because objects in one source
// file are initialized in order of definition: keep the table below them. Patches are judged
// against the document as the earlier ones left it. Deleting 2 of the 3 bytes in "abc" leaves 1,
// so the next patch at 2 is past the end (1). With "é" inserted the document has 4 code points but
// 5 bytes, and the message counts code points. At position 9223372036854775807, adding even a
// count of 1 would overflow a signed 64-bit integer.
const BadInput kBadInputs[] = {
    {"missing file",
     std::nullopt,
     {"FILE"},
     "FILE: cannot open: No such file or directory [noent]"},
    {"a directory", std::nullopt, {"."}, ".: cannot read: Is a directory [isdir]"},
    {"neither gzip nor JSON",
     "plain words",
     {"FILE"},
     "FILE: not gzip or JSON: begins with 'p' at byte 0"},
    {"NUL bytes, judged by the first",
     std::string(100'000, '\0'),
     {"FILE"},
     "FILE: not gzip or JSON: begins with byte 0x00 at byte 0"},
    {"text after a byte order mark and spaces",
     "\xEF\xBB\xBF  \x7F",
     {"FILE"},
     "FILE: not gzip or JSON: begins with byte 0x7F at byte 5"},
    {"JSON that goes wrong later",
     R"({"txns": [}])",
     {"FILE"},
     "FILE: not gzip or JSON: " + kBadStructure},
    {"empty file", "", {"FILE"}, "FILE: not gzip or JSON: Empty: no JSON found"},
    {"corrupt gzip",
     "\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03garbage, not deflate",
     {"FILE"},
     "FILE: gzip data is corrupt or truncated"},
    {"truncated gzip",
     gzipped(kValid).substr(0, 20),
     {"FILE"},
     "FILE: gzip data is corrupt or truncated"},
    {"gzip of no JSON",
     gzipped("plain words"),
     {"FILE"},
     "FILE: gzip data is not JSON: " + kBadStructure},
    {"top level not an object", "[1, 2]", {"FILE"}, "FILE: the top level is not an object"},
    // Other readers keep the last of two equal keys, this one would find the first.
    {"txns twice",
     R"({"txns": [{"patches": [[0, 0, "x"]]}], "txns": [{"patches": [[0, 0, "y"]]}]})",
     {"FILE"},
     "FILE: the top level: duplicate key \"txns\""},
    {"endContent twice",
     R"({"endContent": "x", "txns": [], "endContent": "y"})",
     {"FILE"},
     "FILE: the top level: duplicate key \"endContent\""},
    {"patches twice",
     R"({"txns": [{"patches": []}, {"patches": [[0, 0, "x"]], "time": 1, "patches": []}]})",
     {"FILE"},
     "FILE: txns[1]: duplicate key \"patches\""},
    {"a file past the load limit",
     kValid + std::string(kMiB, ' '),
     {"--load-limit", "1", "FILE"},
     "FILE: the file's 1048616 bytes are past the load limit of 1 MiB (--load-limit)"},
    {"gzip that inflates past the load limit",
     gzipped(R"({"txns": [)" + std::string(kMiB, ' ') + "]}"),
     {"--load-limit", "1", "FILE"},
     "FILE: gzip data inflates past the load limit of 1 MiB (--load-limit)"},
    {"no txns", R"({"startContent": ""})", {"FILE"}, "FILE: no \"txns\""},
    {"txns not an array", R"({"txns": {}})", {"FILE"}, "FILE: \"txns\" is not an array"},
    {"a transaction without patches",
     R"({"txns": [{"patches": []}, {"time": 1}]})",
     {"FILE"},
     "FILE: txns[1]: no \"patches\" array"},
    {"startContent not a string",
     R"({"startContent": 5, "txns": []})",
     {"FILE"},
     "FILE: \"startContent\" is not a string"},
    {"endContent not a string",
     R"({"endContent": null, "txns": []})",
     {"FILE"},
     "FILE: \"endContent\" is not a string"},
    {"patch too short",
     patches("[0, 0]"),
     {"FILE"},
     "FILE: txns[1].patches[0]: not [integer, integer, string]"},
    {"patch too long",
     patches(R"([0, 0, "a"], [0, 0, "a", 1])"),
     {"FILE"},
     "FILE: txns[1].patches[1]: not [integer, integer, string]"},
    {"position a string",
     patches(R"(["0", 0, "a"])"),
     {"FILE"},
     "FILE: txns[1].patches[0]: not [integer, integer, string]"},
    {"position a fraction",
     patches(R"([0.5, 0, "a"])"),
     {"FILE"},
     "FILE: txns[1].patches[0]: not [integer, integer, string]"},
    {"text a number",
     patches("[0, 0, 7]"),
     {"FILE"},
     "FILE: txns[1].patches[0]: not [integer, integer, string]"},
    {"patch an object",
     patches(R"({"pos": 0})"),
     {"FILE"},
     "FILE: txns[1].patches[0]: not [integer, integer, string]"},
    {"negative position",
     patches(R"([-1, 0, "a"])"),
     {"FILE"},
     "FILE: txns[1].patches[0]: negative position -1"},
    {"position past 64 bits",
     patches(R"([18446744073709551616, 0, ""])"),
     {"FILE"},
     "FILE: the number at byte 54 is too large for any position or count"},
    {"position past any double",
     patches(R"([0, 1E400, ""])"),
     {"FILE"},
     "FILE: the number at byte 57 is too large for any position or count"},
    {"position past signed 64 bits",
     patches(R"([18446744073709551615, 0, ""])"),
     {"FILE"},
     "FILE: txns[1].patches[0]: position 18446744073709551615 is too large"},
    {"negative deleted count",
     patches(R"([1, -2, ""])"),
     {"FILE"},
     "FILE: txns[1].patches[0]: negative deleted count -2"},
    {"invalid UTF-8",
     "{\"txns\": [{\"patches\": [[0, 0, \"a\xC3(\"]]}]}",
     {"FILE"},
     "FILE: invalid UTF-8 at byte 32"},
    {"a surrogate encoded in UTF-8",
     "{\"txns\": [], \"endContent\": \"\xED\xA0\x80\"}",
     {"FILE"},
     "FILE: invalid UTF-8 at byte 28"},
    {"deletion past the end",
     patches(R"([1, 2, ""], [2, 5, ""])"),
     {"FILE"},
     "FILE: txns[1].patches[1]: deletes 5 bytes at 2, past the end (1)"},
    {"insertion past the end",
     patches(R"([4, 0, "x"])"),
     {"FILE"},
     "FILE: txns[1].patches[0]: inserts at 4, past the end (3)"},
    {"empty patch past the end",
     patches(R"([4, 0, ""])"),
     {"FILE"},
     "FILE: txns[1].patches[0]: position 4 is past the end (3)"},
    {"position past any document",
     patches(R"([9223372036854775807, 1, ""])"),
     {"FILE"},
     "FILE: txns[1].patches[0]: deletes 1 bytes at 9223372036854775807, past the end (3)"},
    {"deletion past the end, in code points",
     patches(R"([0, 0, "é"], [1, 4, ""])"),
     {"FILE"},
     "FILE: txns[1].patches[1]: deletes 4 code points at 1, past the end (4)"},
    {"unknown option",
     std::nullopt,
     {"--frobnicate"},
     "The following argument was not expected: --frobnicate" + kSeeHelp},
    {"unknown mode",
     std::nullopt,
     {"--mode", "handed,undo"},
     "--mode: unknown mode 'undo' (handed, copied, kept)" + kSeeHelp},
    {"unknown mode in a repeated --mode",
     std::nullopt,
     {"--mode", "handed", "--mode", "undo"},
     "--mode: unknown mode 'undo' (handed, copied, kept)" + kSeeHelp},
    {"rounds out of range",
     std::nullopt,
     {"--rounds", "0"},
     "--rounds: '0' is not a whole number from 1 to 1000000" + kSeeHelp},
    {"rounds not a number",
     std::nullopt,
     {"--rounds", "abc"},
     "--rounds: 'abc' is not a whole number from 1 to 1000000" + kSeeHelp},
    {"a load limit of nothing",
     std::nullopt,
     {"--load-limit", "0"},
     "--load-limit: '0' is not a whole number from 1 to 4095" + kSeeHelp},
    {"unknown trace name",
     std::nullopt,
     {"svelt"},
     "svelt: unknown trace: no such file, and the compiled-in histories are svelte, rust23, "
     "tesk23 and automerge"},
};

// Fills in the path wherever FILE stands, in an argument as well as in the expected line. Text
// without the word, such as "." or "--rounds", comes back unchanged. The search starts at the
// front again after each replacement, so the path must not contain the word itself.
std::string replaced(std::string text, const std::string& path) {
  for (std::size_t at; (at = text.find("FILE")) != std::string::npos;)
    text.replace(at, 4, path);
  return text;
}

// Calls the program's entry point inside this process with string streams for its output, so a
// case costs no new process. The checks are EXPECT, not ASSERT: one failing case does not hide
// those after it.
TEST(BadInput, EachCasePrintsItsLineAndNothingElse) {
  for (const BadInput& bad : kBadInputs) {
    SCOPED_TRACE(bad.what);
    // A new directory for each case, so a file written for one case cannot turn up in the next,
    // where "missing file" relies on there being none.
    test_support::TempDirectory directory;
    const std::string path = (directory / "trace.json").string();
    // The stream is a temporary that closes at the end of this statement, so the whole file is on
    // disk before the program opens it. Binary mode keeps the bytes as given, which the byte
    // offsets in the messages depend on.
    if (bad.file) std::ofstream(path, std::ios::binary) << *bad.file;
    // The first argument is the program's name, as in any argv.
    std::vector<std::string> arguments{"ropereplay"};
    for (const std::string& argument : bad.arguments)
      arguments.push_back(replaced(argument, path));
    // Holds pointers into the strings of arguments, so it is filled only once that vector is
    // complete. A later push_back there could move the strings and leave these pointers dangling.
    std::vector<const char*> argv;
    for (const std::string& argument : arguments)
      argv.push_back(argument.c_str());
    std::ostringstream out, err;
    const int status = runReplayProgram(int(argv.size()), argv.data(), out, err);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(out.str(), "");
    // Compares all of the error output, so a second line or a missing newline fails as well.
    EXPECT_EQ(err.str(), "ropereplay: " + replaced(bad.line, path) + "\n");
  }
}

}  // namespace
}  // namespace ropebench::replay
