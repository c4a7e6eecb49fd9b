#!/usr/bin/env python3
"""Runs the scaling benchmark, prints its table and writes its chart.

For each size (automerge's edits applied 1×, 10× and 100×), each scenario (concatenated
copies, uniformly random positions, and automerge's whole history, deletions too, as
concatenated copies) and each structure, runs one fresh process of
ropebench_scaling per round and tabulates ns per insert against the document's size.

A structure is skipped at a size where one replay would take over a minute. That is
estimated from the smaller size before running: its time × 10 (ten times the inserts) ×
the growth of the cost per insert over a tenfold document. The growth is the one measured
between the two smaller sizes when there are two; at the first step it is 1 for
concatenated copies (each copy's edits meet the same neighbourhood as the first's) and,
for random positions, extrapolated from the two halves of the smaller replay (the
document grows from a quarter to three quarters of its final size on average between
them). A replay that runs past a minute anyway is stopped by the benchmark itself and
reported as skipped, too.

Documents: a concatenated replay must yield K copies of automerge's document (the
benchmark checks that against the gap buffer's document), a whole one K copies of its
endContent (against the digest compiled in with the history); random replays of one size
must all yield the same document (same SHA-256), that of the gap buffer where it ran.
Exits 1 when a document is wrong or a process fails.
"""

import argparse
import json
import math
import pathlib
import statistics
import subprocess
import sys

import chart_file
import chart_layout
from columns import column_widths, render_row, rule
from failures import exit_status

SIZES = [1, 10, 100]
SCENARIOS = {
    "concatenated": "concatenated copies (copy k shifted by the document's length)",
    "random": "uniformly random positions (seeded)",
    "whole": "whole histories concatenated (every patch, deletions too; per patch)",
}
STRUCTURES = {
    "rope": "rope, handed over",
    "rope_path_copy": "rope, path copied",
    "gnu_rope": "__gnu_cxx::rope",
    "std_string": "std::string",
    "gap_buffer": "gap buffer",
}
LIMIT_SECONDS = 60.0
# Rounds per size: the small sizes are cheap enough to repeat.
ROUNDS = {1: 3, 10: 1, 100: 1}


class Point:
    """One structure, scenario and size: the processes' outputs, or why it was skipped."""

    def __init__(self, structure, scenario, copies):
        self.structure = structure
        self.scenario = scenario
        self.copies = copies
        self.runs = []
        self.skipped = None  # why, when it did not run to the end

    @property
    def done(self):
        return [run for run in self.runs if not run.get("stopped")]

    def median(self, field):
        values = [run[field] for run in self.done if field in run]
        return statistics.median(values) if values else None

    def spread(self, field):
        values = [run[field] for run in self.done if field in run]
        return (min(values), max(values)) if values else None


def growth_from_halves(run):
    """Growth of ns per insert over a tenfold document, from one replay's two halves.

    Over the second half the document is on average three times as long as over the
    first, so a cost ∝ length^e shows a ratio of 3^e between the halves."""
    first, second = run.get("first_half_ns_per_insert"), run.get("second_half_ns_per_insert")
    if not first or not second or second <= first:
        return 1.0
    exponent = math.log(second / first) / math.log(3)
    return 10 ** exponent


def estimate_seconds(smaller, smallest=None):
    """Seconds one replay of the next size (ten times the inserts) would take."""
    seconds = smaller.median("seconds")
    if seconds is None:
        return None
    if smallest is not None and smallest.median("ns_per_insert"):
        growth = max(1.0, smaller.median("ns_per_insert") / smallest.median("ns_per_insert"))
    elif smaller.scenario == "random":
        growth = statistics.median(growth_from_halves(run) for run in smaller.done)
    else:
        growth = 1.0
    return seconds * 10 * growth, growth


