"""Reading what fresh runs of ropebench wrote (its own 'took N ms' lines, GNU time's report,
its result files) and setting its figures beside the warm replays of the same rounds."""

import hashlib
import pathlib
import re

from spread import fmt, spread_of
from structures import BUILD_LABELS, TRACES
from targets import TARGET_COLD_TIMES_WARM, TARGET_PEAK_KIB

REFERENCE_DIGESTS = {
    "svelte": "c674729af545ff20a1bea35cf9b6682cfef018d6707b75a72729cb510594bb36",
    "rust23": "af65254fa163feb94ada1918ab5a6decf320b539083c7f233d93da7880cb4713",
    "tesk23": "e7a69bcf19c73e1fd3ae5ae31d974207eda354e440e36565c8c7cacf54158541",
    "automerge": "c4066065a062c2e17c9b6464ae6f715f0917b0c815c5e59d21e6b35d4c4bf4c1",
}


def peak_resident_kib(time_report):
    match = re.search(r"Maximum resident set size \(kbytes\):\s*(\d+)", time_report)
    return int(match.group(1)) if match else None


def exit_status(time_report):
    match = re.search(r"Exit status:\s*(\d+)", time_report)
    return int(match.group(1)) if match else None


def took_milliseconds(stdout_text):
    """The N of every 'took N ms' line, in order."""
    return [int(match.group(1)) for match in re.finditer(r"^took (\d+) ms$", stdout_text,
                                                         re.MULTILINE)]


def program_build_and_round(run_dir):
    """'path_copy-round-3' -> ('path_copy', '3'); 'round-3' -> ('', '3'); else ('', '1')."""
    match = re.fullmatch(r"(?:(.+)-)?round-(\d+)", pathlib.Path(run_dir).name)
    return (match.group(1) or "", match.group(2)) if match else ("", "1")


def check_program_run(run_dir, reference_data):
    """Reads one fresh run of ropebench: its figures, peak memory and problems."""
    problems = []
    time_file = pathlib.Path(run_dir, "time.txt")
    if not time_file.exists():
        return None, None, [f"no report of the program run at {time_file}"]
    time_report = time_file.read_text()
    status = exit_status(time_report)
    if status != 0:
        problems.append(f"ropebench in {run_dir} exited with status {status}")
    stdout = pathlib.Path(run_dir, "stdout.txt")
    took = took_milliseconds(stdout.read_text()) if stdout.exists() else []
    if status == 0 and len(took) != len(TRACES):
        problems.append(f"ropebench in {run_dir} printed {len(took)} 'took N ms' lines")
    peak = peak_resident_kib(time_report)
    if peak is None:
        problems.append(f"GNU time reported no peak resident size in {time_file}")
    if status == 0:
        for trace in TRACES:
            path = pathlib.Path(run_dir, f"{trace}_gap.txt")
            if not path.exists():
                problems.append(f"ropebench wrote no {path.name} in {run_dir}")
            elif reference_data and (hashlib.sha256(path.read_bytes()).hexdigest()
                                     != REFERENCE_DIGESTS[trace]):
                problems.append(f"{path} is not the reference document")
    return dict(zip(TRACES, took)), peak, problems


def report_program(run_dirs, results, reference_data, out):
    """Prints ropebench's own figures beside the warm medians; returns (missed, problems)."""
    problems = []
    missed = []
    by_build = {}
    for run_dir in run_dirs:
        took, peak, found = check_program_run(run_dir, reference_data)
        problems += found
        build, round_name = program_build_and_round(run_dir)
        by_build.setdefault(build, []).append((round_name, took or {}, peak))
    for build, runs in by_build.items():
        name = f" [{BUILD_LABELS.get(build, build)}]" if build else ""
        print(f"ropebench{name}, {len(runs)} fresh runs: its own 'took N ms' (median "
              "[quartiles]) beside the warm median of the same replay; ratio of same-round "
              "figures:", file=out)
        for trace in TRACES:
            took = spread_of(run[1].get(trace) for run in runs)
            if took is None:
                continue
            warm = results.get(("rope" + (f"@{build}" if build else ""), trace))
            ratios = []
            for round_name, figures, _ in runs:
                sample = warm.rounds.get(round_name) if warm else None
                if sample and sample.ms and trace in figures:
                    ratios.append(figures[trace] / sample.ms)
            ratio = spread_of(ratios)
            line = (f"  {trace:<10} took {took.text(',.1f', ' ms'):<22} warm "
                    f"{fmt(warm.ms if warm else None, ',.2f', ' ms'):<26}")
            if ratio:
                met = ratio.median <= TARGET_COLD_TIMES_WARM
                line += (f" ratio {ratio.text('.2f', '×')}  (target ≤ {TARGET_COLD_TIMES_WARM:g}×; "
                         f"whole milliseconds)  {'met' if met else 'MISSED'}")
                if not met:
                    missed.append(f"{trace}: ropebench{name} took {ratio.median:.2f}× the warm "
                                  "median")
            print(line, file=out)
        peaks = [run[2] for run in runs if run[2] is not None]
        if peaks:
            peak = max(peaks)
            met = peak <= TARGET_PEAK_KIB
            print(f"  peak resident memory, largest of the runs: {peak:,} kB "
                  f"({peak / 1024:.1f} MiB; target ≤ {TARGET_PEAK_KIB // 1024} MiB)  "
                  f"{'met' if met else 'MISSED'}", file=out)
            if not met:
                missed.append(f"ropebench{name} peaks at {peak / 1024:.1f} MiB")
        if not problems:
            verdict = ("the reference documents" if reference_data
                       else "present (not reference data, not compared)")
            print(f"  result files of every run: {verdict}", file=out)
    return missed, problems
