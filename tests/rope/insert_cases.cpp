#include "insert_cases.h"

#include <cctype>

#include "shape.h"

namespace ropebench::testing {

Rope caseRope(const char* shape) {
  return *shape == '\0' ? emptyRope() : parseRope(shape);
}

std::string caseTestName(const char* name) {
  std::string testName;
  for (const char* p = name; *p; ++p)
    testName += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
  return testName;
}

}  // namespace ropebench::testing
