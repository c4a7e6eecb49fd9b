// Ropes on several threads: ropes that share no node are built, and asked for their lines,
// on different threads at once, and one finished rope is read (flatten, ropeLength) by
// several threads at once.
// Meant to run under ThreadSanitizer as well as in the ordinary build.
#include <gtest/gtest.h>

#include <atomic>
#include <forward_list>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "memory/memory.h"
#include "rope/internal/build_mode.h"
#include "rope/internal/nodes.h"
#include "rope/internal/rope_access.h"
#include "rope/rope.h"
#include "shape.h"
#include "traces/trace.h"

namespace ropebench {
namespace {

using test_support::documentOf;
using test_support::printShape;

constexpr std::size_t kRecords = 6000;

// The first kRecords records of a trace, each version handed over or each one kept.
Rope replayPrefix(const Trace& trace, bool keepVersions) {
  std::vector<Rope> kept;
  Rope rope = emptyRope();
  for (std::size_t i = 0; i < trace.size() && i < kRecords; ++i) {
    const EditRecord record = trace.record(i);
    if (record.text.empty()) continue;
    if (keepVersions) {
      kept.push_back(rope);
      rope = insert(kept.back(), record.position, record.text);
    } else {
      rope = insert(std::move(rope), record.position, record.text);
    }
  }
  return rope;
}

struct Built {
  std::string document, shape;
  std::size_t nodesLeft = 1;  // this thread's live nodes once its ropes are gone
};

Built buildOnThisThread(const Trace& trace, bool keepVersions) {
  Built built;
  const std::size_t nodes = liveNodes(), buffers = liveTextBuffers();
  {
    Rope rope = replayPrefix(trace, keepVersions);
    built.document = documentOf(rope);
    built.shape = printShape(rope);
  }
  built.nodesLeft = (liveNodes() - nodes) + (liveTextBuffers() - buffers);
  return built;
}

TEST(RopeThreads, RopesThatShareNoNodeAreBuiltOnTwoThreadsAtOnce) {
  const Trace* traces[2] = {&traces::svelte, &traces::automerge};
  for (bool keepVersions : {false, true}) {
    SCOPED_TRACE(keepVersions ? "every version kept" : "handed over");
    Built alone[2] = {buildOnThisThread(*traces[0], keepVersions),
                      buildOnThisThread(*traces[1], keepVersions)};
    Built together[2];
    std::thread first([&] { together[0] = buildOnThisThread(*traces[0], keepVersions); });
    std::thread second([&] { together[1] = buildOnThisThread(*traces[1], keepVersions); });
    first.join();
    second.join();
    for (int i = 0; i < 2; ++i) {
      EXPECT_EQ(together[i].document, alone[i].document);
      EXPECT_EQ(together[i].shape, alone[i].shape);
      EXPECT_EQ(together[i].nodesLeft, 0u);
    }
  }
}

// Runs each of two askers alone, then both on two threads at once, and expects the same
// answers.
template <class AskA, class AskB>
void expectTheSameOnTwoThreadsAtOnce(const AskA& askA, const AskB& askB) {
  const std::vector<std::int32_t> alone[2] = {askA(), askB()};
  std::vector<std::int32_t> together[2];
  std::thread first([&] { together[0] = askA(); });
  std::thread second([&] { together[1] = askB(); });
  first.join();
  second.join();
  EXPECT_EQ(together[0], alone[0]);
  EXPECT_EQ(together[1], alone[1]);
}

// The counting queries keep their summaries in one table for the process: ropes of different
// lineages, asked on two threads at once while their edits free and rewrite nodes, answer as
// they do alone, and a rope asked on one thread is edited and asked on the next.
TEST(RopeThreads, RopesOfDifferentLineagesAreAskedOnTwoThreadsAtOnce) {
  const auto askAlong = [](const Trace& trace, Rope& rope, std::size_t from, std::size_t to) {
    std::vector<std::int32_t> answers;
    for (std::size_t i = from; i < trace.size() && i < to; ++i) {
      const EditRecord record = trace.record(i);
      if (record.text.empty()) continue;
      insertBorrowedInto(rope, record.position, record.text);
      const std::int32_t line = lineOf(rope, record.position + std::int32_t(record.text.size()));
      answers.push_back(line);
      answers.push_back(lineStart(rope, line));
      if (i % 500 == 0) answers.push_back(codePoints(rope) + byteToUtf16(rope, line));
    }
    return answers;
  };
  const auto askAll = [&](const Trace& trace) {
    Rope rope = emptyRope();
    std::vector<std::int32_t> answers = askAlong(trace, rope, 0, kRecords / 2);
    // Handed to a thread of its own for the rest.
    std::thread([&] {
      const std::vector<std::int32_t> rest = askAlong(trace, rope, kRecords / 2, kRecords);
      answers.insert(answers.end(), rest.begin(), rest.end());
    }).join();
    return answers;
  };
  expectTheSameOnTwoThreadsAtOnce([&] { return askAll(traces::rust23); },
                                  [&] { return askAll(traces::automerge); });
}

// A first insert longer than a leaf keeps the empty leaf that every empty rope shares at
// the end of the tree, so ropes of different lineages all hold that one node: asking them
// for their counts on two threads at once must never write it (ThreadSanitizer watches).
TEST(RopeThreads, RopesHoldingTheSharedEmptyLeafAreAskedOnTwoThreadsAtOnce) {
  const auto askAll = [](char fill) {
    std::vector<std::int32_t> answers;
    for (int round = 0; round < 200; ++round) {
      const std::string text = std::string(1100 + round, fill) + "\n\xC3\xA9\n";
      Rope rope = insert(emptyRope(), 0, text);
      answers.push_back(lineCount(rope));
      answers.push_back(codePoints(rope));
      answers.push_back(lineOf(rope, rope.length()));
      answers.push_back(lineStart(rope, 2));
      answers.push_back(byteToUtf16(rope, rope.length() - 1));
    }
    return answers;
  };
  expectTheSameOnTwoThreadsAtOnce([&] { return askAll('a'); }, [&] { return askAll('\n'); });
}

// The table of summaries is one for the process: when it grows, every entry moves to the
// new one, the other lineages' too. Moving them must leave their nodes alone, since the
// thread that owns a node meanwhile counts its references in the same header word, with
// plain integers (ThreadSanitizer watches).
TEST(RopeThreads, TheSummaryTableGrowsWhileAnotherThreadSharesItsOwnNodes) {
  const auto ropeOfLines = [](char fill, int lines) {
    Rope rope = emptyRope();
    for (int i = 0; i < lines; ++i)
      rope = insert(std::move(rope), rope.length(), std::string(900, fill) + "\n");
    return Rope(rope);  // a copy has no finger: the queries keep every node's summary
  };
  std::atomic<int> stage{0};
  std::thread owner([&] {
    const Rope kept = ropeOfLines('k', 300);
    EXPECT_EQ(lineCount(kept), 301);
    stage.store(1, std::memory_order_release);
    while (stage.load(std::memory_order_acquire) < 2) {
      const Rope copy = kept;                               // counts a reference on the root
      const Rope half = slice(kept, 0, kept.length() / 2);  // and on nodes below it
      EXPECT_EQ(copy.length() - half.length(), kept.length() - kept.length() / 2);
    }
  });
  while (stage.load(std::memory_order_acquire) < 1)
    std::this_thread::yield();
  // Enough summaries of this thread's own ropes to grow the table past any size that the
  // tests before left it.
  std::vector<Rope> asked;
  for (int i = 0; i < 300; ++i) {
    asked.push_back(ropeOfLines('a', 100));
    EXPECT_EQ(lineCount(asked.back()), 101);
  }
  stage.store(2, std::memory_order_release);
  owner.join();
}

// A program that starts threads again and again: what an ended thread's pools held is
// what the next thread builds from, so the process's pool memory stays at what one
// thread needs instead of growing with every thread.
TEST(RopeThreads, ThreadsThatFollowOneAnotherReuseWhatTheLastOneHeld) {
  const auto buildAndDrop = [] {
    for (bool keepVersions : {true, false}) {
      EXPECT_EQ(buildOnThisThread(traces::automerge, keepVersions).nodesLeft, 0u);
    }
  };
  std::thread(buildAndDrop).join();
  const std::size_t first = poolBytesFromSystem();
  std::thread(buildAndDrop).join();
  const std::size_t second = poolBytesFromSystem();
  for (int i = 0; i < 30; ++i)
    std::thread(buildAndDrop).join();
  // The second may take a run or two that the first left too short; none after it.
  EXPECT_LE(second, first + (256 << 10));
  EXPECT_EQ(poolBytesFromSystem(), second);
  // Ropes built on this thread afterwards also start from what the threads left.
  buildAndDrop();
  EXPECT_EQ(poolBytesFromSystem(), second);
}

// A rope outlives the thread that built it: what that thread hands over at its end is only
// what is free, so the threads after it, building from the reserve, never write into it.
TEST(RopeThreads, ARopeOutlivesTheThreadThatBuiltIt) {
  for (bool keepVersions : {false, true}) {
    SCOPED_TRACE(keepVersions ? "every version kept" : "handed over");
    Rope moved;
    std::thread([&] { moved = replayPrefix(traces::rust23, keepVersions); }).join();
    const std::string document = documentOf(moved);
    const std::string shape = printShape(moved);
    for (int i = 0; i < 4; ++i) {
      std::thread([&] { buildOnThisThread(traces::rust23, keepVersions); }).join();
    }
    EXPECT_EQ(documentOf(moved), document);
    EXPECT_EQ(printShape(moved), shape);
    // Dropped here, its nodes join this thread's pools.
  }
}

// A replayed trace's rope with a gap opened in its finger's leaf.
Rope traceRopeWithOpenGap() {
  Rope rope = replayPrefix(traces::rust23, false);
  const EditRecord next = traces::rust23.record(kRecords);
  rope = insert(std::move(rope), next.position, next.text);
  rope = insert(std::move(rope), next.position, next.text);  // before the last: the gap opens
  return rope;
}

// A leaf whose bytes behind the gap are more than the gap: sealing it copies the text into
// a fresh buffer and retires the old one, which views taken before still read.
Rope ropeSealedIntoAFreshBuffer() {
  static const std::string text = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz01234567";
  Rope rope = insert(emptyRope(), 0, text);
  for (int i = 0; i < 21; ++i)
    rope = insert(std::move(rope), 10 + i, "x");
  return rope;
}

std::string joined(const std::vector<std::string_view>& views) {
  std::string document;
  for (std::string_view view : views)
    document += view;
  return document;
}

// Handed over, so the rope also holds a finger, its leaf's text around an open gap, that
// no reader may disturb: flatten reads it as it is. Looking at the nodes (root) seals
// them once; from then on readers of the nodes write nothing either, and views taken
// before the seal read what they read.
void readBySeveralThreads(const Rope& rope) {
  ASSERT_TRUE(hasOpenGap(rope) || kPathCopyBuild);
  const std::string expected = documentOf(rope);
  const std::forward_list<std::string_view> flattened = flatten(rope);
  const std::vector<std::string_view> before(flattened.begin(), flattened.end());
  constexpr int kReaders = 4;
  std::string documents[kReaders];
  std::int32_t lengths[kReaders] = {};
  std::string heldViews[kReaders];
  auto readAll = [&](bool nodesToo) {
    std::vector<std::thread> readers;
    for (int i = 0; i < kReaders; ++i) {
      readers.emplace_back([&, i, nodesToo] {
        for (int round = 0; round < 20; ++round) {
          documents[i] = documentOf(rope);
          if (nodesToo) {
            lengths[i] = ropeLength(rope.root());
            heldViews[i] = joined(before);
          }
        }
      });
    }
    for (std::thread& reader : readers)
      reader.join();
  };
  readAll(false);
  EXPECT_TRUE(hasOpenGap(rope) || kPathCopyBuild) << "a reader wrote the rope";
  const std::int32_t expectedLength = ropeLength(rope.root());
  readAll(true);
  for (int i = 0; i < kReaders; ++i) {
    EXPECT_EQ(documents[i], expected);
    EXPECT_EQ(lengths[i], expectedLength);
    EXPECT_EQ(heldViews[i], expected) << "views taken before the seal changed";
  }
  EXPECT_EQ(std::size_t(expectedLength), expected.size());
}

TEST(RopeThreads, OneRopeIsReadBySeveralThreadsAtOnce) {
  for (Rope (*make)() : {traceRopeWithOpenGap, ropeSealedIntoAFreshBuffer}) {
    SCOPED_TRACE(make == traceRopeWithOpenGap ? "a trace's rope" : "sealed into a fresh buffer");
    readBySeveralThreads(make());
    if (HasFatalFailure()) return;
  }
}

}  // namespace
}  // namespace ropebench
