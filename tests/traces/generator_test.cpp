// The table generator run on small data files made here: what it rejects, what it
// says, that it leaves nothing behind, and that what it accepts compiles to the
// records the files describe.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace ropebench {
namespace {

namespace fs = std::filesystem;

std::uint32_t crc32(std::string_view bytes) {
  std::uint32_t crc = 0xffffffffu;
  for (unsigned char b : bytes) {
    crc ^= b;
    for (int k = 0; k < 8; ++k)
      crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

void appendLittleEndian(std::string& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i)
    out += static_cast<char>((value >> (8 * i)) & 0xff);
}

// A gzip member whose deflate stream is stored blocks only: valid gzip without zlib.
std::string gzipStored(std::string_view data) {
  std::string out("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\xff", 10);
  std::size_t at = 0;
  do {
    const std::size_t n = std::min<std::size_t>(data.size() - at, 0xffff);
    out += static_cast<char>(at + n == data.size() ? 1 : 0);  // BFINAL, BTYPE stored
    appendLittleEndian(out, static_cast<std::uint32_t>(n), 2);
    appendLittleEndian(out, static_cast<std::uint32_t>(~n & 0xffff), 2);
    out.append(data.substr(at, n));
    at += n;
  } while (at < data.size());
  appendLittleEndian(out, crc32(data), 4);
  appendLittleEndian(out, static_cast<std::uint32_t>(data.size()), 4);
  return out;
}

// A history without endContent, so that nothing checks what its patches replay to.
std::string history(std::string_view patches) {
  return R"({"startContent": "", "txns": [{"time": "t", "patches": [)" + std::string(patches) +
         "]}]}";
}

// A history whose patches must replay from startContent to endContent. The contents are
// JSON string bodies, escapes included.
std::string wholeHistory(std::string_view start, std::string_view patches, std::string_view end) {
  std::string json = R"({"startContent": ")";
  json.append(start).append(R"(", "endContent": ")").append(end);
  json.append(R"(", "txns": [{"patches": [)").append(patches).append("]}]}");
  return json;
}

struct CommandResult {
  int status;
  std::string output;
};

// Appended piece by piece: g++ 12 at -O3 warns falsely (-Wrestrict) on a literal + string.
std::string quoted(const fs::path& path) {
  std::string text = "'";
  text += path.string();
  text += '\'';
  return text;
}

