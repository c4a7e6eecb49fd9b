#!/usr/bin/env python3
"""Tabulates and charts one run of the comparison benchmark.

Reads the JSON outputs of the benchmark processes of every round (Google Benchmark's, from
ropebench_comparison, and ropebench_cold's, which have the same form) and, if given, the
folders that fresh runs of ropebench wrote into. Prints a table with milliseconds per
replay, nanoseconds per insert and the ratios to the gap buffer and to the best persistent
peer, the undo history against its two floors, checks the targets, and writes the same
numbers as a PNG chart.

Whole histories (rows named whole_<structure>): every patch of the file, its deletion then
its insertion, from startContent; each process checked the end document against the
endContent digest compiled in with the history. They get a table of their own with ns per
patch, their targets, the rope's leaf depths after each whole history beside those after
the insert-only replay, and a row of the chart.

The floors of the undo history come with the rope's history rows: the leaf-copy floor (leaf
text bytes per version that no earlier version holds, walked over the kept versions) and
the memory floor (the time to memcpy the history's heap bytes per version into memory
that is already mapped, timed in the same process and iterations as the warm history).

Rounds: bench/run runs every structure's process once per round (the round is in each
output's context). A ratio of two structures is taken within each round and the table
gives the median of those same-round ratios with their quartiles over the rounds (25th and
75th percentile, interpolated), so a noisy minute that slows one round moves both sides of
its ratio. Absolute times are medians over rounds with their quartiles, too. A verdict on
a target is taken from the median; the report adds in how many rounds it held.

Exits 1 when a benchmark reported an error (a structure produced the wrong document), when
the program failed, or when an input is missing.
"""

import argparse
import sys

from comparison_chart import write_chart
from failures import exit_status
from program_runs import report_program
from rounds import load_results
from structures import HISTORY_RECORDS
from tables import (print_faults, print_history_floors, print_table, print_whole_depths,
                    print_whole_histories)
from targets import check_targets


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("benchmark_json", nargs="+",
                        help="JSON outputs, one per benchmark process and round")
    parser.add_argument("--chart", help="PNG file to write the chart to")
    parser.add_argument("--program-runs", nargs="*", default=[],
                        help="folders that fresh runs of ropebench wrote into (stdout.txt, "
                             "GNU time -v's time.txt, the result files), named "
                             "[<build>-]round-<round>")
    args = parser.parse_args()

    context, results, errors = load_results(args.benchmark_json)
    out = sys.stdout
    problems = [] if results or errors else ["the benchmark outputs hold no results"]
    if context.get("cord") == "left out":
        print("absl::Cord left out: libabsl-dev was not found when the benchmark was configured",
              file=out)
    print_table(results, out)
    print("", file=out)
    print("ms per replay: one whole replay of the trace, median over the rounds (history rows: "
          f"building the history of the first {HISTORY_RECORDS:,} records);", file=out)
    print("ratios compare ns per insert within each round; shown: the median of the rounds' "
          "ratios [their 25th–75th percentile];", file=out)
    print("the best persistent peer is the faster of __gnu_cxx::rope and absl::Cord (history "
          "rows: __gnu_cxx::rope keeping every version);", file=out)
    print("cold rows: a fresh process replays the four traces once each in the program's order "
          "(or builds one history), timed with a ns clock.", file=out)
    print("", file=out)
    for suffix in [""] + sorted({"@" + key[0].partition("@")[2] for key in results
                                 if key[0].startswith("rope_history@")}):
        if print_history_floors(results, out, suffix):
            print("", file=out)
    if print_whole_histories(results, out):
        print("", file=out)
    if print_whole_depths(results, out):
        print("", file=out)
    missed = check_targets(results, out)
    for suffix in sorted({key[0].partition("@")[2] for key in results} - {""}):
        print("", file=out)
        missed += check_targets(results, out, "@" + suffix)
    print("", file=out)
    print_faults(results, out)
    if args.program_runs:
        print("", file=out)
        program_missed, program_problems = report_program(
            args.program_runs, results, context.get("trace_data") == "reference", out)
        missed += program_missed
        problems += program_problems
    if args.chart and write_chart(results, context, args.chart):
        print(f"\nchart: {args.chart}", file=out)
    if missed:
        print("\nTargets missed: " + "; ".join(missed), file=out)
    for error in errors:
        problems.append(f"benchmark {error}")
    return exit_status(problems)


if __name__ == "__main__":
    sys.exit(main())