def check_documents(points):
    """Problems with the final documents, one line each; and a note per size."""
    problems = []
    notes = {}
    by_size = {}
    for point in points:
        for run in point.done:
            if run.get("problem"):
                problems.append(f"{point.scenario} {point.copies}× {point.structure}: "
                                f"{run['problem']}")
        if point.scenario == "random" and point.done:
            by_size.setdefault(point.copies, []).append(point)
    for copies, group in by_size.items():
        digests = {}
        for point in group:
            for run in point.done:
                digests.setdefault(run.get("sha256"), set()).add(point.structure)
        gap = [p for p in group if p.structure == "gap_buffer"]
        reference = gap[0].done[0]["sha256"] if gap else None
        if len(digests) > 1:
            problems.append(f"random {copies}×: the structures disagree: " + "; ".join(
                f"{', '.join(sorted(names))} give {digest[:12]}…"
                for digest, names in digests.items()))
        elif reference:
            notes[copies] = "every structure's document equals the gap buffer's"
        else:
            names = sorted(next(iter(digests.values())))
            notes[copies] = (f"gap buffer skipped: {', '.join(names)} agree with each other"
                             if len(names) > 1 else f"only {names[0]} ran: not compared")
    return problems, notes


def run_point(binary, point, deadline):
    command = [binary, "--structure", point.structure, "--scenario", point.scenario,
               "--copies", str(point.copies), "--deadline-seconds", str(deadline)]
    done = subprocess.run(command, capture_output=True, text=True)
    if done.returncode not in (0, 1) or not done.stdout.strip():
        raise RuntimeError(f"{' '.join(command)} failed ({done.returncode}): {done.stderr}")
    return json.loads(done.stdout)


def measure(binary, sizes, rounds, say, limit=LIMIT_SECONDS):
    points = []
    for copies in sizes:
        for scenario in SCENARIOS:
            for structure in STRUCTURES:
                point = Point(structure, scenario, copies)
                earlier = [p for p in points if (p.structure, p.scenario) == (structure, scenario)]
                if earlier and earlier[-1].skipped:
                    point.skipped = f"skipped: skipped at {earlier[-1].copies}×"
                elif earlier:
                    estimate = estimate_seconds(earlier[-1], earlier[-2] if len(earlier) > 1
                                                else None)
                    if estimate and estimate[0] > limit:
                        point.skipped = (f"skipped: one replay estimated at {estimate[0]:,.0f} s "
                                         f"(from {earlier[-1].copies}×, cost growth "
                                         f"{estimate[1]:.2f}× per tenfold size)")
                points.append(point)
        for round_index in range(rounds.get(copies, 1)):
            for point in points[-len(SCENARIOS) * len(STRUCTURES):]:
                if point.skipped:
                    continue
                say(f"{copies}× {point.scenario} {point.structure} (round {round_index + 1})")
                run = run_point(binary, point, limit)
                point.runs.append(run)
                if run.get("stopped"):
                    point.skipped = (f"skipped: stopped after {run['seconds']:.0f} s at "
                                     f"{run['inserts'] / run['planned_inserts']:.0%} of the "
                                     "inserts")
    return points


