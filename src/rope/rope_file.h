// A rope loaded from a file and saved to one.
//
// Failures are Io failures naming the call ("readFile" or "writeFile") and the path, over
// the cause: a SysErr with the system's text and error number, as the result files report
// theirs; Overflow for a file longer than 2^31-1 bytes; Fail for a write that took nothing.
// Out of memory, they raise std::bad_alloc and leave nothing allocated.
#pragma once

#include <string>

namespace ropebench {

class Rope;

// The file's bytes as a balanced rope, read straight into the leaves' own buffers with
// vectored reads: every leaf holds 960 bytes (the last one the rest, 1 to 960; an empty file
// is the empty rope) in a buffer of 1024, so typing into a freshly read leaf has room in
// place, and every leaf lies at one depth. A pipe or a file whose size the system does not
// know is read to its end. A file that
// says it is longer than 2^31-1 bytes raises Overflow before anything is read, one that
// grows past that while it is read raises it then.
[[nodiscard]] Rope readFile(const std::string& path);

// Writes the document to `path` with vectored writes straight from the rope's leaves,
// nothing copied to one buffer, into a new file beside it that is flushed to the disk and
// then renamed over `path`: a failure at any step leaves `path` as it was and removes the
// new file. The file is created with mode 0666 less the umask. Reads the rope only.
void writeFile(const Rope& rope, const std::string& path);

}  // namespace ropebench
