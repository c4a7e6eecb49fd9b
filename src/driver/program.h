// The program from start-up to the end of its run, under the failure handler in force at
// each step: start-up failures go to reportStartupFailure, later ones to reportUnhandled.
// Either handler ends the process; returning means the run succeeded.
#pragma once

namespace ropebench {

void runProgram();

}  // namespace ropebench
