// The value every failing operation raises. Nothing in the program recovers from a
// failure: it travels as a FailureError to the top-level handler in force.
#pragma once

#include <exception>
#include <memory>
#include <string>

namespace ropebench {

enum class FailureKind {
  Io,
  SysErr,
  Fail,
  Overflow,
  Size,
  Subscript,
  Div,
  ClosedStream,
  AuxConstructor,
};

struct Failure {
  FailureKind kind = FailureKind::Fail;
  std::string function;                  // Io: "openOut", "output", "flushOut" or "closeOut"
  std::string name;                      // Io: the stream's name
  std::string text;                      // SysErr: strerror text; Fail: the description
  int code = 0;                          // SysErr: the error number
  std::shared_ptr<const Failure> cause;  // Io: what went wrong inside the operation

  static Failure io(std::string function, std::string name, Failure cause);
  // The platform's text for `code` (strerror), or "Unknown error" when it gives none.
  static Failure sysErr(int code);
  // The same with the platform's text given: "Unknown error" when it is null or empty.
  static Failure sysErr(int code, const char* platformText);
  static Failure fail(std::string text);
  // A kind without payload: Overflow, Size, Subscript, Div, ClosedStream, AuxConstructor.
  static Failure bare(FailureKind kind);
};

class FailureError : public std::exception {
 public:
  explicit FailureError(Failure failure) : failure_(std::move(failure)) {}
  const Failure& failure() const noexcept { return failure_; }
  const char* what() const noexcept override;

 private:
  Failure failure_;
};

// The bare name of a kind: "Io", "SysErr", ...
const char* kindName(FailureKind kind);

[[noreturn]] void raise(Failure failure);
[[noreturn]] void raise(FailureKind kind);

}  // namespace ropebench
