/*
 * Turns the strings of a case into what a test needs: a starting rope and a usable test name.
 */
#include "insert_cases.h"

#include <cctype>

#include "shape.h"

namespace ropebench::test_support {

Rope caseRope(const char* shape) {
  return *shape == '\0' ? emptyRope() : parseRope(shape);
}

std::string caseTestName(const char* name) {
  std::string testName;
  bool gap = false;
  for (const char* p = name; *p; ++p) {
    if (std::isalnum(static_cast<unsigned char>(*p))) {
      // Writing the '_' only once another letter or digit follows leaves none at either end.
      if (gap && !testName.empty()) testName += '_';
      testName += *p;
      gap = false;
    } else {
      gap = true;
    }
  }
  return testName;
}

}  // namespace ropebench::test_support
