/*
 * Gives each test a directory of its own and takes it away afterwards, together with any
 * descriptors still open. Streams made here are kept in made_ as well as in the registry, so the
 * destructor can close those that a test or a failed closeOut left behind.
 */
#include "stream_fixture.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

namespace ropebench::test_support {

StreamTest::StreamTest() {
  std::string pattern = (std::filesystem::temp_directory_path() / "io_test_XXXXXX").string();
  // mkdtemp replaces the X characters in place, so pattern holds the real path afterwards.
  if (::mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "mkdtemp failed";
  directory_ = pattern;
  openStreams().clear();
}

StreamTest::~StreamTest() {
  // Streams a test left open (on purpose, after a failure) still own their descriptors.
  for (const StreamRef& stream : made_) {
    if (!stream->closed) ::close(stream->descriptor);
  }
  openStreams().clear();
  // With an error code remove_all reports failure without throwing, which a destructor must not
  // do.
  std::error_code ignored;
  std::filesystem::remove_all(directory_, ignored);
}

std::string StreamTest::pathOf(const std::string& file) const {
  return (directory_ / file).string();
}

std::string StreamTest::contentsOf(const std::string& file) const {
  std::ifstream in(pathOf(file), std::ios::binary);
  std::ostringstream contents;
  contents << in.rdbuf();
  return contents.str();
}

StreamRef StreamTest::makeFileStream(const std::string& name, BufferMode mode, bool closeAtExit) {
  const int fd = ::open(pathOf(name).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
  if (fd < 0) ADD_FAILURE() << "cannot create " << pathOf(name);
  // Has to precede makeStream, which picks the mode from this answer.
  if (mode == BufferMode::LineBuffered) fake.script(Call::Isatty, Answer::returns(1), fd);
  StreamRef stream = makeStream(fd, name, closeAtExit);
  made_.push_back(stream);
  fake.forgetCalls();
  return stream;
}

std::string letters(std::size_t count, std::size_t offset) {
  // The offset continues the cycle: letters(1800, 1200) equals the last 1800 bytes of
  // letters(3000).
  std::string bytes(count, ' ');
  for (std::size_t i = 0; i < count; ++i)
    bytes[i] = static_cast<char>('a' + (offset + i) % 26);
  return bytes;
}

}  // namespace ropebench::test_support
