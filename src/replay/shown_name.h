// A trace's name as the tool shows it: the name comes from the command line and may hold
// any byte, but a report line must stay one line and a table row one row.
#pragma once

#include <string>
#include <string_view>

namespace ropebench::replay {

// Control characters (below 0x20, and 0x7F) written as C escapes: \n, \r, \t, \xNN. A
// backslash is doubled whenever anything is escaped, so the shown name reads back
// unambiguously; a name without control characters is shown as it is.
std::string shownName(std::string_view name);

// A JSON string literal of `text`, quotes included. Bytes that are not well-formed UTF-8
// (a file name may hold any) become U+FFFD each, so the result is always valid JSON.
std::string jsonString(std::string_view text);

}  // namespace ropebench::replay
