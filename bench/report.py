#!/usr/bin/env python3
"""Tabulates and charts one run of the comparison benchmark.

Reads Google Benchmark's JSON outputs of ropebench_comparison (and, if given, GNU time's
report on a run of ropebench and the folder that run wrote its result files to), prints a
table with milliseconds per replay, nanoseconds per insert and the ratios to the gap buffer
and to the best persistent peer, checks the rope's targets, and writes the same numbers as
a PNG chart.

Exits 1 when a benchmark reported an error (a structure produced the wrong document), when
the program failed, or when an input is missing.
"""

import argparse
import hashlib
import json
import pathlib
import re
import sys

TRACES = ["svelte", "rust23", "tesk23", "automerge"]

# Structure key -> label, in the order of the table and the chart.
REPLAY_STRUCTURES = {
    "rope": "rope (handed over)",
    "gnu_rope": "__gnu_cxx::rope",
    "cord": "absl::Cord",
    "std_string": "std::string",
    "gap_buffer": "gap buffer",
}
HISTORY_STRUCTURES = {
    "rope_history": "rope, every version kept",
    "gnu_rope_history": "__gnu_cxx::rope, every version kept",
}
# The persistent peers each row is compared with.
PERSISTENT_PEERS = {"replay": ["gnu_rope", "cord"], "history": ["gnu_rope_history"]}

TARGET_TIMES_GAP_BUFFER = 3.0
TARGET_TIMES_FASTER_THAN_GNU_ROPE = 5.0
TARGET_PEAK_KIB = 32 * 1024
HISTORY_RECORDS = 20_000

REFERENCE_DIGESTS = {
    "svelte": "c674729af545ff20a1bea35cf9b6682cfef018d6707b75a72729cb510594bb36",
    "rust23": "af65254fa163feb94ada1918ab5a6decf320b539083c7f233d93da7880cb4713",
    "tesk23": "e7a69bcf19c73e1fd3ae5ae31d974207eda354e440e36565c8c7cacf54158541",
    "automerge": "c4066065a062c2e17c9b6464ae6f715f0917b0c815c5e59d21e6b35d4c4bf4c1",
}

TO_MS = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}


class Result:
    def __init__(self, structure, trace, entry, runs):
        self.structure = structure
        self.trace = trace
        self.runs = runs
        self.ms = entry["real_time"] * TO_MS[entry.get("time_unit", "ns")]
        self.ns_per_insert = entry.get("ns_per_insert")
        self.inserts = entry.get("inserts")
        self.bytes_per_version = entry.get("bytes_per_version")

    @property
    def kind(self):
        return "history" if self.structure in HISTORY_STRUCTURES else "replay"


def split_name(run_name):
    """'cord/tesk23/iterations:1/repeats:1/manual_time' -> ('cord', 'tesk23')."""
    parts = run_name.split("/")
    return parts[0], parts[1] if len(parts) > 1 else ""


def load_results(paths):
    """Merges the JSON outputs of one or more benchmark processes."""
    context = {}
    errors = []
    iterations = {}
    medians = {}
    for path in paths:
        data = json.loads(pathlib.Path(path).read_text())
        context = context or data.get("context", {})
        for entry in data.get("benchmarks", []):
            run_name = entry.get("run_name", entry["name"])
            if entry.get("error_occurred"):
                errors.append(f"{run_name}: {entry.get('error_message', 'error')}")
                continue
            if entry.get("run_type") == "aggregate":
                if entry.get("aggregate_name") == "median":
                    medians[run_name] = entry
            else:
                iterations.setdefault(run_name, []).append(entry)
    results = {}
    for run_name, runs in iterations.items():
        structure, trace = split_name(run_name)
        entry = medians.get(run_name, runs[0])
        results[(structure, trace)] = Result(structure, trace, entry, len(runs))
    return context, results, errors


def ratio_to_gap_buffer(results, result):
    gap = results.get(("gap_buffer", result.trace))
    if not gap or not gap.ns_per_insert or result.ns_per_insert is None:
        return None
    return result.ns_per_insert / gap.ns_per_insert


def best_persistent_peer(results, result):
    peers = [results.get((peer, result.trace)) for peer in PERSISTENT_PEERS[result.kind]]
    peers = [peer for peer in peers if peer and peer.ns_per_insert]
    return min(peers, key=lambda peer: peer.ns_per_insert) if peers else None


def ratio_to_best_peer(results, result):
    peer = best_persistent_peer(results, result)
    if not peer or result.ns_per_insert is None:
        return None
    return result.ns_per_insert / peer.ns_per_insert


