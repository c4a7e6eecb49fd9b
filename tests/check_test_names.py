"""Fails when a name `ctest -N` lists is not one `ctest -R NAME` can pick: every name made
of letters, digits and '_', with '.' and '/' between the suite, test and case parts, and no
name twice. A parameterised case whose printed value ends up in its name (bytes, pointers,
spaces) fails here.

Usage: check_test_names.py CTEST BUILD_DIR"""

import re
import subprocess
import sys

LINE = re.compile(r"^\s*Test\s+#\d+: (.*)$")
NAME = re.compile(r"^[A-Za-z0-9_./]+$")


def main(ctest, build_dir):
    listing = subprocess.run([ctest, "-N", "--test-dir", build_dir], check=True,
                             capture_output=True, text=True).stdout
    names = [m.group(1) for m in map(LINE.match, listing.splitlines()) if m]
    if not names:
        print("ctest -N listed no tests:\n" + listing)
        return 1
    bad = [name for name in names if not NAME.match(name)]
    twice = sorted({name for name in names if names.count(name) > 1})
    for name in bad:
        print(f"not a plain name (discover the tests with ropebench_discover_tests): {name}")
    for name in twice:
        print(f"listed more than once: {name}")
    print(f"{len(names)} names, {len(bad)} not plain, {len(twice)} listed more than once")
    return 1 if bad or twice else 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))
