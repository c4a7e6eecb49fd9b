// Streams on real files in a fresh directory, with every system call recorded by the
// fake. Each test starts and ends with an empty registry of open streams.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "fake_system_calls.h"
#include "io/out_stream.h"
#include "io/out_stream_state.h"

namespace ropebench::test_support {

class StreamTest : public testing::Test {
 protected:
  StreamTest();
  ~StreamTest() override;

  std::string pathOf(const std::string& file) const;
  std::string contentsOf(const std::string& file) const;

  // A stream named `name` on a new file of that name in the test's directory, as openOut
  // would make it; line-buffered as if the file were a terminal when asked. The fake has
  // recorded nothing yet when it is returned.
  StreamRef makeFileStream(const std::string& name, BufferMode mode = BufferMode::BlockBuffered,
                           bool closeAtExit = true);

  FakeSystemCalls fake;

 private:
  std::filesystem::path directory_;
  std::vector<StreamRef> made_;
};

// `count` bytes, cycling through the letters so that misplaced bytes show.
std::string letters(std::size_t count, std::size_t offset = 0);

}  // namespace ropebench::test_support