def label(structure):
    return REPLAY_STRUCTURES.get(structure) or HISTORY_STRUCTURES.get(structure) or structure


def chart_label(structure):
    # matplotlib leaves out of legends every label that starts with an underscore.
    text = label(structure)
    return "libstdc++ " + text if text.startswith("_") else text


def bar_text(value):
    return f"{value:,.0f}" if value >= 100 else f"{value:.3g}"


def fmt(value, layout):
    return "—" if value is None else format(value, layout)


def table_rows(results):
    rows = []
    for trace in TRACES:
        for structure in list(REPLAY_STRUCTURES) + list(HISTORY_STRUCTURES):
            result = results.get((structure, trace))
            if result:
                rows.append(result)
    return rows


def print_table(results, out):
    header = ["trace", "structure", "runs", "ms per replay", "ns per insert",
              "× gap buffer", "× best persistent peer", "bytes per version"]
    lines = []
    previous_trace = None
    for result in table_rows(results):
        peer = best_persistent_peer(results, result)
        peer_ratio = ratio_to_best_peer(results, result)
        lines.append([
            result.trace if result.trace != previous_trace else "",
            label(result.structure),
            str(result.runs),
            fmt(result.ms, ",.3f"),
            fmt(result.ns_per_insert, ",.1f"),
            fmt(ratio_to_gap_buffer(results, result), ",.2f"),
            (fmt(peer_ratio, ",.3f") + f" ({label(peer.structure)})") if peer else "—",
            fmt(result.bytes_per_version, ",.0f") if result.kind == "history" else "",
        ])
        previous_trace = result.trace
    widths = [max(len(row[i]) for row in lines + [header]) for i in range(len(header))]
    numeric = {2, 3, 4, 5, 7}

    def render(row):
        cells = [cell.rjust(widths[i]) if i in numeric else cell.ljust(widths[i])
                 for i, cell in enumerate(row)]
        return "  ".join(cells).rstrip()

    print(render(header), file=out)
    print("  ".join("-" * width for width in widths), file=out)
    previous = None
    for row, result in zip(lines, table_rows(results)):
        if previous is not None and result.trace != previous:
            print("", file=out)
        print(render(row), file=out)
        previous = result.trace


def check_targets(results, out):
    """Prints each target of the rope with its measured ratio; returns the missed ones."""
    missed = []
    print("Targets (ratios of ns per insert within this run):", file=out)
    for trace in TRACES:
        rope = results.get(("rope", trace))
        if not rope:
            continue
        gap_ratio = ratio_to_gap_buffer(results, rope)
        if gap_ratio is not None:
            met = gap_ratio <= TARGET_TIMES_GAP_BUFFER
            print(f"  {trace:<10} rope / gap buffer      = {gap_ratio:6.2f}×  "
                  f"(target ≤ {TARGET_TIMES_GAP_BUFFER:g}×)  {'met' if met else 'MISSED'}",
                  file=out)
            if not met:
                missed.append(f"{trace}: rope is {gap_ratio:.2f}× the gap buffer")
        gnu = results.get(("gnu_rope", trace))
        if gnu and rope.ns_per_insert:
            speedup = gnu.ns_per_insert / rope.ns_per_insert
            met = speedup >= TARGET_TIMES_FASTER_THAN_GNU_ROPE
            print(f"  {trace:<10} __gnu_cxx::rope / rope = {speedup:6.2f}×  "
                  f"(target ≥ {TARGET_TIMES_FASTER_THAN_GNU_ROPE:g}×)  {'met' if met else 'MISSED'}",
                  file=out)
            if not met:
                missed.append(f"{trace}: rope is only {speedup:.2f}× faster than __gnu_cxx::rope")
        history = results.get(("rope_history", trace))
        gnu_history = results.get(("gnu_rope_history", trace))
        if history and gnu_history and history.ns_per_insert:
            speedup = gnu_history.ns_per_insert / history.ns_per_insert
            print(f"  {trace:<10} history, __gnu_cxx::rope / rope = {speedup:.2f}× per insert, "
                  f"{fmt(history.bytes_per_version, ',.0f')} vs "
                  f"{fmt(gnu_history.bytes_per_version, ',.0f')} bytes per version",
                  file=out)
    return missed


def peak_resident_kib(time_report):
    match = re.search(r"Maximum resident set size \(kbytes\):\s*(\d+)", time_report)
    return int(match.group(1)) if match else None


