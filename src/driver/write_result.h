// Storing a final document as a plain byte file.
#pragma once

#include <cstddef>
#include <string>

#include "rope/rope.h"

namespace ropebench {

// The file `fileName` in the working directory, created or truncated, then holds exactly
// the bytes of `rope`'s document and is closed. The document is assembled before the
// file is opened, so a document too long to write (Size) leaves an existing file alone.
void writeResult(const Rope& rope, const std::string& fileName);

// The document length after one more text: raises Size when it would pass 2,147,483,647
// bytes, the longest byte string the program handles.
std::size_t addToDocumentLength(std::size_t lengthSoFar, std::size_t textLength);

}  // namespace ropebench
