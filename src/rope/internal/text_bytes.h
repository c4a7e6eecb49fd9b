// Whether an edit may keep the bytes it was given as they are.
#pragma once

namespace ropebench {

// Borrowable bytes outlive every rope and never change (the compiled-in trace tables): a
// leaf may reference them as they are. Copied bytes belong to someone else (the caller of
// an owning insert, or another leaf) and are copied into a buffer the new leaf owns.
enum class Bytes : bool { Copied, Borrowable };

}  // namespace ropebench