def exit_status(time_report):
    match = re.search(r"Exit status:\s*(\d+)", time_report)
    return int(match.group(1)) if match else None


def report_program(time_path, run_dir, reference_data, out):
    """Prints the program run's lines, peak memory and result files; returns problems."""
    problems = []
    time_file = pathlib.Path(time_path)
    if not time_file.exists():
        return [f"no report of the program run at {time_path}"]
    time_report = time_file.read_text()
    print("ropebench, the whole program run:", file=out)
    status = exit_status(time_report)
    if status != 0:
        problems.append(f"ropebench exited with status {status}")
    if run_dir:
        stdout = pathlib.Path(run_dir, "stdout.txt")
        if stdout.exists():
            took = [line for line in stdout.read_text().splitlines() if line]
            for trace, line in zip(TRACES, took):
                print(f"  {trace:<10} {line}", file=out)
    peak = peak_resident_kib(time_report)
    if peak is None:
        problems.append("GNU time reported no peak resident size")
    else:
        met = peak <= TARGET_PEAK_KIB
        print(f"  peak resident memory: {peak:,} kB ({peak / 1024:.1f} MiB; "
              f"target ≤ {TARGET_PEAK_KIB // 1024} MiB)  {'met' if met else 'MISSED'}", file=out)
    if run_dir and status == 0:
        for trace in TRACES:
            path = pathlib.Path(run_dir, f"{trace}_gap.txt")
            if not path.exists():
                problems.append(f"ropebench wrote no {path.name}")
                continue
            digest = hashlib.sha256(path.read_bytes()).hexdigest()
            if reference_data:
                verdict = "reference document" if digest == REFERENCE_DIGESTS[trace] else "WRONG"
                if verdict == "WRONG":
                    problems.append(f"{path.name} is not the reference document")
            else:
                verdict = "not reference data, not compared"
            print(f"  {path.name:<18} {path.stat().st_size:>9,} bytes  {verdict}", file=out)
    return problems


