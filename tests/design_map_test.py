#!/usr/bin/env python3
"""Keeps docs/DESIGN.md's map true, and the public edge where the map puts it.

- every .h and .cpp file under src/ has its line in the map, and every src/ path the
  document names exists;
- the programs and benchmarks (src/driver, src/replay, bench/ outside bench/tests)
  include no header of the rope's internal/ folder: they use rope.h and the public
  headers beside it.

Usage: design_map_test.py SOURCE_ROOT
"""
import pathlib
import re
import sys


def main() -> int:
    root = pathlib.Path(sys.argv[1])
    design = (root / "docs" / "DESIGN.md").read_text(encoding="utf-8")
    mapped = set(re.findall(r"`(src/[A-Za-z0-9_./]+\.(?:h|cpp))`", design))
    sources = {
        path.relative_to(root).as_posix()
        for path in (root / "src").rglob("*")
        if path.suffix in (".h", ".cpp")
    }
    problems = [f"{path}: not in docs/DESIGN.md's map" for path in sorted(sources - mapped)]
    problems += [f"{path}: named in docs/DESIGN.md but not there" for path in sorted(mapped - sources)]

    internal = re.compile(r'#include\s+"rope/internal/')
    users = [root / "src" / "driver", root / "src" / "replay", root / "bench"]
    for folder in users:
        for path in sorted(folder.rglob("*")):
            if path.suffix not in (".h", ".cpp") or "tests" in path.relative_to(root).parts:
                continue
            for number, line in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
                if internal.search(line):
                    problems.append(f"{path.relative_to(root)}:{number}: includes an internal "
                                    "header of the rope; use rope.h or node_view.h")
    for problem in problems:
        print(problem, file=sys.stderr)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
