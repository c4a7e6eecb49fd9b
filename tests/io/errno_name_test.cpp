// The short names of error numbers shown in the brackets of a SysErr report.
#include <cerrno>
#include <set>
#include <string_view>

#include <gtest/gtest.h>

#include "io/report.h"

namespace ropebench {
namespace {

// Compares each listed constant with its expected short name. The name is the constant in lower
// case without its E, except for E2BIG, which is "toobig", and for EWOULDBLOCK and EOPNOTSUPP,
// which show the name of the constant they share a number with.
TEST(ErrnoName, NamesEveryListedErrorNumberOfThePlatform) {
  struct Case {
    int code;
    std::string_view name;
  };
  // The two names that share a number with an earlier one on Linux show the earlier.
  const Case cases[] = {
      {EACCES, "acces"},
      {EADDRINUSE, "addrinuse"},
      {EADDRNOTAVAIL, "addrnotavail"},
      {EAFNOSUPPORT, "afnosupport"},
      {EAGAIN, "again"},
      {EALREADY, "already"},
      {EBADF, "badf"},
      {EBADMSG, "badmsg"},
      {EBUSY, "busy"},
      {ECANCELED, "canceled"},
      {ECHILD, "child"},
      {ECONNABORTED, "connaborted"},
      {ECONNREFUSED, "connrefused"},
      {ECONNRESET, "connreset"},
      {EDEADLK, "deadlk"},
      {EDESTADDRREQ, "destaddrreq"},
      {EDOM, "dom"},
      {EDQUOT, "dquot"},
      {EEXIST, "exist"},
      {EFAULT, "fault"},
      {EFBIG, "fbig"},
      {EHOSTUNREACH, "hostunreach"},
      {EIDRM, "idrm"},
      {EILSEQ, "ilseq"},
      {EINPROGRESS, "inprogress"},
      {EINTR, "intr"},
      {EINVAL, "inval"},
      {EIO, "io"},
      {EISCONN, "isconn"},
      {EISDIR, "isdir"},
      {ELOOP, "loop"},
      {EMFILE, "mfile"},
      {EMLINK, "mlink"},
      {EMSGSIZE, "msgsize"},
      {EMULTIHOP, "multihop"},
      {ENAMETOOLONG, "nametoolong"},
      {ENETDOWN, "netdown"},
      {ENETRESET, "netreset"},
      {ENETUNREACH, "netunreach"},
      {ENFILE, "nfile"},
      {ENOBUFS, "nobufs"},
      {ENODATA, "nodata"},
      {ENODEV, "nodev"},
      {ENOENT, "noent"},
      {ENOEXEC, "noexec"},
      {ENOLCK, "nolck"},
      {ENOLINK, "nolink"},
      {ENOMEM, "nomem"},
      {ENOMSG, "nomsg"},
      {ENOPROTOOPT, "noprotoopt"},
      {ENOSPC, "nospc"},
      {ENOSR, "nosr"},
      {ENOSTR, "nostr"},
      {ENOSYS, "nosys"},
      {ENOTCONN, "notconn"},
      {ENOTDIR, "notdir"},
      {ENOTEMPTY, "notempty"},
      {ENOTSOCK, "notsock"},
      {ENOTSUP, "notsup"},
      {ENOTTY, "notty"},
      {ENXIO, "nxio"},
      {EOPNOTSUPP, "notsup"},
      {EOVERFLOW, "overflow"},
      {EPERM, "perm"},
      {EPIPE, "pipe"},
      {EPROTO, "proto"},
      {EPROTONOSUPPORT, "protonosupport"},
      {EPROTOTYPE, "prototype"},
      {ERANGE, "range"},
      {EROFS, "rofs"},
      {ESPIPE, "spipe"},
      {ESRCH, "srch"},
      {ESTALE, "stale"},
      {ETIME, "time"},
      {ETIMEDOUT, "timedout"},
      {E2BIG, "toobig"},
      {ETXTBSY, "txtbsy"},
      {EWOULDBLOCK, "again"},
      {EXDEV, "xdev"},
  };
  // Ties the table to its row count, so adding or dropping a row stops the build until this number
  // and the count of distinct codes below are looked at again.
  static_assert(std::size(cases) == 79);
  std::set<int> codes;
  for (const Case& c : cases) {
    EXPECT_EQ(errnoName(c.code), c.name) << "error number " << c.code;
    codes.insert(c.code);
  }
  // 79 rows less the two repeated numbers, EWOULDBLOCK and EOPNOTSUPP, leave 77 distinct codes.
  EXPECT_EQ(codes.size(), 77u) << "Linux has exactly two shared numbers among these";
}

TEST(ErrnoName, TheEarlierNameWinsWhereTwoShareANumber) {
  // The expectations below only make sense while each pair shares one number; a platform that
  // separates them fails here at compile time.
  static_assert(EAGAIN == EWOULDBLOCK && ENOTSUP == EOPNOTSUPP);
  EXPECT_EQ(errnoName(EAGAIN), "again");
  EXPECT_EQ(errnoName(EWOULDBLOCK), "again");
  EXPECT_EQ(errnoName(ENOTSUP), "notsup");
  EXPECT_EQ(errnoName(EOPNOTSUPP), "notsup");
  // Not one of the pairs, but the same story: Linux's alias of EDEADLK.
  EXPECT_EQ(errnoName(EDEADLOCK), "deadlk");
}

// ENOTBLK and ECHRNG are real Linux error numbers without a short name here, so the fallback
// depends on the list of names and not on whether the platform knows the number. 0, -1 and 9999
// cover no error, a negative code and one far out of range.
TEST(ErrnoName, AnyOtherCodeIsUnknown) {
  for (int code : {0, -1, ENOTBLK, ECHRNG, 9999}) {
    EXPECT_EQ(errnoName(code), "<UNKNOWN>") << "error number " << code;
  }
}

}  // namespace
}  // namespace ropebench