CommandResult run(const std::string& command) {
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return {-1, "popen failed"};
  std::string output;
  std::array<char, 4096> buffer;
  for (std::size_t n; (n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0;) {
    output.append(buffer.data(), n);
  }
  const int status = pclose(pipe);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

class GeneratorTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "trace_generator_XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    data_ = root_ / "data";
    out_ = root_ / "out";
    fs::create_directory(data_);
    for (const char* name : {"svelte", "rust23", "tesk23", "automerge"}) {
      write(name, gzipStored(history(R"([0, 0, "ab"], [1, 0, "c"])")));
    }
  }
  void TearDown() override { fs::remove_all(root_); }

  void write(std::string_view trace, const std::string& bytes) {
    std::ofstream(data_ / (std::string(trace) + ".json.gz"), std::ios::binary) << bytes;
  }
  fs::path dataFile(std::string_view trace) const {
    return data_ / (std::string(trace) + ".json.gz");
  }
  // Compiles the generated sources with `dumpSource` into a program and runs it.
  CommandResult compileAndRun(const fs::path& dumpSource, std::string_view catalogue) const {
    const fs::path program = root_ / "dump";
    std::string compile = quoted(ROPEBENCH_CXX) + " -std=c++20 -Wall -Wextra -Werror -I" +
                          quoted(ROPEBENCH_SOURCE_DIR) + " -o " + quoted(program) + " " +
                          quoted(fs::path(ROPEBENCH_SOURCE_DIR) / "traces" / catalogue) + " " +
                          quoted(dumpSource);
    for (const std::string& name : outputs())
      compile.append(" ").append(quoted(out_ / name));
    const CommandResult compiled = run(compile);
    if (compiled.status != 0) return compiled;
    return run(quoted(program));
  }
  CommandResult generate() const {
    return run(quoted(ROPEBENCH_PYTHON) + " " + quoted(ROPEBENCH_GENERATOR) + " " + quoted(data_) +
               " " + quoted(out_));
  }
  std::vector<std::string> outputs() const {
    std::vector<std::string> names;
    if (fs::exists(out_)) {
      for (const auto& entry : fs::directory_iterator(out_)) {
        names.push_back(entry.path().filename().string());
      }
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  fs::path root_, data_, out_;
};

struct BadData {
  std::string_view label;
  std::string_view trace;
  std::string bytes;  // the file's content; empty means the file is missing
  std::string_view problem;
};

// Each case spoils one file of an otherwise valid set.
TEST_F(GeneratorTest, RejectsBadDataNamingFileAndProblem) {
  const BadData cases[] = {
      {"missing file", "automerge", "", "missing file"},
      {"plain JSON", "rust23", history(R"([0, 0, "a"])"), "not a gzip file"},
      {"truncated gzip", "tesk23", gzipStored(history(R"([0, 0, "a"])")).substr(0, 20),
       "not a valid gzip file"},
      {"not JSON", "svelte", gzipStored(R"({"txns": [)"), "not JSON"},
      {"top level", "svelte", gzipStored("[1, 2]"), "expected an object"},
      {"no txns", "svelte", gzipStored(R"({"startContent": ""})"), "\"txns\" list"},
      {"patch too short", "rust23", gzipStored(history("[0, 0]")),
       "expected [pos, numDeleted, inserted]"},
      {"text not a string", "rust23", gzipStored(history("[0, 0, 7]")),
       "expected [integer, integer, string]"},
      {"fractional position", "rust23", gzipStored(history(R"([0.5, 0, "a"])")),
       "expected [integer, integer, string]"},
      {"raw non-ASCII byte", "tesk23", gzipStored(history("[0, 0, \"caf\xc3\xa9\"]")),
       "non-ASCII byte 0xc3"},
      {"escaped non-ASCII", "tesk23", gzipStored(history(R"([0, 0, "caf\u00e9"])")),
       "non-ASCII character U+00E9"},
      {"position too large", "automerge", gzipStored(history(R"([2147483648, 0, "a"])")),
       "position 2147483648 is outside the signed 32-bit range"},
      {"position too small", "automerge", gzipStored(history(R"([-2147483649, 0, "a"])")),
       "position -2147483649 is outside the signed 32-bit range"},
      {"negative deletion", "svelte", gzipStored(history(R"([0, -1, "a"])")),
       "deleted count -1 is outside 0 to 2147483647"},
      {"deletion too long", "svelte", gzipStored(history(R"([0, 2147483648, "a"])")),
       "deleted count 2147483648 is outside 0 to 2147483647"},
      {"endContent not a string", "rust23", gzipStored(R"({"endContent": 3, "txns": []})"),
       "\"endContent\": expected a string"},
      {"startContent non-ASCII", "rust23", gzipStored(R"({"startContent": "\u00e9", "txns": []})"),
       "\"startContent\": non-ASCII character U+00E9 in the text"},
  };
  for (const BadData& c : cases) {
    SCOPED_TRACE(c.label);
    if (c.bytes.empty()) {
      fs::remove(dataFile(c.trace));
    } else {
      write(c.trace, c.bytes);
    }
    const CommandResult r = generate();
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_NE(r.output.find(dataFile(c.trace).string() + ": "), std::string::npos) << r.output;
    EXPECT_NE(r.output.find(c.problem), std::string::npos) << r.output;
    EXPECT_EQ(outputs(), std::vector<std::string>{});
    write(c.trace, gzipStored(history(R"([0, 0, "a"])")));
  }
}

// Replaying is checked whenever the file says what the document ends as, but the program
// never reads endContent: a file that disagrees with its patches gets one warning, naming
// it and where they part, and its tables are written. Its history keeps the endContent
// digest, so that every replay of it reports a differing document.
TEST_F(GeneratorTest, WarnsOfAnEndContentItsPatchesDoNotGive) {
  const BadData cases[] = {
      {"replay differs", "tesk23", gzipStored(wholeHistory("ab", R"([1, 1, "xy"])", "axyc")),
       "replaying the patches gives 3 bytes, endContent has 4, and they differ first at byte 3"},
      {"replay differs inside", "tesk23",
       gzipStored(wholeHistory("", R"([0, 0, "abc"], [1, 1, "B"])", "abc")),
       "replaying the patches gives 3 bytes, endContent has 3, and they differ first at byte 1"},
      {"deletion past the end", "automerge",
       gzipStored(wholeHistory("abc", R"([0, 0, "x"], [2, 3, ""])", "xa")),
       "txns[0].patches[1]: deletes [2, 5) and inserts at 2, outside the document of 4 bytes"},
      {"insertion past the end", "automerge", gzipStored(wholeHistory("", R"([1, 0, "x"])", "x")),
       "txns[0].patches[0]: deletes [1, 1) and inserts at 1, outside the document of 0 bytes"},
      {"negative position", "automerge", gzipStored(wholeHistory("ab", R"([-1, 0, "x"])", "xab")),
       "deletes [-1, -1) and inserts at -1, outside the document of 2 bytes"},
      {"a placeholder endContent", "svelte", gzipStored(wholeHistory("", R"([0, 0, "ab"])", "")),
       "replaying the patches gives 2 bytes, endContent has 0, and they differ first at byte 0"},
  };
  for (const BadData& c : cases) {
    SCOPED_TRACE(c.label);
    write(c.trace, c.bytes);
    const CommandResult r = generate();
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(
        r.output.rfind("generate_trace_tables: warning: " + dataFile(c.trace).string() + ": ", 0),
        0u)
        << r.output;
    EXPECT_NE(r.output.find(c.problem), std::string::npos) << r.output;
    EXPECT_EQ(std::count(r.output.begin(), r.output.end(), '\n'), 1) << r.output;
    EXPECT_EQ(outputs().size(), 10u);
    write(c.trace, gzipStored(history(R"([0, 0, "a"])")));
  }
  // The last case's tables, compiled: svelte's history keeps the digest of its empty
  // endContent, which its patches do not give.
  write("svelte", cases[5].bytes);
  ASSERT_EQ(generate().status, 0);
  const CommandResult dumped =
      compileAndRun(ROPEBENCH_DUMP_HISTORIES_SOURCE, "history_catalogue.cpp");
  ASSERT_EQ(dumped.status, 0) << dumped.output;
  EXPECT_EQ(dumped.output.rfind("svelte 1 start end 0 "
                                "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855\n"
                                "0 0 61 62\n",
                                0),
            0u)
      << dumped.output;
}

// Bytes that need escaping in a C++ literal, the quoting of the three quoted
// traces, texts shared across traces, empty texts and an empty trace.
TEST_F(GeneratorTest, GeneratedTablesCompileToTheRecordsOfTheFiles) {
  write("svelte",
        gzipStored(history(R"([0, 0, "a\"b\\c\n\td"], [3, 9, ""], [1, 0, "??=\u0000\u007f\r7"])")));
  write("rust23", gzipStored(history(R"([0, 0, "x\\\"y\nz"], [2, 0, ""], [1, 0, "a"])")));
  write("tesk23", gzipStored(history(R"([0, 0, "a"], [-3, 0, "a"])")));
  write("automerge", gzipStored(R"({"txns": [{"patches": []}]})"));
  const CommandResult generated = generate();
  ASSERT_EQ(generated.status, 0) << generated.output;
  EXPECT_EQ(outputs(), (std::vector<std::string>{
                           "automerge.cpp", "automerge_history.cpp", "history_block.cpp",
                           "rust23.cpp", "rust23_history.cpp", "svelte.cpp", "svelte_history.cpp",
                           "tesk23.cpp", "tesk23_history.cpp", "text_block.cpp"}));

  const CommandResult dumped = compileAndRun(ROPEBENCH_DUMP_SOURCE, "catalogue.cpp");
  ASSERT_EQ(dumped.status, 0) << dumped.output;
  EXPECT_EQ(dumped.output,
            "svelte 3\n"
            "0 61 22 62 5c 63 0a 09 64\n"
            "3\n"
            "1 3f 3f 3d 00 7f 0d 37\n"
            "rust23 3\n"
            "0 27 78 27 79 6e 7a 27\n"
            "2 27 27\n"
            "1 27 61 27\n"
            "tesk23 2\n"
            "0 27 61 27\n"
            "-3 27 61 27\n"
            "automerge 0\n"
            "block 27 reference 0\n");
}

// The whole histories keep every patch as the file has it: deletions, empty texts and the
// unquoted text of the quoted traces, texts stored once across all four, startContent with
// bytes that need escaping, and the length and digest of endContent when there is one.
TEST_F(GeneratorTest, GeneratedHistoriesCompileToThePatchesOfTheFiles) {
  write("svelte",
        gzipStored(wholeHistory(R"(s\"?\n)", R"([0, 2, "a\"b"], [3, 1, ""])", R"(a\"b\n)")));
  write("rust23", gzipStored(wholeHistory("", R"([0, 0, "x\\y\n"], [1, 0, "a\"b"], [0, 1, ""])",
                                          R"(a\"b\\y\n)")));
  write("tesk23", gzipStored(history(R"([0, 0, "x\\y\n"], [-3, 5, "q"])")));
  write("automerge", gzipStored(R"({"txns": [{"patches": []}]})"));
  const CommandResult generated = generate();
  ASSERT_EQ(generated.status, 0) << generated.output;

  const CommandResult dumped =
      compileAndRun(ROPEBENCH_DUMP_HISTORIES_SOURCE, "history_catalogue.cpp");
  ASSERT_EQ(dumped.status, 0) << dumped.output;
  EXPECT_EQ(dumped.output,
            "svelte 2 start 73 22 3f 0a end 4 "
            "ef743c494c8ed766272eef7992607a843799149252822266adc302547587253d\n"
            "0 2 61 22 62\n"
            "3 1\n"
            "rust23 3 start end 6 "
            "df0471a5443801a0c155b8596b2fbbd93b8ae6117717377306ea953b739e237d\n"
            "0 0 78 5c 79 0a\n"
            "1 0 61 22 62\n"
            "0 1\n"
            "tesk23 2 start end -1 \n"
            "0 0 78 5c 79 0a\n"
            "-3 5 71\n"
            "automerge 0 start end -1 \n"
            "block 8\n");
}

}  // namespace
}  // namespace ropebench
