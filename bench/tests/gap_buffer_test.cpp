/*
 * Checks the gap buffer against documents written out by hand and against a std::string given the
 * same edits. The tables steer the gap to chosen places before an edit, and the random runs mix
 * many positions and lengths. The last tests pin down that a position or range past the end throws
 * and leaves the document as it was.
 */
#include "baselines/gap_buffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace ropebench::bench {
namespace {

struct Edit {
  std::size_t position;
  std::string text;
};

struct EditCase {
  const char* name;
  std::vector<Edit> edits;
  std::string document;
};

// Each case moves the gap in a way the buffer must get right: forwards, backwards, to
// both ends, and across a regrowth with bytes on both sides of the gap.
const EditCase kEditCases[] = {
    {"appends", {{0, "ab"}, {2, "cd"}, {4, "e"}}, "abcde"},
    {"prepends", {{0, "c"}, {0, "b"}, {0, "a"}}, "abc"},
    {"gap moves back then forward", {{0, "abcdef"}, {2, "X"}, {6, "Y"}, {1, "Z"}}, "aZbXcdeYf"},
    {"empty text changes nothing", {{0, "abc"}, {1, ""}, {3, ""}}, "abc"},
    {"empty text into a buffer never grown", {{0, ""}, {0, "a"}}, "a"},
    {"regrows with a tail after the gap",
     {{0, std::string(60, 'a')}, {30, std::string(100, 'b')}, {0, "<"}, {161, ">"}},
     std::string("<") + std::string(30, 'a') + std::string(100, 'b') + std::string(30, 'a') + ">"},
};

// GoogleTest finds this overload through the argument's namespace and prints the case's name in
// its messages instead of the struct's raw bytes.
void PrintTo(const EditCase& editCase, std::ostream* out) {
  *out << editCase.name;
}

class GapBufferEdits : public testing::TestWithParam<EditCase> {};

TEST_P(GapBufferEdits, YieldsTheDocument) {
  GapBuffer buffer;
  // Each position counts in the document left by the earlier edits: "abcdef" with "X" at 2 is
  // "abXcdef", "Y" at 6 makes "abXcdeYf", and "Z" at 1 makes "aZbXcdeYf".
  for (const Edit& edit : GetParam().edits)
    buffer.insert(edit.position, edit.text);
  EXPECT_EQ(buffer.toString(), GetParam().document);
  // size() has to count the document's bytes only, not the gap.
  EXPECT_EQ(buffer.size(), GetParam().document.size());
}

INSTANTIATE_TEST_SUITE_P(Cases, GapBufferEdits, testing::ValuesIn(kEditCases),
                         [](const auto& info) {
                           // Test names may hold only letters, digits and underscores, so "gap
                           // moves back then forward" becomes "gap_moves_back_then_forward". Names
                           // must stay distinct after this replacement.
                           std::string name = info.param.name;
                           for (char& c : name) {
                             // The cast is needed because std::isalnum is undefined for negative
                             // char values.
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           }
                           return name;
                         });

TEST(GapBuffer, AgreesWithStdStringOnManyRandomInserts) {
  // A fixed seed repeats the same edits on each run, so a failure can be reproduced.
  std::mt19937 random(20240607);
  GapBuffer buffer;
  std::string model;
  for (int i = 0; i < 5000; ++i) {
    // Mostly short texts near the previous edit, as in the traces, with jumps and long
    // texts that force regrowth.
    const std::size_t length = random() % 10 == 0 ? random() % 300 : random() % 4;
    const std::string text(length, static_cast<char>('a' + random() % 26));
    // Adding 1 makes the end of the document a possible position and avoids a remainder by zero
    // while the model is empty.
    const std::size_t position = random() % (model.size() + 1);
    buffer.insert(position, text);
    model.insert(position, text);
  }
  EXPECT_EQ(buffer.toString(), model);
}

struct EraseCase {
  const char* name;
  std::size_t gapAt;  // where an insert of "" leaves the gap before the erase
  std::size_t position;
  std::size_t length;
  std::string document;
};

// The range before, around and after the gap, and at both ends of the document.
TEST(GapBuffer, ErasesTheRangeWhereverTheGapIs) {
  const EraseCase cases[] = {
      {"range after the gap", 1, 3, 2, "abcfgh"},
      {"range before the gap", 6, 1, 2, "adefgh"},
      {"range starting at the gap", 3, 3, 3, "abcgh"},
      {"range ending at the gap", 5, 2, 3, "abfgh"},
      {"the front", 8, 0, 2, "cdefgh"},
      {"the back", 0, 6, 2, "abcdef"},
      {"everything", 4, 0, 8, ""},
      {"nothing", 2, 8, 0, "abcdefgh"},
  };
  for (const EraseCase& c : cases) {
    SCOPED_TRACE(c.name);
    GapBuffer buffer;
    buffer.insert(0, "abcdefgh");
    buffer.insert(c.gapAt, "");
    buffer.erase(c.position, c.length);
    EXPECT_EQ(buffer.toString(), c.document);
    EXPECT_EQ(buffer.size(), c.document.size());
    buffer.insert(c.position, "XY");  // the freed bytes are gap, reused in place
    // For "range before the gap", erasing 2 bytes at 1 leaves "adefgh", so the expected text here
    // is "aXYdefgh".
    EXPECT_EQ(buffer.toString(),
              std::string(c.document).insert(std::min(c.position, c.document.size()), "XY"));
  }
}

TEST(GapBuffer, AgreesWithStdStringOnRandomInsertsAndErases) {
  std::mt19937 random(20240608);
  GapBuffer buffer;
  std::string model;
  for (int i = 0; i < 5000; ++i) {
    const std::size_t position = random() % (model.size() + 1);
    if (random() % 3 == 0) {
      // Limited to the bytes after position, since the buffer throws on a longer range where
      // std::string would clamp it. A position at the very end gives length 0, which both accept.
      const std::size_t length = std::min<std::size_t>(random() % 20, model.size() - position);
      buffer.erase(position, length);
      model.erase(position, length);
    } else {
      const std::string text(random() % 10 == 0 ? random() % 300 : random() % 4,
                             static_cast<char>('a' + random() % 26));
      buffer.insert(position, text);
      model.insert(position, text);
    }
  }
  EXPECT_EQ(buffer.toString(), model);
}

TEST(GapBuffer, RefusesARangePastTheEnd) {
  GapBuffer buffer;
  buffer.insert(0, "abc");
  // The document has 3 bytes. The first range ends at 4; the second is empty but starts past the
  // end; the third would wrap around to 0 if its position and length were simply added, and so
  // seem to fit.
  EXPECT_THROW(buffer.erase(2, 2), std::out_of_range);
  EXPECT_THROW(buffer.erase(4, 0), std::out_of_range);
  EXPECT_THROW(buffer.erase(1, SIZE_MAX), std::out_of_range);
  EXPECT_EQ(buffer.toString(), "abc");
}

TEST(GapBuffer, RefusesAPositionPastTheEnd) {
  GapBuffer buffer;
  buffer.insert(0, "abc");
  // Position 3 would append; 4 is the first one refused.
  EXPECT_THROW(buffer.insert(4, "x"), std::out_of_range);
  EXPECT_EQ(buffer.toString(), "abc");
}

}  // namespace
}  // namespace ropebench::bench
