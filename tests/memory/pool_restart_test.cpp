// Once a thread's pools have every block back, they carve their chunks again from the
// front, so the blocks handed out next lie in ascending memory whatever order the last
// ones were freed in. While a block is out, and once a second thread has used the pools,
// the free blocks are handed out as they are: the most recently freed first.
//
// Every test here starts from pools with nothing out; ctest runs each in its own process.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "memory/block_pool.h"
#include "memory/memory.h"
#include "rope/rope.h"
#include "rope/rope_ranges.h"

namespace ropebench {
namespace {

#if ROPEBENCH_POOL_BYPASS
constexpr bool kPooled = false;
#else
constexpr bool kPooled = true;
#endif

// A size no other pool has, so that only these tests carve its runs.
thread_local constinit BlockPool testPool{40};

std::vector<char*> take(std::size_t count) {
  std::vector<char*> blocks;
  for (std::size_t i = 0; i < count; ++i)
    blocks.push_back(static_cast<char*>(testPool.allocate()));
  return blocks;
}

// Every third block first, then every third from the second, and so on: not the order
// they were handed out in, nor its reverse.
void releaseScrambled(const std::vector<char*>& blocks) {
  for (std::size_t start = 0; start < 3; ++start) {
    for (std::size_t i = start; i < blocks.size(); i += 3)
      testPool.release(blocks[i]);
  }
}

bool nothingOut() {
  return liveNodes() == 0 && liveTextBuffers() == 0 && testPool.live() == 0;
}

// An undo history of a few MiB, every version kept: nodes and texts from the other pools
// of the same chunks, more than the pools must carve before they restart.
std::vector<Rope> keptHistory() {
  std::vector<Rope> versions{emptyRope()};
  for (int i = 0; i < 20000; ++i) {
    const Rope& last = versions.back();
    versions.push_back(insert(last, (i * 7919) % (last.length() + 1), "versions kept"));
  }
  return versions;
}

TEST(PoolRestart, EveryBlockBackStartsTheChunksAgainFromTheFront) {
  if (!kPooled) GTEST_SKIP() << "every block comes from malloc in this build";
  ASSERT_TRUE(nothingOut());
  // Enough blocks for three runs, and a history beside them that goes last.
  const std::vector<char*> first = take(300);
  ASSERT_TRUE(std::is_sorted(first.begin(), first.end()));
  std::vector<Rope> versions = keptHistory();
  releaseScrambled(first);
  versions.clear();
  const std::vector<char*> again = take(300);
  EXPECT_EQ(again, first);  // the same blocks, in the order they were first carved
  releaseScrambled(again);
}

// Ropes built after restarts, kept versions and erases among them, hold exactly their
// text: no block is handed out twice, and no chunk's link is carved over.
TEST(PoolRestart, RopesBuiltAfterARestartHoldTheirText) {
  for (int round = 0; round < 3; ++round) {
    ASSERT_TRUE(nothingOut());
    std::vector<Rope> versions{emptyRope()};
    std::vector<std::string> models{""};
    for (int i = 0; i < 6000; ++i) {
      const Rope& last = versions.back();
      std::string model = models.back();
      const auto at = std::int32_t((i * 7919 + round) % (last.length() + 1));
      Rope next = last;
      if (i % 5 == 4 && last.length() > 8) {
        next = erase(std::move(next), at / 2, 5);
        model.erase(std::size_t(std::min(at / 2, last.length())), 5);
      } else {
        const std::string text = "r" + std::to_string(round) + "v" + std::to_string(i);
        next = insert(std::move(next), at, text);
        model.insert(std::size_t(at), text);
      }
      versions.push_back(std::move(next));
      models.push_back(std::move(model));
    }
    for (std::size_t v = 0; v < versions.size(); v += 997)
      ASSERT_EQ(substring(versions[v], 0, versions[v].length()), models[v]) << round << " " << v;
    ASSERT_EQ(substring(versions.back(), 0, versions.back().length()), models.back()) << round;
  }
}

TEST(PoolRestart, ABlockStillOutLeavesTheMostRecentlyFreedFirst) {
  if (!kPooled) GTEST_SKIP() << "every block comes from malloc in this build";
  ASSERT_TRUE(nothingOut());
  const std::vector<char*> blocks = take(4);
  std::vector<Rope> versions = keptHistory();
  testPool.release(blocks[0]);
  testPool.release(blocks[2]);
  testPool.release(blocks[3]);  // blocks[1] is still out
  versions.clear();
  EXPECT_EQ(take(3), (std::vector<char*>{blocks[3], blocks[2], blocks[0]}));
  releaseScrambled(blocks);
}

TEST(PoolRestart, AFewBlocksFreedGoBackAsTheyAre) {
  if (!kPooled) GTEST_SKIP() << "every block comes from malloc in this build";
  ASSERT_TRUE(nothingOut());
  // Less than the pools carve before a restart is worth it: the most recently freed first.
  const std::vector<char*> blocks = take(3);
  for (char* block : blocks)
    testPool.release(block);
  const std::vector<char*> again = take(3);
  EXPECT_EQ(again, (std::vector<char*>{blocks[2], blocks[1], blocks[0]}));
  releaseScrambled(again);
}

TEST(PoolRestart, TheChunksCarvedAgainAreNotCountedInUse) {
  if (!kPooled) GTEST_SKIP() << "every block comes from malloc in this build";
  ASSERT_TRUE(nothingOut());
  const std::size_t before = poolBytesInUse();
  std::size_t during = 0;
  {
    const std::vector<Rope> versions = keptHistory();
    during = poolBytesInUse();
  }
  ASSERT_GT(during, before + 1024 * 1024);
  EXPECT_LT(poolBytesInUse(), before + during / 64);  // the chunks' links stay in use
}

TEST(PoolRestartDeathTest, ASecondThreadsPoolsStopTheRestarts) {
  if (!kPooled) GTEST_SKIP() << "every block comes from malloc in this build";
  // In a child process, since the restarts stay off for the rest of the process. The
  // other thread lives on while this one frees, so that its end stops nothing yet.
  EXPECT_EXIT(
      {
        testPool.release(testPool.allocate());  // this thread's pools come first
        std::atomic<int> step{0};
        std::thread other([&step] {
          testPool.release(testPool.allocate());
          step = 1;
          while (step != 2)
            std::this_thread::yield();
        });
        while (step != 1)
          std::this_thread::yield();
        std::vector<Rope> versions = keptHistory();
        const std::vector<char*> blocks = take(3);
        for (char* block : blocks)
          testPool.release(block);
        versions.clear();
        // Restarted, the pool would hand out its first block again, the front of its run.
        const bool mostRecentFirst = take(1).front() == blocks[2];
        step = 2;
        other.join();
        std::exit(mostRecentFirst ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace ropebench
