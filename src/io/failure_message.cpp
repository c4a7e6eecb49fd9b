#include <string>

#include "io/report.h"

namespace ropebench {

std::string failureMessage(const Failure& failure) {
  std::string message;
  // Io layers are unrolled in a loop rather than by recursion, so that no nesting depth
  // can exhaust the stack of the handler that prints them.
  const Failure* layer = &failure;
  while (layer->kind == FailureKind::Io) {
    message += "Io: ";
    message += layer->function;
    message += " \"";
    message += layer->name;
    message += "\" failed with ";
    layer = layer->cause.get();
    if (layer == nullptr) return message;  // Failure::io always gives a cause
  }
  switch (layer->kind) {
    case FailureKind::Fail:
      message += "Fail: ";
      message += layer->text;
      break;
    case FailureKind::SysErr:
      message += "SysErr: ";
      message += layer->text;
      message += " [";
      message += errnoName(layer->code);
      message += "]";
      break;
    default:
      message += kindName(layer->kind);
      break;
  }
  return message;
}

}  // namespace ropebench
