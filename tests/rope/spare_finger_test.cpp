// A copy ends the copied rope's finger, and the rope's next edit needs one again: each
// thread keeps the last finger given back and hands it to the next rope that needs one,
// so that a rope copied and then edited alone again asks the system for nothing. The
// spare goes with its thread, and a rope dropped after that frees its own (both leaks
// that the sanitizer builds would report).
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "memory/system_memory.h"
#include "rope/internal/build_mode.h"
#include "rope/internal/finger.h"
#include "rope/internal/rope_nodes.h"
#include "rope/rope.h"
#include "shape.h"

namespace ropebench {
namespace {

using test_support::documentOf;

TEST(SpareFinger, ARopeCopiedAndEditedAgainTakesBackTheFingerItsCopyEnded) {
  if (kPathCopyBuild) GTEST_SKIP() << "the path-copying build keeps no finger";
  freeSpareFinger();
  Rope rope = insert(emptyRope(), 0, std::string(100, 'a'));
  insertInto(rope, 100, "b");  // a finger, its gap closed at the leaf's end
  ASSERT_NE(RopeNodes::finger(rope), nullptr);
  for (int round = 0; round < 3; ++round) {
    { const Rope copy = rope; }
    ASSERT_EQ(RopeNodes::finger(rope), nullptr);
    failSystemRequest(1);  // the spare must spare the insert its request
    insertInto(rope, 101 + round, "c");
    const bool asked = systemRequestsUntilFailure() == 0;
    failSystemRequest(0);
    EXPECT_FALSE(asked) << "round " << round;
    EXPECT_NE(RopeNodes::finger(rope), nullptr);
  }
  EXPECT_EQ(documentOf(rope), std::string(100, 'a') + "bccc");
}

TEST(SpareFinger, GoesWithItsThreadAndARopeDroppedAfterFreesItsOwn) {
  std::thread([] {
    thread_local Rope late;  // made before the spare, so dropped after it
    insertInto(late, 0, "late");
    Rope rope = insert(emptyRope(), 0, "early");
    { const Rope copy = rope; }  // rope's finger becomes the thread's spare
    { const Rope copy = late; }  // a second one, freed at once
    insertInto(late, 4, "r");    // takes the spare back
    { const Rope copy = late; }  // and gives it back
    insertInto(late, 5, "!");    // late ends the thread holding a finger
    EXPECT_EQ(documentOf(late), "later!");
  }).join();
}

}  // namespace
}  // namespace ropebench
