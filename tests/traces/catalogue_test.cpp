// The compiled-in tables against the catalogue of the reference histories. The
// numbers hold only for the reference data; the properties every table has are
// checked whatever data the build used.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <ostream>
#include <set>
#include <string>
#include <string_view>

#include "replay_model.h"
#include "sha256.h"
#include "traces/reference_data.h"
#include "traces/text_block.h"
#include "traces/trace.h"

namespace ropebench {
namespace {

// Content-length bins: 0, 1, 2 to 10, 11 to 100, 101 to 1,022, 1,023 and more.
using Histogram = std::array<std::size_t, 6>;

// One row of reference numbers, filled by position, so a new field must be added at the same place
// in all rows. The same rows drive both parameterised suites, the check of the run order and the
// check of the quotes.
struct Expected {
  const Trace* trace;
  std::string_view name;
  // When set, each text carries a single quote at both ends; the lengths in contentLengths leave
  // these two bytes out, while the other lengths include them.
  bool quoted;
  std::size_t records;
  // Counts texts of zero bytes, so a quoted trace has none: an empty content is still two quotes,
  // and shows up in the first bin of contentLengths instead.
  std::size_t emptyTexts;
  std::size_t firstTextLength;  // the first record is always at position 0
  std::size_t longestText;
  std::size_t recordsWithLongestText;
  std::size_t textsOver1024;
  std::int32_t largestPosition;
  std::size_t positionZeroOnNonEmpty;
  Histogram contentLengths;
  std::size_t finalLength;
  std::size_t lineFeeds;
  std::size_t tabs;
  std::size_t singleQuotes;
  std::string_view finalSha256;
};

// The numbers of a row bear each other out, which helps when one is changed. The bins add up to
// the record count, and for automerge 82,241 texts of 2 bytes and 177,537 of 3 bytes give the
// final length of 697,093.
const Expected kCatalogue[] = {
    {&traces::svelte,
     "svelte",
     false,
     19'749,
     1'963,
     1'406,
     14'888,
     1,
     9,
     18'568,
     5,
     {1'963, 15'773, 1'592, 377, 35, 9},
     93'984,
     3'172,
     6'289,
     1'807,
     "c674729af545ff20a1bea35cf9b6682cfef018d6707b75a72729cb510594bb36"},
    {&traces::rust23,
     "rust23",
     true,
     40'173,
     0,
     42'494,
     69'100,
     2,
     16,
     67'039,
     0,
     {4'926, 31'224, 2'057, 1'781, 169, 16},
     602'857,
     0,
     0,
     83'372,
     "af65254fa163feb94ada1918ab5a6decf320b539083c7f233d93da7880cb4713"},
    {&traces::tesk23,
     "tesk23",
     true,
     137'993,
     0,
     4'063,
     13'968,
     1,
     5,
     56'770,
     9,
     {9'138, 128'170, 264, 315, 101, 5},
     488'475,
     0,
     0,
     278'240,
     "e7a69bcf19c73e1fd3ae5ae31d974207eda354e440e36565c8c7cacf54158541"},
    {&traces::automerge,
     "automerge",
     true,
     259'778,
     0,
     2,
     3,
     177'537,
     0,
     97'428,
     0,
     {82'241, 177'537, 0, 0, 0, 0},
     697'093,
     0,
     0,
     520'475,
     "c4066065a062c2e17c9b6464ae6f715f0917b0c815c5e59d21e6b35d4c4bf4c1"},
};

// GoogleTest finds this overload by argument-dependent lookup and uses it to print a parameter,
// which would otherwise appear as a dump of its bytes.
void PrintTo(const Expected& e, std::ostream* os) {
  *os << e.name;
}

// What one pass over the records (and a length-only replay) measures.
struct Measured {
  std::size_t emptyTexts = 0;
  std::size_t longestText = 0;
  std::size_t recordsWithLongestText = 0;
  std::size_t textsOver1024 = 0;
  // Starts at the lowest value so that the first record replaces it; the type matches the record's
  // position, as std::max needs both arguments to be alike.
  std::int32_t largestPosition = INT32_MIN;
  std::size_t positionZeroOnNonEmpty = 0;
  std::size_t appendsAfterFirst = 0;  // non-empty records at the end of a non-empty document
  Histogram contentLengths{};
  std::size_t textBytes = 0;
  std::size_t lineFeeds = 0;
  std::size_t tabs = 0;
  std::size_t singleQuotes = 0;
  std::size_t carriageReturns = 0;
  std::size_t otherControlBytes = 0;  // outside 0x20..0x7e, line feed and tab
};

// Lengths 0 and 1 are their own bin numbers. The last bin starts at 1,023 because two quotes bring
// that to 1,025 bytes, the first size counted in textsOver1024, so for quoted texts both counts
// agree.
std::size_t binOf(std::size_t contentLength) {
  if (contentLength <= 1) return contentLength;
  if (contentLength <= 10) return 2;
  if (contentLength <= 100) return 3;
  if (contentLength <= 1'022) return 4;
  return 5;
}

// Takes all figures in one pass without building the document: as records only insert, the running
// sum of text sizes is the document's length before each record.
Measured measure(const Trace& trace, bool quoted) {
  Measured m;
  std::size_t length = 0;
  for (std::size_t i = 0; i < trace.size(); ++i) {
    const EditRecord r = trace.record(i);
    const std::size_t n = r.text.size();
    // A new longest text resets the count, and the next line then counts the record itself: sizes
    // 2, 3, 3, 2 end with a longest of 3 seen twice.
    if (n > m.longestText) m.longestText = n, m.recordsWithLongestText = 0;
    if (n == m.longestText) ++m.recordsWithLongestText;
    m.emptyTexts += n == 0;
    m.textsOver1024 += n > 1'024;
    m.largestPosition = std::max(m.largestPosition, r.position);
    // The size guard keeps the subtraction from wrapping round when a text marked as quoted is
    // shorter than its two quotes.
    m.contentLengths[binOf(quoted && n >= 2 ? n - 2 : n)]++;
    for (char c : r.text) {
      m.lineFeeds += c == '\n';
      m.tabs += c == '\t';
      m.singleQuotes += c == '\'';
      m.carriageReturns += c == '\r';
      // Bytes from 0x80 up are caught whether char is signed or not: as negative values they fall
      // below 0x20, otherwise they lie above 0x7e. A carriage return is counted here as well as in
      // its own field.
      m.otherControlBytes += (c < 0x20 || c > 0x7e) && c != '\n' && c != '\t';
    }
    // Both position counts compare with the length before this record, so the length must be
    // advanced only afterwards. Empty texts are left out, since they change nothing wherever they
    // stand.
    if (n != 0) {
      m.positionZeroOnNonEmpty += r.position == 0 && length > 0;
      m.appendsAfterFirst += length > 0 && static_cast<std::size_t>(r.position) == length;
    }
    length += n;
  }
  m.textBytes = length;
  return m;
}

class TraceTable : public testing::TestWithParam<Expected> {
 protected:
  const Trace& trace() const { return *GetParam().trace; }
};

// The catalogue numbers, for a trace built from its reference file only.
class ReferenceTraceTable : public TraceTable {
 protected:
  // Skipping in SetUp keeps the test body from running, so the tests of this suite need no check
  // of their own.
  void SetUp() override {
    if (!traces::isReferenceData(trace())) {
      GTEST_SKIP() << GetParam().name
                   << ".json.gz is not the reference file, so the catalogue numbers do not apply";
    }
  }
};

TEST_P(ReferenceTraceTable, MatchesCatalogueShape) {
  const Expected& e = GetParam();
  const Measured m = measure(trace(), e.quoted);
  EXPECT_EQ(trace().size(), e.records);
  EXPECT_EQ(m.emptyTexts, e.emptyTexts);
  EXPECT_EQ(m.longestText, e.longestText);
  EXPECT_EQ(m.recordsWithLongestText, e.recordsWithLongestText);
  EXPECT_EQ(m.textsOver1024, e.textsOver1024);
  EXPECT_EQ(m.largestPosition, e.largestPosition);
  EXPECT_EQ(m.contentLengths, e.contentLengths);
  EXPECT_EQ(m.positionZeroOnNonEmpty, e.positionZeroOnNonEmpty);
  EXPECT_EQ(m.appendsAfterFirst, 0u) << "only the first record may append";

  // Stops the test on an empty table, where there would be no record 0 to read below.
  ASSERT_GT(trace().size(), 0u);
  EXPECT_EQ(trace().record(0).position, 0);
  EXPECT_EQ(trace().record(0).text.size(), e.firstTextLength);
}

TEST_P(ReferenceTraceTable, MatchesReferenceBytes) {
  const Expected& e = GetParam();
  const Measured m = measure(trace(), e.quoted);
  EXPECT_EQ(m.textBytes, e.finalLength);
  EXPECT_EQ(m.lineFeeds, e.lineFeeds);
  EXPECT_EQ(m.tabs, e.tabs);
  EXPECT_EQ(m.singleQuotes, e.singleQuotes);
  // Together with the next check this limits the texts to printable ASCII, line feeds and tabs.
  EXPECT_EQ(m.carriageReturns, 0u);
  EXPECT_EQ(m.otherControlBytes, 0u);
}

// Pins every byte and every position of the table, independently of the rope.
TEST_P(ReferenceTraceTable, ReplaysToReferenceDocument) {
  // The positions are checked first, and a bad one ends the test, so the gap buffer is never asked
  // to insert outside its document.
  ASSERT_EQ(test_support::firstPositionOutside(trace()), std::nullopt);
  EXPECT_EQ(test_support::sha256Hex(test_support::replayIntoGapBuffer(trace())),
            GetParam().finalSha256);
}

TEST_P(TraceTable, PositionsStayInsideTheDocument) {
  const std::optional<std::size_t> bad = test_support::firstPositionOutside(trace());
  // The message is built only when the check fails, and then the optional holds the index of the
  // offending record.
  EXPECT_EQ(bad, std::nullopt) << "record " << bad.value_or(0) << " at position "
                               << trace().record(bad.value_or(0)).position;
}

// Holds for any data because records only insert: a shorter or longer result would mean that the
// replay lost or repeated bytes.
TEST_P(TraceTable, FinalLengthIsSumOfTextLengths) {
  ASSERT_EQ(test_support::firstPositionOutside(trace()), std::nullopt);
  EXPECT_EQ(test_support::replayIntoGapBuffer(trace()).size(),
            measure(trace(), GetParam().quoted).textBytes);
}

TEST_P(TraceTable, IsNamedWithItsResultFile) {
  EXPECT_EQ(trace().name, GetParam().name);
  EXPECT_EQ(trace().resultFile, std::string(GetParam().name) + "_gap.txt");
}

std::string traceName(const testing::TestParamInfo<Expected>& info) {
  return std::string(info.param.name);
}
// Both suites run over the same rows: this one applies to whatever data was compiled in, the next
// skips a trace that is not the reference one.
INSTANTIATE_TEST_SUITE_P(Catalogue, TraceTable, testing::ValuesIn(kCatalogue), traceName);
INSTANTIATE_TEST_SUITE_P(Catalogue, ReferenceTraceTable, testing::ValuesIn(kCatalogue), traceName);

TEST(Catalogue, ListsTheTracesInRunOrder) {
  const auto traces = catalogue();
  // The sizes must agree before the loop, which indexes both lists with the same counter.
  ASSERT_EQ(traces.size(), std::size(kCatalogue));
  for (std::size_t i = 0; i < traces.size(); ++i)
    EXPECT_EQ(traces[i], kCatalogue[i].trace);
}

// The wrapping is part of how the tables are derived, so it holds for any data.
TEST(QuotedTraces, WrapEveryTextInSingleQuotes) {
  for (const Expected& e : kCatalogue) {
    if (!e.quoted) continue;
    for (std::size_t i = 0; i < e.trace->size(); ++i) {
      const std::string_view t = e.trace->record(i).text;
      // Two bytes are required first because front and back need a non-empty text, and a lone
      // quote would pass as both its own start and end.
      ASSERT_GE(t.size(), 2u) << e.name << " record " << i;
      ASSERT_EQ(t.front(), '\'') << e.name << " record " << i;
      ASSERT_EQ(t.back(), '\'') << e.name << " record " << i;
      ASSERT_EQ(t.find_first_of("\\\n\""), std::string_view::npos) << e.name << " record " << i;
    }
  }
}

// Gathers the texts in two ways: contents tells them apart by their bytes, ranges by where they
// are stored. Comparing the two sizes reveals a text that is stored more than once.
struct TextStore {
  std::size_t records = 0;
  std::set<std::string_view> contents;
  std::set<std::pair<std::uint32_t, std::uint32_t>> ranges;  // non-empty (offset, length)
  std::size_t contentBytes = 0;
  bool rangesInsideBlock = true;
};

TextStore scanTexts() {
  TextStore s;
  for (const Trace* trace : catalogue()) {
    s.records += trace->size();
    for (std::size_t i = 0; i < trace->size(); ++i) {
      const PackedRecord& r = trace->records[i];
      // Adding in 64 bits keeps a large offset plus length from wrapping round to a small number
      // that would seem to lie inside the block.
      s.rangesInsideBlock &= std::uint64_t{r.textOffset} + r.textLength <= traces::textBlockSize;
      // An empty text occupies no bytes, so its offset says nothing about storage and would only
      // add a spurious range.
      if (r.textLength != 0) s.ranges.insert({r.textOffset, r.textLength});
      // The insertion succeeds only the first time a text is met, in whichever trace, so its bytes
      // are counted once however many records use it.
      if (s.contents.insert(trace->record(i).text).second) {
        s.contentBytes += r.textLength;
      }
    }
  }
  return s;
}

// Equal texts share one stored copy, across all four traces, and the block holds
// nothing else.
TEST(TextBlock, StoresEachDistinctTextOnce) {
  const TextStore s = scanTexts();
  EXPECT_TRUE(s.rangesInsideBlock);
  // The empty text is taken out of the count, as scanTexts records no range for it.
  const std::size_t nonEmpty = s.contents.size() - s.contents.count(std::string_view{});
  // A second copy of a text would add a range without adding a content.
  EXPECT_EQ(s.ranges.size(), nonEmpty);
  // Bytes that no text uses would make the block larger than this sum, and texts that overlap
  // would make it smaller.
  EXPECT_EQ(traces::textBlockSize, s.contentBytes);
}

TEST(TextBlock, MatchesReferenceCounts) {
  if (!traces::isReferenceData()) {
    GTEST_SKIP() << "the trace files are not the reference files, so the counts do not apply";
  }
  const TextStore s = scanTexts();
  // The sum of the four record counts in kCatalogue: 19,749 + 40,173 + 137,993 + 259,778.
  EXPECT_EQ(s.records, 457'693u);
  EXPECT_EQ(s.contents.size(), 2'142u);  // the empty text among them
  EXPECT_EQ(s.contentBytes, 543'034u);
  EXPECT_EQ(traces::textBlockSize, 543'034u);
}

}  // namespace
}  // namespace ropebench
