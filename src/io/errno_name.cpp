/*
 * Turns a system error number into the short lower-case name that failureMessage prints in
 * brackets after the platform's text. The numbers come from the platform's own errno constants,
 * and a constant table pairs them with names. A lookup scans that table from the top, and a number
 * without a row gives a placeholder, so the lookup itself never raises.
 */
#include <array>
#include <cerrno>

#include "io/report.h"

namespace ropebench {
namespace {

// The name views a string literal, so what errnoName returns stays valid for the whole run and
// needs no owner.
struct ErrnoEntry {
  std::string_view name;
  int code;
};

// Searched in this (alphabetical) order, so where the platform gives two constants the
// same number the earlier name wins: "again" over "wouldblock", "notsup" over "opnotsupp".
constexpr std::array<ErrnoEntry, 79> kErrnoNames{{
    {"acces", EACCES},
    {"addrinuse", EADDRINUSE},
    {"addrnotavail", EADDRNOTAVAIL},
    {"afnosupport", EAFNOSUPPORT},
    {"again", EAGAIN},
    {"already", EALREADY},
    {"badf", EBADF},
    {"badmsg", EBADMSG},
    {"busy", EBUSY},
    {"canceled", ECANCELED},
    {"child", ECHILD},
    {"connaborted", ECONNABORTED},
    {"connrefused", ECONNREFUSED},
    {"connreset", ECONNRESET},
    {"deadlk", EDEADLK},
    {"destaddrreq", EDESTADDRREQ},
    {"dom", EDOM},
    {"dquot", EDQUOT},
    {"exist", EEXIST},
    {"fault", EFAULT},
    {"fbig", EFBIG},
    {"hostunreach", EHOSTUNREACH},
    {"idrm", EIDRM},
    {"ilseq", EILSEQ},
    {"inprogress", EINPROGRESS},
    {"intr", EINTR},
    {"inval", EINVAL},
    {"io", EIO},
    {"isconn", EISCONN},
    {"isdir", EISDIR},
    {"loop", ELOOP},
    {"mfile", EMFILE},
    {"mlink", EMLINK},
    {"msgsize", EMSGSIZE},
    {"multihop", EMULTIHOP},
    {"nametoolong", ENAMETOOLONG},
    {"netdown", ENETDOWN},
    {"netreset", ENETRESET},
    {"netunreach", ENETUNREACH},
    {"nfile", ENFILE},
    {"nobufs", ENOBUFS},
    {"nodata", ENODATA},
    {"nodev", ENODEV},
    {"noent", ENOENT},
    {"noexec", ENOEXEC},
    {"nolck", ENOLCK},
    {"nolink", ENOLINK},
    {"nomem", ENOMEM},
    {"nomsg", ENOMSG},
    {"noprotoopt", ENOPROTOOPT},
    {"nospc", ENOSPC},
    {"nosr", ENOSR},
    {"nostr", ENOSTR},
    {"nosys", ENOSYS},
    {"notconn", ENOTCONN},
    {"notdir", ENOTDIR},
    {"notempty", ENOTEMPTY},
    {"notsock", ENOTSOCK},
    {"notsup", ENOTSUP},
    {"notty", ENOTTY},
    {"nxio", ENXIO},
    {"opnotsupp", EOPNOTSUPP},
    {"overflow", EOVERFLOW},
    {"perm", EPERM},
    {"pipe", EPIPE},
    {"proto", EPROTO},
    {"protonosupport", EPROTONOSUPPORT},
    {"prototype", EPROTOTYPE},
    {"range", ERANGE},
    {"rofs", EROFS},
    {"spipe", ESPIPE},
    {"srch", ESRCH},
    {"stale", ESTALE},
    {"time", ETIME},
    {"timedout", ETIMEDOUT},
    {"toobig", E2BIG},
    {"txtbsy", ETXTBSY},
    {"wouldblock", EWOULDBLOCK},
    {"xdev", EXDEV},
}};

}  // namespace

// For ENOENT the scan stops at the "noent" row, and the message of a failed open then ends in
// "[noent]".
std::string_view errnoName(int code) {
  for (const ErrnoEntry& entry : kErrnoNames) {
    // Stopping at the first match is what lets row order settle shared numbers: where EWOULDBLOCK
    // equals EAGAIN, "wouldblock" is never returned.
    if (entry.code == code) return entry.name;
  }
  // Zero ends up here too, since errno constants are positive.
  return "<UNKNOWN>";
}

}  // namespace ropebench
