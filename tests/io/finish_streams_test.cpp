// The exit-time walk over the streams still registered.
#include <cerrno>
#include <string>
#include <vector>

#include "stream_fixture.h"

namespace ropebench::test_support {
namespace {

class FinishStreams : public StreamTest {
 protected:
  // As at a failure during the file phase: stdOut, then a result file left open, then the
  // newest, each with bytes pending.
  void SetUp() override {
    // The last argument turns closeAtExit off, so the walk may flush this stream but must leave
    // its descriptor open.
    out = makeFileStream("stdout", BufferMode::BlockBuffered, false);
    older = makeFileStream("older");
    newer = makeFileStream("newer");
    output(*out, "out");
    output(*older, "older");
    output(*newer, "newer");
  }

  // Turns each recorded descriptor into its stream's name, so a whole walk compares as one list. A
  // descriptor that is neither out's nor older's counts as newer, so a call on an unexpected one
  // would show up under that name.
  std::vector<std::string> callsInOrder() const {
    std::vector<std::string> seen;
    for (const CallRecord& record : fake.calls()) {
      const char* who = record.fd == out->descriptor     ? "out"
                        : record.fd == older->descriptor ? "older"
                                                         : "newer";
      seen.push_back(std::string(callName(record.call)) + " " + who);
    }
    return seen;
  }

  StreamRef out, older, newer;
};

TEST_F(FinishStreams, FlushesNewestFirstAndClosesOnlyTheStreamsMarkedForIt) {
  finishStreams();
  EXPECT_EQ(callsInOrder(), (std::vector<std::string>{"write newer", "close newer", "write older",
                                                      "close older", "write out"}));
  EXPECT_TRUE(newer->closed);
  EXPECT_TRUE(older->closed);
  EXPECT_FALSE(out->closed);
  EXPECT_EQ(out->fill, 0);
  // The walk leaves its entries registered. The second finishStreams below meets the same three
  // streams and finds two closed and the third with fill 0.
  EXPECT_EQ(openStreams().size(), 3u);
  EXPECT_EQ(contentsOf("newer"), "newer");
  EXPECT_EQ(contentsOf("stdout"), "out");

  fake.forgetCalls();
  finishStreams();
  EXPECT_TRUE(fake.calls().empty()) << "closed streams and empty buffers need no call";
}

TEST_F(FinishStreams, TheFirstFailureEndsTheWalkSilently) {
  struct Case {
    const char* what;
    Call call;
    std::vector<std::string> calls;
  };
  const Case cases[] = {
      {"a flush fails", Call::Write, {"write newer"}},
      {"a close fails", Call::Close, {"write newer", "close newer"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // SetUp adds to the registry, so the last case's streams must go first. The fixture still
    // holds those, which keeps their descriptors open and gives the new streams different numbers.
    openStreams().clear();
    SetUp();
    fake.script(c.call, Answer::fails(EIO), newer->descriptor);
    EXPECT_NO_THROW(finishStreams());
    EXPECT_EQ(callsInOrder(), c.calls);
    EXPECT_FALSE(newer->closed);
    EXPECT_FALSE(older->closed);
    // The walk stopped before these two, so they keep all their bytes: five for older, three for
    // out.
    EXPECT_EQ(older->fill, 5);
    EXPECT_EQ(out->fill, 3);
  }
}

TEST_F(FinishStreams, AStreamThroughCloseOutIsNoLongerVisited) {
  closeOut(*newer);
  // Drops closeOut's own write and close, leaving the walk's calls alone to compare.
  fake.forgetCalls();
  finishStreams();
  EXPECT_EQ(callsInOrder(), (std::vector<std::string>{"write older", "close older", "write out"}));
}

}  // namespace
}  // namespace ropebench::test_support