def table(points, notes):
    header = ["scenario", "size", "document bytes", "structure", "runs",
              "ns per insert or patch [min–max]", "× at 1×", "× gap buffer",
              "deepest / mean leaf depth"]
    lines = []  # (cells, note after the cells)
    for scenario in SCENARIOS:
        for copies in sorted({p.copies for p in points}):
            group = [p for p in points if (p.scenario, p.copies) == (scenario, copies)]
            bytes_ = next((run["document_bytes"] for p in group for run in p.done), None)
            gap = next((p for p in group if p.structure == "gap_buffer"), None)
            at_gap = gap.median("ns_per_insert") if gap else None
            for index, point in enumerate(group):
                lead = [scenario if index == 0 else "", f"{copies}×" if index == 0 else "",
                        f"{bytes_:,}" if index == 0 and bytes_ else "",
                        STRUCTURES[point.structure], str(len(point.done))]
                ns = point.median("ns_per_insert")
                if ns is None:
                    lines.append((lead + ["—", "", "", ""], point.skipped or ""))
                    continue
                low, high = point.spread("ns_per_insert")
                base = next((p for p in points if (p.structure, p.scenario, p.copies)
                             == (point.structure, scenario, 1)), None)
                at_one = base.median("ns_per_insert") if base else None
                depth = ""
                if point.median("deepest_leaf") is not None:
                    depth = (f"{point.median('deepest_leaf'):.0f} / "
                             f"{point.median('mean_leaf_depth'):.1f}")
                lines.append((lead + [
                    f"{ns:,.0f}" + (f" [{low:,.0f}–{high:,.0f}]" if len(point.done) > 1 else ""),
                    f"{ns / at_one:.2f}" if at_one else "—",
                    f"{ns / at_gap:.2f}" if at_gap else "—", depth], ""))
            if scenario == "random" and copies in notes:
                lines.append(([""] * 3 + ["documents: " + notes[copies]] + [""] * 5, ""))
            lines.append(([""] * len(header), ""))
    rows = [cells for cells, _ in lines if not cells[3].startswith("documents: ")]
    widths = column_widths(header, rows)
    numeric = {2, 4, 5, 6, 7}

    def render(cells, note=""):
        return (render_row(cells, widths, numeric) + ("  " + note if note else "")).rstrip()

    out = [render(header), rule(widths)]
    for cells, note in lines:
        if cells[3].startswith("documents: "):
            out.append(" " * (sum(widths[:3]) + 6) + cells[3])
        else:
            out.append(render(cells, note))
    return "\n".join(out).rstrip() + "\n"


def write_chart(points, path, limit=LIMIT_SECONDS):
    """Writes the chart; returns False, having said why, when matplotlib is not there. Says
    on standard error what the chart hides, if anything."""
    return chart_file.write(path, lambda plt: draw_chart(points, limit, plt),
                            "scaling_report.py")


def size_axis_text(copies):
    """What the size axis shows, for the sizes drawn."""
    if copies == [1]:
        return ("final document size in bytes: automerge's edits applied once "
                "(one point per structure)")
    return ("final document size in bytes: automerge's edits applied "
            + ", ".join(f"{size}×" for size in copies))


