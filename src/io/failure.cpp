/*
 * Builds the failure values and throws them wrapped in FailureError. An Io failure wraps the
 * failure beneath it, so nested operations form a chain that ends in another kind.
 */
#include "io/failure.h"

#include <cstring>

namespace ropebench {

Failure Failure::io(std::string function, std::string name, Failure cause) {
  Failure f;
  f.kind = FailureKind::Io;
  f.function = std::move(function);
  f.name = std::move(name);
  // The cause is shared and const, so copying a Failure copies a pointer to the chain rather than
  // the chain.
  f.cause = std::make_shared<const Failure>(std::move(cause));
  return f;
}

Failure Failure::sysErr(int code) {
  return sysErr(code, std::strerror(code));
}

// The text is copied into the Failure at once, because a later strerror call may overwrite the
// buffer it points to.
Failure Failure::sysErr(int code, const char* platformText) {
  Failure f;
  f.kind = FailureKind::SysErr;
  f.code = code;
  // The platform's words as given, "Unknown error 200" included.
  f.text = (platformText == nullptr || *platformText == '\0') ? "Unknown error" : platformText;
  return f;
}

Failure Failure::fail(std::string text) {
  Failure f;
  f.kind = FailureKind::Fail;
  f.text = std::move(text);
  return f;
}

Failure Failure::bare(FailureKind kind) {
  Failure f;
  f.kind = kind;
  return f;
}

const char* kindName(FailureKind kind) {
  switch (kind) {
    case FailureKind::Io:
      return "Io";
    case FailureKind::SysErr:
      return "SysErr";
    case FailureKind::Fail:
      return "Fail";
    case FailureKind::Overflow:
      return "Overflow";
    case FailureKind::Size:
      return "Size";
    case FailureKind::Subscript:
      return "Subscript";
    case FailureKind::Div:
      return "Div";
    case FailureKind::ClosedStream:
      return "ClosedStream";
    case FailureKind::AuxConstructor:
      return "AuxConstructor";
  }
  // Reached only by a value that is none of the enumerators.
  return "Fail";
}

// Gives the kind alone, from a literal, so nothing here can throw; the details are in failure().
const char* FailureError::what() const noexcept {
  return kindName(failure_.kind);
}

void raise(Failure failure) {
  throw FailureError(std::move(failure));
}
void raise(FailureKind kind) {
  throw FailureError(Failure::bare(kind));
}

}  // namespace ropebench
