// The benchmark program. It reads nothing: the traces are compiled in, and the only
// outputs are four report lines on standard output and four result files.

#include "driver/program.h"

int main() {
  ropebench::runProgram();
  // Every report line was flushed as it was written and every result file is closed:
  // nothing is left to do but end with the ordinary success status.
  return 0;
}