def write_chart(results, context, path):
    """Writes the chart; returns False, having said why, when matplotlib is not there."""
    try:
        import matplotlib

        matplotlib.use("Agg")
        import matplotlib.pyplot as plt
    except ImportError:
        print("report.py: no chart: matplotlib is not installed (Debian: python3-matplotlib)",
              file=sys.stderr)
        return False

    traces = [trace for trace in TRACES if any(key[1] == trace for key in results)]
    replay = [s for s in REPLAY_STRUCTURES if any((s, t) in results for t in traces)]
    history = [s for s in HISTORY_STRUCTURES if any((s, t) in results for t in traces)]
    colours = {
        "rope": "#1f77b4", "gnu_rope": "#d62728", "cord": "#9467bd",
        "std_string": "#8c564b", "gap_buffer": "#2ca02c",
        "rope_history": "#1f77b4", "gnu_rope_history": "#d62728",
    }

    figure, axes = plt.subplots(2, 2, figsize=(16, 11),
                                gridspec_kw={"height_ratios": [1.25, 1]})

    def grouped_bars(axis, structures, value, text, log=True):
        width = 0.8 / max(len(structures), 1)
        for i, structure in enumerate(structures):
            xs, ys = [], []
            for t, trace in enumerate(traces):
                result = results.get((structure, trace))
                if result and value(result):
                    xs.append(t - 0.4 + width * (i + 0.5))
                    ys.append(value(result))
            bars = axis.bar(xs, ys, width * 0.92, label=chart_label(structure),
                            color=colours.get(structure))
            for bar, y in zip(bars, ys):
                axis.annotate(text(y), (bar.get_x() + bar.get_width() / 2, y),
                              xytext=(0, 2), textcoords="offset points", ha="center",
                              va="bottom", fontsize=7, rotation=90 if len(structures) > 3 else 0)
        axis.set_xticks(range(len(traces)))
        axis.set_xticklabels(traces)
        if log:
            axis.set_yscale("log")
        axis.margins(y=0.25)
        axis.grid(axis="y", which="major", alpha=0.3)

    ms_axis, ns_axis = axes[0]
    grouped_bars(ms_axis, replay, lambda r: r.ms, bar_text)
    ms_axis.set_title("ms per replay of the whole trace (log scale)")
    ms_axis.set_ylabel("milliseconds")

    grouped_bars(ns_axis, replay, lambda r: r.ns_per_insert, bar_text)
    # The rope's targets, per trace: below 3× the gap buffer and below 1/5 of __gnu_cxx::rope.
    for t, trace in enumerate(traces):
        gap = results.get(("gap_buffer", trace))
        gnu = results.get(("gnu_rope", trace))
        rope = results.get(("rope", trace))
        if gap and gap.ns_per_insert:
            ns_axis.hlines(gap.ns_per_insert * TARGET_TIMES_GAP_BUFFER, t - 0.45, t + 0.45,
                           colors="#2ca02c", linestyles="dashed", linewidth=1.2,
                           label="target: 3× gap buffer" if t == 0 else None)
        if gnu and gnu.ns_per_insert:
            ns_axis.hlines(gnu.ns_per_insert / TARGET_TIMES_FASTER_THAN_GNU_ROPE, t - 0.45,
                           t + 0.45, colors="#d62728", linestyles="dotted", linewidth=1.2,
                           label="target: __gnu_cxx::rope / 5" if t == 0 else None)
        if rope and gap and gap.ns_per_insert and rope.ns_per_insert:
            ns_axis.annotate(f"rope: {rope.ns_per_insert / gap.ns_per_insert:.1f}× gap buffer",
                             (t, 1.0), xycoords=("data", "axes fraction"), xytext=(0, -4),
                             textcoords="offset points", ha="center", va="top", fontsize=8)
    ns_axis.set_title("ns per insert (log scale)")
    ns_axis.set_ylabel("nanoseconds")
    handles, labels = ns_axis.get_legend_handles_labels()
    figure.legend(handles, labels, loc="upper center", ncol=len(labels), fontsize=9,
                  bbox_to_anchor=(0.5, 0.965), frameon=False)

    history_ns, history_bytes = axes[1]
    grouped_bars(history_ns, history, lambda r: r.ns_per_insert, bar_text, log=False)
    history_ns.set_title(f"undo history (first {HISTORY_RECORDS:,} records, every version kept):"
                         " ns per insert")
    history_ns.set_ylabel("nanoseconds")
    history_ns.legend(fontsize=8, loc="upper left")
    grouped_bars(history_bytes, history, lambda r: r.bytes_per_version, bar_text, log=False)
    history_bytes.set_title("undo history: heap bytes per retained version")
    history_bytes.set_ylabel("bytes")
    history_bytes.legend(fontsize=8, loc="upper left")

    runs = max((r.runs for r in results.values()), default=1)
    subtitle = (f"median of {runs} runs per structure (absl::Cord on long traces: 1 run)"
                if runs > 1 else "one run per structure (short run)")
    figure.suptitle(f"ropebench comparison benchmark — {subtitle}; "
                    f"trace data: {context.get('trace_data', '?')}; "
                    f"{context.get('num_cpus', '?')} CPUs at {context.get('mhz_per_cpu', '?')} MHz",
                    fontsize=11, y=0.995)
    figure.tight_layout(rect=(0, 0, 1, 0.94))
    figure.savefig(path, dpi=110)
    plt.close(figure)
    return True


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("benchmark_json", nargs="+",
                        help="Google Benchmark JSON outputs, one per benchmark process")
    parser.add_argument("--chart", help="PNG file to write the chart to")
    parser.add_argument("--program-time", help="GNU time -v report of a ropebench run")
    parser.add_argument("--program-run-dir", help="folder that ropebench run wrote into")
    args = parser.parse_args()

    context, results, errors = load_results(args.benchmark_json)
    out = sys.stdout
    problems = [] if results or errors else ["the benchmark outputs hold no results"]
    if context.get("cord") == "left out":
        print("absl::Cord left out: libabsl-dev was not found when the benchmark was configured",
              file=out)
    print_table(results, out)
    print("", file=out)
    print("ms per replay: one whole replay of the trace (history rows: building the history of "
          f"the first {HISTORY_RECORDS:,} records);", file=out)
    print("ratios compare ns per insert; the best persistent peer is the faster of "
          "__gnu_cxx::rope and absl::Cord (history rows: __gnu_cxx::rope keeping every version).",
          file=out)
    print("", file=out)
    missed = check_targets(results, out)
    if args.program_time:
        print("", file=out)
        problems += report_program(args.program_time, args.program_run_dir,
                                   context.get("trace_data") == "reference", out)
    if args.chart and write_chart(results, context, args.chart):
        print(f"\nchart: {args.chart}", file=out)
    if missed:
        print("\nTargets missed: " + "; ".join(missed), file=out)
    for error in errors:
        problems.append(f"benchmark {error}")
    if problems:
        print("\nFAILED:", file=sys.stderr)
        for problem in problems:
            print(f"  {problem}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
