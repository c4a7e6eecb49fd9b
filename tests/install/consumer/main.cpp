// Builds a few versions through the installed headers and checks them; exit status 0 when
// every document is right.
#include <cstdio>
#include <string>
#include <utility>

#include "rope/rope.h"
#include "rope/validate.h"

namespace {

std::string documentOf(const ropebench::Rope& rope) {
  std::string document;
  for (std::string_view piece : ropebench::flatten(rope))
    document += piece;
  return document;
}

}  // namespace

int main() {
  using namespace ropebench;
  Rope first = insert(emptyRope(), 0, "hello world");
  Rope second = insert(first, 5, ",");
  second = erase(std::move(second), 6, 1);
  const bool right = documentOf(first) == "hello world" && documentOf(second) == "hello,world" &&
                     second.length() == 11 && treeFault(second).empty();
  std::puts(right ? "ok" : "wrong documents");
  return right ? 0 : 1;
}