def draw_chart(points, limit, plt):
    """The scaling chart, laid out: one plot per scenario, the legend to their right."""
    from matplotlib.ticker import NullLocator

    colours = {"rope": "#1f77b4", "rope_path_copy": "#17becf", "gnu_rope": "#d62728",
               "std_string": "#8c564b", "gap_buffer": "#2ca02c"}
    figure, axes = plt.subplots(1, len(SCENARIOS), figsize=(8 * len(SCENARIOS), 6.5), dpi=110,
                                sharey=True)
    labels = []
    # On a white ground, so that the lines running out of the points stay behind them.
    ground = {"boxstyle": "square,pad=0.1", "facecolor": "white", "edgecolor": "none",
              "alpha": 0.85}
    for axis, (scenario, title) in zip(axes, SCENARIOS.items()):
        sizes = {}  # document bytes -> copies, for the ticks
        for structure, label in STRUCTURES.items():
            series = [p for p in points if (p.structure, p.scenario) == (structure, scenario)
                      and p.done]
            if not series:
                continue
            xs = [p.done[0]["document_bytes"] for p in series]
            ys = [p.median("ns_per_insert") for p in series]
            sizes.update({x: p.copies for x, p in zip(xs, series)})
            spreads = [p.spread("ns_per_insert") for p in series]
            errors = [[y - s[0] for y, s in zip(ys, spreads)],
                      [s[1] - y for y, s in zip(ys, spreads)]]
            axis.errorbar(xs, ys, yerr=errors, marker="o", capsize=3,
                          label=chart_layout.legend_text(label),
                          color=colours[structure])
            for x, y in zip(xs, ys):
                labels.append(axis.annotate(f"{y:,.0f}", (x, y), xytext=(6, 0),
                                            textcoords="offset points", va="center",
                                            fontsize=7, color=colours[structure],
                                            bbox=ground))
            skipped = [p for p in points if (p.structure, p.scenario) == (structure, scenario)
                       and p.skipped]
            if skipped:
                labels.append(axis.annotate(
                    f"{label}: skipped from {skipped[0].copies}×", (xs[-1], ys[-1]),
                    xytext=(6, -11), textcoords="offset points", va="center", fontsize=7,
                    color=colours[structure], bbox=ground))
        axis.set_xscale("log")
        axis.set_yscale("log")
        if sizes:
            # Ticks at the sizes drawn, and room on the right for the labels of the last.
            axis.set_xticks(sorted(sizes), [f"{bytes_:,}\n({sizes[bytes_]}×)"
                                            for bytes_ in sorted(sizes)])
            axis.xaxis.set_minor_locator(NullLocator())
            axis.set_xlim(min(sizes) / 2.5, max(sizes) * 4)
            axis.set_xlabel(size_axis_text(sorted(set(sizes.values()))))
        axis.set_title(title)
        axis.grid(which="both", alpha=0.3)
    axes[0].set_ylabel("ns per insert (median; whiskers: min–max over the rounds)")
    axes[-1].legend(fontsize=8, loc="upper left", bbox_to_anchor=(1.02, 1), borderaxespad=0)
    figure.suptitle("ropebench scaling: cost per insert against document size "
                    f"(one fresh process per point and round; skipped where one replay "
                    f"would take over {limit:.0f} s)", fontsize=11)
    figure.tight_layout()
    chart_layout.spread_apart(labels, chart_layout.renderer_of(figure))
    return figure


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("binary", help="the ropebench_scaling executable")
    parser.add_argument("--sizes", default=",".join(map(str, SIZES)),
                        help="copies of automerge's edits, comma-separated (default 1,10,100)")
    parser.add_argument("--quick", action="store_true",
                        help="1× only, one round: shows that everything builds and every "
                             "structure's documents are right (CI)")
    parser.add_argument("--limit-seconds", type=float, default=LIMIT_SECONDS,
                        help="skip where one replay would take longer (default 60)")
    parser.add_argument("--results", default="bench-results",
                        help="folder for scaling.json, scaling.txt and scaling.png")
    args = parser.parse_args()
    sizes = [1] if args.quick else [int(size) for size in args.sizes.split(",")]
    rounds = {1: 1} if args.quick else ROUNDS
    results = pathlib.Path(args.results)
    results.mkdir(parents=True, exist_ok=True)

    def say(text):
        print(f"bench/scaling: {text}", file=sys.stderr, flush=True)

    points = measure(args.binary, sizes, rounds, say, args.limit_seconds)
    results.joinpath("scaling.json").write_text(json.dumps(
        [{"structure": p.structure, "scenario": p.scenario, "copies": p.copies,
          "skipped": p.skipped, "runs": p.runs} for p in points], indent=1))
    problems, notes = check_documents(points)
    text = table(points, notes)
    text += ("\nns per insert: one timed pass per fresh process, median over the rounds "
             f"({', '.join(f'{size}×: {rounds.get(size, 1)}' for size in sizes)}); "
             "× at 1×: against the same structure at 1×; whole: per patch (deletion and "
             "insertion), the document K copies of automerge's endContent;\n"
             "leaf depth: nodes above the rope's deepest leaf / mean over its leaves; "
             "concatenated documents are checked to be K copies of automerge's.\n")
    results.joinpath("scaling.txt").write_text(text)
    print(text, end="")
    chart = results / "scaling.png"
    if write_chart(points, chart, args.limit_seconds):
        print(f"\nchart: {chart}")
    return exit_status(problems)


if __name__ == "__main__":
    sys.exit(main())
