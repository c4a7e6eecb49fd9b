/*
 * Throws one exception of each sort and checks the Failure that currentFailure makes of it: a
 * raised Failure comes back with its fields and cause, anything else becomes a Fail with a text.
 */
#include "driver/current_failure.h"

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>

namespace ropebench {
namespace {

Failure failureOf(void (*thrower)()) {
  try {
    thrower();
  } catch (...) {
    // Has to run inside the handler: it takes no argument, and the exception is current only here.
    return currentFailure();
  }
  ADD_FAILURE() << "nothing was thrown";
  return {};
}

TEST(CurrentFailure, KeepsFailuresAndDescribesEverythingElseAsFail) {
  const Failure io = failureOf(
      [] { raise(Failure::io("output", "x.txt", Failure::bare(FailureKind::ClosedStream))); });
  EXPECT_EQ(io.kind, FailureKind::Io);
  EXPECT_EQ(io.function, "output");
  EXPECT_EQ(io.name, "x.txt");
  // Fatal, because the next line reads through the pointer.
  ASSERT_NE(io.cause, nullptr);
  EXPECT_EQ(io.cause->kind, FailureKind::ClosedStream);

  struct Case {
    void (*thrower)();
    const char* text;
  };
  const Case cases[] = {
      {[] { throw std::bad_alloc(); }, "out of memory"},
      {[] { throw std::length_error("basic_string::_M_create"); }, "basic_string::_M_create"},
      {[] { throw 42; }, "unknown exception"},
  };
  for (const Case& c : cases) {
    const Failure failure = failureOf(c.thrower);
    EXPECT_EQ(failure.kind, FailureKind::Fail);
    EXPECT_EQ(failure.text, c.text);
  }
}

}  // namespace
}  // namespace ropebench
