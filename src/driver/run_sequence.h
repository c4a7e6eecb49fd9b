// The whole run after start-up: the timed pass, the untimed pass and the file phase.
#pragma once

namespace ropebench {

// Times one replay of each trace of the catalogue and reports it, then replays each
// trace once more, untimed, and writes the four documents to their result files.
void runSequence();

}  // namespace ropebench
