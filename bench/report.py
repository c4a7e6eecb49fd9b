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
import hashlib
import json
import pathlib
import re
import statistics
import sys

TRACES = ["svelte", "rust23", "tesk23", "automerge"]

# Structure key -> label, in the order of the table and the chart.
REPLAY_STRUCTURES = {
    "rope": "rope, handed over",
    "rope_path_copy": "rope, path copied",
    "rope_cold": "rope, handed over, cold (fresh process)",
    "gnu_rope": "__gnu_cxx::rope",
    "cord": "absl::Cord",
    "std_string": "std::string",
    "gap_buffer": "gap buffer",
}
HISTORY_STRUCTURES = {
    "rope_history": "rope, every version kept",
    "rope_history_cold": "rope, every version kept, cold (fresh process)",
    "gnu_rope_history": "__gnu_cxx::rope, every version kept",
}
# Whole histories: every patch, deletion and insertion. The kept-versions rows cover the
# first HISTORY_RECORDS patches, as the undo histories do.
WHOLE_STRUCTURES = {
    "whole_rope": "rope, handed over",
    "whole_rope_path_copy": "rope, path copied",
    "whole_gnu_rope": "__gnu_cxx::rope",
    "whole_cord": "absl::Cord",
    "whole_std_string": "std::string",
    "whole_gap_buffer": "gap buffer",
    "whole_rope_history": "rope, every version kept",
    "whole_gnu_rope_history": "__gnu_cxx::rope, every version kept",
}
# The persistent peers each row is compared with.
PERSISTENT_PEERS = {"replay": ["gnu_rope", "cord"], "history": ["gnu_rope_history"],
                    "whole": ["whole_gnu_rope", "whole_cord"],
                    "whole_history": ["whole_gnu_rope_history"]}
# Rows of a second build of the project ("rope@path_copy"), by the build's name.
BUILD_LABELS = {"path_copy": "path-copy build"}

TARGET_HANDED_OVER_TIMES_GAP_BUFFER = 2.0
STRETCH_HANDED_OVER_TIMES_GAP_BUFFER = 1.5
TARGET_HANDED_OVER_TIMES_FASTER_THAN_GNU_ROPE = 12.0
TARGET_PATH_COPY_TIMES_FASTER_THAN_GNU_ROPE = 8.0
TARGET_PATH_COPY_TIMES_GAP_BUFFER = 6.0
# Bytes per version against the leaf-copy floor is printed with no target: with contiguous
# leaves and these shapes, the floor is what any implementation writes.
TARGET_HISTORY_TIMES_MEMORY_FLOOR = 2.0
TARGET_HISTORY_COLD_TIMES_WARM = 1.3
TARGET_COLD_TIMES_WARM = 1.5
TARGET_PEAK_KIB = 32 * 1024
TARGET_WHOLE_HANDED_OVER_TIMES_GAP_BUFFER = 1.5
TARGET_WHOLE_HANDED_OVER_TIMES_FASTER_THAN_GNU_ROPE = 20.0
TARGET_WHOLE_PATH_COPY_TIMES_FASTER_THAN_GNU_ROPE = 5.0
HISTORY_RECORDS = 20_000

REFERENCE_DIGESTS = {
    "svelte": "c674729af545ff20a1bea35cf9b6682cfef018d6707b75a72729cb510594bb36",
    "rust23": "af65254fa163feb94ada1918ab5a6decf320b539083c7f233d93da7880cb4713",
    "tesk23": "e7a69bcf19c73e1fd3ae5ae31d974207eda354e440e36565c8c7cacf54158541",
    "automerge": "c4066065a062c2e17c9b6464ae6f715f0917b0c815c5e59d21e6b35d4c4bf4c1",
}

TO_MS = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}


class Spread:
    """The median of some values with their quartiles (low, high)."""

    def __init__(self, values):
        self.values = list(values)
        self.median = statistics.median(self.values)
        if len(self.values) > 1:
            self.low, _, self.high = statistics.quantiles(self.values, n=4, method="inclusive")
        else:
            self.low = self.high = self.values[0]

    @property
    def count(self):
        return len(self.values)

    def text(self, layout, unit=""):
        if self.count == 1:
            return format(self.median, layout) + unit
        return (f"{format(self.median, layout)}{unit} "
                f"[{format(self.low, layout)}–{format(self.high, layout)}]")

    def share(self, predicate):
        """'k/n': in how many of the values the predicate holds."""
        return f"{sum(1 for value in self.values if predicate(value))}/{self.count}"


def spread_of(values):
    values = [value for value in values if value is not None]
    return Spread(values) if values else None


class Sample:
    """One structure, one trace, one round: what one process measured."""

    def __init__(self, entry):
        self.ms = entry["real_time"] * TO_MS[entry.get("time_unit", "ns")]
        self.ns_per_insert = entry.get("ns_per_insert")
        self.inserts = entry.get("inserts")
        self.bytes_per_version = entry.get("bytes_per_version")
        self.faults_per_insert = entry.get("minor_faults_per_insert")
        self.leaf_copy_bytes_per_version = entry.get("leaf_copy_bytes_per_version")
        self.memory_floor_ns_per_version = entry.get("memory_floor_ns_per_version")
        self.ns_per_patch = entry.get("ns_per_patch")
        self.faults_per_patch = entry.get("minor_faults_per_patch")
        for field in DEPTH_FIELDS:
            setattr(self, field, entry.get(field))


# The rope's leaf depths that the whole-history rows report.
DEPTH_FIELDS = ["deepest_leaf", "mean_leaf_depth", "insert_only_deepest_leaf",
                "insert_only_mean_leaf_depth"]


class Result:
    """One structure on one trace over every round that measured it."""

    def __init__(self, structure, trace):
        self.structure = structure
        self.trace = trace
        self.rounds = {}  # round -> Sample

    @property
    def base(self):
        return self.structure.split("@")[0]

    @property
    def kind(self):
        if self.base in WHOLE_STRUCTURES:
            return "whole_history" if self.base.endswith("_history") else "whole"
        return "history" if self.base in HISTORY_STRUCTURES else "replay"

    @property
    def runs(self):
        return len(self.rounds)

    def spread(self, field):
        return spread_of(getattr(sample, field) for sample in self.rounds.values())

    @property
    def ms(self):
        return self.spread("ms")

    @property
    def ns_per_insert(self):
        return self.spread("ns_per_insert")

    @property
    def bytes_per_version(self):
        return self.spread("bytes_per_version")

    @property
    def faults_per_insert(self):
        return self.spread("faults_per_insert")

    @property
    def leaf_copy_bytes_per_version(self):
        return self.spread("leaf_copy_bytes_per_version")

    @property
    def memory_floor_ns_per_version(self):
        return self.spread("memory_floor_ns_per_version")


def split_name(run_name):
    """'cord/tesk23/iterations:1/repeats:1/manual_time' -> ('cord', 'tesk23')."""
    parts = run_name.split("/")
    return parts[0], parts[1] if len(parts) > 1 else ""


def structure_key(structure, context):
    build = context.get("build", "")
    return f"{structure}@{build}" if build else structure


def load_results(paths):
    """Merges the JSON outputs of the benchmark processes of every round.

    Within one output, a median aggregate (several repetitions) is the round's sample,
    otherwise the median of its iteration entries is."""
    context = {}
    errors = []
    results = {}
    for path in paths:
        data = json.loads(pathlib.Path(path).read_text())
        file_context = data.get("context", {})
        context = context or file_context
        round_name = str(file_context.get("round", "1"))
        iterations = {}
        medians = {}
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
        for run_name, runs in iterations.items():
            structure, trace = split_name(run_name)
            key = (structure_key(structure, file_context), trace)
            result = results.setdefault(key, Result(key[0], trace))
            if run_name in medians:
                result.rounds[round_name] = Sample(medians[run_name])
            else:
                runs = sorted(runs, key=lambda entry: entry.get("ns_per_insert")
                              or entry.get("ns_per_patch") or 0)
                result.rounds[round_name] = Sample(runs[(len(runs) - 1) // 2])
    return context, results, errors


def same_round_ratio(numerator, denominator, field="ns_per_insert", denominator_field=None):
    """The Spread of numerator / denominator over the rounds that measured both.

    denominator_field (default: field) lets a row be set against another figure of the
    same samples, as the history against its floors."""
    if not numerator or not denominator:
        return None
    ratios = []
    for round_name, sample in numerator.rounds.items():
        other = denominator.rounds.get(round_name)
        if other is None:
            continue
        top, bottom = getattr(sample, field), getattr(other, denominator_field or field)
        if top is not None and bottom:
            ratios.append(top / bottom)
    return spread_of(ratios)


def ratio_to_gap_buffer(results, result):
    return same_round_ratio(result, results.get(("gap_buffer", result.trace)))


def best_persistent_peer(results, result):
    peers = [results.get((peer, result.trace)) for peer in PERSISTENT_PEERS[result.kind]]
    peers = [peer for peer in peers if peer and peer.ns_per_insert]
    return min(peers, key=lambda peer: peer.ns_per_insert.median) if peers else None


def ratio_to_best_peer(results, result):
    return same_round_ratio(result, best_persistent_peer(results, result))


def whole_peer_ratio(results, result):
    """A whole-history row against the faster persistent peer of its kind, per patch."""
    peers = [results.get((peer, result.trace)) for peer in PERSISTENT_PEERS[result.kind]]
    peers = [peer for peer in peers if peer and peer.spread("ns_per_patch")]
    if not peers:
        return None, None
    peer = min(peers, key=lambda peer: peer.spread("ns_per_patch").median)
    return peer, same_round_ratio(result, peer, "ns_per_patch")


def label(structure):
    base, _, build = structure.partition("@")
    text = (REPLAY_STRUCTURES.get(base) or HISTORY_STRUCTURES.get(base)
            or WHOLE_STRUCTURES.get(base) or base)
    return f"{text} [{BUILD_LABELS.get(build, build + ' build')}]" if build else text


def chart_label(structure):
    # matplotlib leaves out of legends every label that starts with an underscore.
    text = label(structure)
    return "libstdc++ " + text if text.startswith("_") else text


def bar_text(value):
    return f"{value:,.0f}" if value >= 100 else f"{value:.3g}"


def fmt(spread, layout, unit=""):
    return "—" if spread is None else spread.text(layout, unit)


def ordered_structures(results):
    """Every structure key in table order: known ones first, each build after its base."""
    known = list(REPLAY_STRUCTURES) + list(HISTORY_STRUCTURES) + list(WHOLE_STRUCTURES)
    keys = {key[0] for key in results}

    def order(key):
        base, _, build = key.partition("@")
        return (known.index(base) if base in known else len(known), build, key)

    return sorted(keys, key=order)


def table_rows(results, whole=False):
    """The rows of the insert-only table, or with whole=True those of the whole histories."""
    rows = []
    for trace in TRACES:
        for structure in ordered_structures(results):
            result = results.get((structure, trace))
            if result and result.kind.startswith("whole") == whole:
                rows.append(result)
    return rows


def print_table(results, out):
    header = ["trace", "structure", "rounds", "ms per replay", "ns per insert [quartiles]",
              "× gap buffer [quartiles]", "× best persistent peer [quartiles]",
              "bytes per version", "minor faults per insert"]
    lines = []
    previous_trace = None
    for result in table_rows(results):
        peer = best_persistent_peer(results, result)
        peer_ratio = ratio_to_best_peer(results, result)
        lines.append([
            result.trace if result.trace != previous_trace else "",
            label(result.structure),
            str(result.runs),
            format(result.ms.median, ",.3f"),
            fmt(result.ns_per_insert, ",.1f"),
            fmt(ratio_to_gap_buffer(results, result), ",.2f"),
            (fmt(peer_ratio, ",.3f") + f" ({label(peer.structure)})")
            if peer and peer_ratio else "—",
            fmt(result.bytes_per_version, ",.0f") if result.kind == "history" else "",
            fmt(result.faults_per_insert, ",.4f"),
        ])
        previous_trace = result.trace
    widths = [max(len(row[i]) for row in lines + [header]) for i in range(len(header))]
    numeric = {2, 3, 4, 5, 7, 8}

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


class Target:
    """One target on one trace: a same-round ratio (or a value) against a bound."""

    def __init__(self, trace, what, spread, bound, at_least, unit="×", strict=False):
        self.trace = trace
        self.what = what
        self.spread = spread
        self.bound = bound
        self.at_least = at_least
        self.unit = unit
        self.strict = strict

    def holds(self, value):
        if self.strict:
            return value > self.bound if self.at_least else value < self.bound
        return value >= self.bound if self.at_least else value <= self.bound

    @property
    def met(self):
        return self.holds(self.spread.median)

    def line(self):
        layout = ",.0f" if self.unit == " B" else ".2f"
        sign = (">" if self.strict else "≥") if self.at_least else ("<" if self.strict else "≤")
        rounds = (f"; met in {self.spread.share(self.holds)} rounds"
                  if self.spread.count > 1 else "")
        # A bound inside the quartiles is one that noise alone could move either way.
        close = ("; the quartiles straddle it"
                 if self.spread.count > 1 and self.spread.low <= self.bound <= self.spread.high
                 else "")
        return (f"  {self.trace:<10} {self.what:<52} {self.spread.text(layout, self.unit):>24}  "
                f"(target {sign} {self.bound:g}{self.unit}{rounds}{close})  "
                f"{'met' if self.met else 'MISSED'}")

    def missed_text(self):
        layout = ",.0f" if self.unit == " B" else ".2f"
        return f"{self.trace}: {self.what} = {format(self.spread.median, layout)}{self.unit}"


def targets(results, suffix=""):
    """Every target that the results can decide, for the rope rows of one build."""
    found = []

    def get(structure, trace):
        return results.get((structure + suffix, trace))

    def add(trace, what, spread, bound, at_least, unit="×", strict=False):
        if spread is not None:
            found.append(Target(trace, what, spread, bound, at_least, unit, strict))

    for trace in TRACES:
        gap = results.get(("gap_buffer", trace))
        gnu = results.get(("gnu_rope", trace))
        gnu_history = results.get(("gnu_rope_history", trace))
        rope = get("rope", trace)
        path_copy = get("rope_path_copy", trace)
        cold = get("rope_cold", trace)
        history = get("rope_history", trace)
        history_cold = get("rope_history_cold", trace)
        add(trace, "handed over / gap buffer", same_round_ratio(rope, gap),
            TARGET_HANDED_OVER_TIMES_GAP_BUFFER, at_least=False)
        add(trace, "handed over, cold / gap buffer", same_round_ratio(cold, gap),
            TARGET_HANDED_OVER_TIMES_GAP_BUFFER, at_least=False)
        add(trace, "handed over, cold / warm", same_round_ratio(cold, rope),
            TARGET_COLD_TIMES_WARM, at_least=False)
        add(trace, "__gnu_cxx::rope / handed over", same_round_ratio(gnu, rope),
            TARGET_HANDED_OVER_TIMES_FASTER_THAN_GNU_ROPE, at_least=True)
        add(trace, "__gnu_cxx::rope / path copied", same_round_ratio(gnu, path_copy),
            TARGET_PATH_COPY_TIMES_FASTER_THAN_GNU_ROPE, at_least=True)
        add(trace, "path copied / gap buffer", same_round_ratio(path_copy, gap),
            TARGET_PATH_COPY_TIMES_GAP_BUFFER, at_least=False)
        add(trace, "every version kept / memory floor",
            same_round_ratio(history, history, "ns_per_insert", "memory_floor_ns_per_version"),
            TARGET_HISTORY_TIMES_MEMORY_FLOOR, at_least=False)
        add(trace, "every version kept, cold / warm", same_round_ratio(history_cold, history),
            TARGET_HISTORY_COLD_TIMES_WARM, at_least=False)
        if history:
            if gnu_history and gnu_history.bytes_per_version:
                add(trace, "every version kept: bytes / __gnu_cxx::rope's",
                    same_round_ratio(history, gnu_history, "bytes_per_version"), 1.0,
                    at_least=False, strict=True)
        whole_gap = results.get(("whole_gap_buffer", trace))
        whole_gnu = results.get(("whole_gnu_rope", trace))
        whole = get("whole_rope", trace)
        whole_path_copy = get("whole_rope_path_copy", trace)
        add(trace, "whole history, handed over / gap buffer",
            same_round_ratio(whole, whole_gap, "ns_per_patch"),
            TARGET_WHOLE_HANDED_OVER_TIMES_GAP_BUFFER, at_least=False)
        add(trace, "whole history: __gnu_cxx::rope / handed over",
            same_round_ratio(whole_gnu, whole, "ns_per_patch"),
            TARGET_WHOLE_HANDED_OVER_TIMES_FASTER_THAN_GNU_ROPE, at_least=True)
        add(trace, "whole history: __gnu_cxx::rope / path copied",
            same_round_ratio(whole_gnu, whole_path_copy, "ns_per_patch"),
            TARGET_WHOLE_PATH_COPY_TIMES_FASTER_THAN_GNU_ROPE, at_least=True)
    return found


def check_targets(results, out, suffix=""):
    """Prints each target with its measured median and spread; returns the missed ones."""
    missed = []
    title = f" of the {BUILD_LABELS.get(suffix[1:], suffix[1:])}" if suffix else ""
    print(f"Targets{title} (same-round ratios of ns per insert, whole histories: of ns per "
          "patch; median [quartiles] over the rounds):", file=out)
    for target in targets(results, suffix):
        print(target.line(), file=out)
        if not target.met:
            missed.append(target.missed_text())
    gap = STRETCH_HANDED_OVER_TIMES_GAP_BUFFER
    for trace in TRACES:
        for structure, what in (("rope", "handed over"), ("rope_cold", "handed over, cold")):
            ratio = same_round_ratio(results.get((structure + suffix, trace)),
                                     results.get(("gap_buffer", trace)))
            if ratio:
                print(f"  {trace:<10} (stretch: {what} ≤ {gap:g}× the gap buffer: "
                      f"{'met' if ratio.median <= gap else 'not met'})", file=out)
    return missed


def render_columns(header, lines, numeric, out):
    """Prints rows of cells in columns, numbers right-aligned."""
    widths = [max(len(row[i]) for row in lines + [header]) for i in range(len(header))]

    def render(row):
        cells = [cell.rjust(widths[i]) if i in numeric else cell.ljust(widths[i])
                 for i, cell in enumerate(row)]
        return "  ".join(cells).rstrip()

    print(render(header), file=out)
    print("  ".join("-" * width for width in widths), file=out)
    for row in lines:
        print(render(row), file=out)


def print_history_floors(results, out, suffix=""):
    """The undo history of every trace beside its two floors; returns whether any printed."""
    lines = []
    for trace in TRACES:
        history = results.get(("rope_history" + suffix, trace))
        if not history:
            continue
        cold = results.get(("rope_history_cold" + suffix, trace))
        lines.append([
            trace,
            fmt(history.leaf_copy_bytes_per_version, ",.0f", " B"),
            fmt(history.bytes_per_version, ",.0f", " B"),
            fmt(same_round_ratio(history, history, "bytes_per_version",
                                 "leaf_copy_bytes_per_version"), ".2f", "×"),
            fmt(history.memory_floor_ns_per_version, ",.1f"),
            fmt(history.ns_per_insert, ",.1f"),
            fmt(same_round_ratio(history, history, "ns_per_insert",
                                 "memory_floor_ns_per_version"), ".2f", "×"),
            fmt(cold.ns_per_insert if cold else None, ",.1f"),
            fmt(same_round_ratio(cold, history), ".2f", "×"),
        ])
    if not lines:
        return False
    name = f" [{BUILD_LABELS.get(suffix[1:], suffix[1:])}]" if suffix else ""
    print(f"Undo history{name} against its floors (first {HISTORY_RECORDS:,} records, every "
          "version kept; median [quartiles] over the rounds; ratios within each round):",
          file=out)
    header = ["trace", "leaf-copy floor", "heap bytes per version", "bytes / leaf-copy floor",
              "memory floor ns", "warm ns per version", "warm / memory floor",
              "cold ns per version", "cold / warm"]
    render_columns(header, lines, set(range(1, len(header))), out)
    print("leaf-copy floor: leaf text bytes per version that no earlier version holds, from "
          "the kept versions (no target);", file=out)
    print("memory floor: memcpy of the heap bytes per version, one version after the other, "
          "into memory already mapped, timed in the warm history's iterations;", file=out)
    print(f"targets: warm ≤ {TARGET_HISTORY_TIMES_MEMORY_FLOOR:g}× the memory floor, cold ≤ "
          f"{TARGET_HISTORY_COLD_TIMES_WARM:g}× warm.", file=out)
    return True


def print_whole_histories(results, out):
    """The whole-history table; returns whether it printed."""
    rows = table_rows(results, whole=True)
    if not rows:
        return False
    print("Whole histories: every patch of the file, its deletion then its insertion; each end "
          "document checked against its endContent digest (kept versions: the first "
          f"{HISTORY_RECORDS:,} patches, five of them checked):", file=out)
    header = ["trace", "structure", "rounds", "ms per history", "ns per patch [quartiles]",
              "× gap buffer [quartiles]", "× best persistent peer [quartiles]",
              "minor faults per patch"]
    lines = []
    previous_trace = None
    for result in rows:
        peer, peer_ratio = whole_peer_ratio(results, result)
        lines.append([
            result.trace if result.trace != previous_trace else "",
            label(result.structure),
            str(result.runs),
            format(result.ms.median, ",.3f"),
            fmt(result.spread("ns_per_patch"), ",.1f"),
            fmt(same_round_ratio(result, results.get(("whole_gap_buffer", result.trace)),
                                 "ns_per_patch"), ",.2f")
            if result.kind == "whole" else "",
            (fmt(peer_ratio, ",.3f") + f" ({label(peer.structure)})") if peer_ratio else "—",
            fmt(result.spread("faults_per_patch"), ",.4f"),
        ])
        previous_trace = result.trace
    render_columns(header, lines, {2, 3, 4, 5, 7}, out)
    print("ratios compare ns per patch within each round; the best persistent peer is the "
          "faster of __gnu_cxx::rope and absl::Cord (kept versions: __gnu_cxx::rope keeping "
          "every version).", file=out)
    return True


def print_whole_depths(results, out):
    """The rope's leaf depths after each whole history, beside the insert-only replay's."""
    lines = []
    for trace in TRACES:
        for structure in ordered_structures(results):
            if structure.split("@")[0] not in ("whole_rope", "whole_rope_path_copy"):
                continue
            result = results.get((structure, trace))
            if not result or not result.spread("deepest_leaf"):
                continue

            def cell(field, layout):
                return fmt(result.spread(field), layout).split(" [")[0]

            lines.append([trace, label(structure),
                          cell("insert_only_deepest_leaf", ".0f"),
                          cell("insert_only_mean_leaf_depth", ".2f"),
                          cell("deepest_leaf", ".0f"), cell("mean_leaf_depth", ".2f")])
    if not lines:
        return False
    print("Leaf depth of the rope's last document (nodes above a leaf; the shapes are a "
          "function of the operations, the same in every round):", file=out)
    render_columns(["trace", "whole history", "insert-only: deepest", "insert-only: mean",
                    "whole: deepest", "whole: mean"], lines, {2, 3, 4, 5}, out)
    return True


def print_faults(results, out):
    """Minor page faults per insert: what first-touched memory costs each rope row."""
    rows = [("rope", "handed over, warm"), ("rope_cold", "handed over, cold"),
            ("rope_history", "every version kept, warm"),
            ("rope_history_cold", "every version kept, cold")]
    suffixes = sorted({key[0].partition("@")[2] for key in results})
    printed = False
    for suffix in suffixes:
        for structure, what in rows:
            key = structure + (f"@{suffix}" if suffix else "")
            cells = []
            for trace in TRACES:
                result = results.get((key, trace))
                spread = result.faults_per_insert if result else None
                cells.append(f"{trace} {fmt(spread, '.4f')}")
            if all(cell.endswith("—") for cell in cells):
                continue
            if not printed:
                print("Minor page faults per insert (median [quartiles] over the rounds; "
                      "cold: the first replays of a fresh process):", file=out)
                printed = True
            name = what + (f" [{BUILD_LABELS.get(suffix, suffix)}]" if suffix else "")
            print(f"  {name:<34} " + "   ".join(cells), file=out)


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


def write_chart(results, context, path):
    """Writes the chart; returns False, having said why, when matplotlib is not there. Says
    on standard error what the chart hides, if anything."""
    try:
        import matplotlib

        matplotlib.use("Agg")
        import matplotlib.pyplot as plt
    except ImportError:
        print("report.py: no chart: matplotlib is not installed (Debian: python3-matplotlib)",
              file=sys.stderr)
        return False
    import chart_layout

    figure = draw_chart(results, context, plt)
    figure.savefig(path)
    for problem in chart_layout.hidden_labels(figure):
        print(f"report.py: the chart hides a label: {problem}", file=sys.stderr)
    plt.close(figure)
    return True


def draw_chart(results, context, plt):
    """The comparison chart, laid out: four plots, their legends outside them."""
    import chart_layout

    traces = [trace for trace in TRACES if any(key[1] == trace for key in results)]
    structures = ordered_structures(results)
    replay = [s for s in structures if s.split("@")[0] in REPLAY_STRUCTURES]
    history = [s for s in structures if s.split("@")[0] in HISTORY_STRUCTURES]
    whole = [s for s in structures if s.split("@")[0] in WHOLE_STRUCTURES]
    colours = {
        "rope": "#1f77b4", "rope_path_copy": "#17becf", "rope_cold": "#aec7e8",
        "gnu_rope": "#d62728", "cord": "#9467bd", "std_string": "#8c564b",
        "gap_buffer": "#2ca02c", "rope_history": "#1f77b4", "rope_history_cold": "#aec7e8",
        "gnu_rope_history": "#d62728",
        "whole_rope": "#1f77b4", "whole_rope_path_copy": "#17becf", "whole_gnu_rope": "#d62728",
        "whole_cord": "#9467bd", "whole_std_string": "#8c564b", "whole_gap_buffer": "#2ca02c",
        "whole_rope_history": "#393b79", "whole_gnu_rope_history": "#ff9896",
    }

    # A second build's rows take the colour of the same row of the default build, hatched.
    def colour(structure):
        return colours.get(structure.split("@")[0])

    def hatch(structure):
        return "///" if "@" in structure else None

    rows = 3 if whole else 2
    figure, axes = plt.subplots(rows, 2, figsize=(18, 18 if whole else 12), dpi=110,
                                gridspec_kw={"height_ratios": [1.25, 1, 1][:rows]})
    value_labels = []

    def grouped_bars(axis, structures, field, log=True):
        width = 0.8 / max(len(structures), 1)
        for i, structure in enumerate(structures):
            xs, ys, below, above = [], [], [], []
            for t, trace in enumerate(traces):
                result = results.get((structure, trace))
                spread = result.spread(field) if result else None
                if spread and spread.median:
                    xs.append(t - 0.4 + width * (i + 0.5))
                    ys.append(spread.median)
                    below.append(spread.median - spread.low)
                    above.append(spread.high - spread.median)
            # Error bars: the quartiles over the rounds.
            bars = axis.bar(xs, ys, width * 0.92, label=chart_label(structure),
                            color=colour(structure), hatch=hatch(structure), edgecolor="white",
                            linewidth=0, yerr=[below, above], capsize=2,
                            error_kw={"elinewidth": 0.8, "ecolor": "#333333"})
            # On a white ground, so that a target line running through stays behind it.
            for bar, y, up in zip(bars, ys, above):
                value_labels.append(axis.annotate(
                    bar_text(y), (bar.get_x() + bar.get_width() / 2, y + up), xytext=(0, 2),
                    textcoords="offset points", ha="center", va="bottom", fontsize=7,
                    rotation=90 if len(structures) > 3 else 0,
                    bbox={"boxstyle": "square,pad=0.05", "facecolor": "white",
                          "edgecolor": "none", "alpha": 0.85}))
        axis.set_xticks(range(len(traces)))
        axis.set_xticklabels(traces)
        if log:
            axis.set_yscale("log")
        axis.margins(y=0.25)
        axis.grid(axis="y", which="major", alpha=0.3)

    ms_axis, ns_axis = axes[0]
    grouped_bars(ms_axis, replay, "ms")
    ms_axis.set_title("ms per replay of the whole trace (log scale; bars: median over the "
                      "rounds, whiskers: quartiles)")
    ms_axis.set_ylabel("milliseconds")

    grouped_bars(ns_axis, replay, "ns_per_insert")
    # The targets, per trace, drawn at the median of the structure they are relative to.
    lines = [("gap_buffer", TARGET_HANDED_OVER_TIMES_GAP_BUFFER, "#2ca02c", "dashed",
              f"target, handed over: {TARGET_HANDED_OVER_TIMES_GAP_BUFFER:g}× gap buffer"),
             ("gap_buffer", STRETCH_HANDED_OVER_TIMES_GAP_BUFFER, "#2ca02c", "dotted",
              f"stretch, handed over: {STRETCH_HANDED_OVER_TIMES_GAP_BUFFER:g}× gap buffer"),
             ("gnu_rope", 1 / TARGET_HANDED_OVER_TIMES_FASTER_THAN_GNU_ROPE, "#1f77b4", "dotted",
              "target, handed over: __gnu_cxx::rope / "
              f"{TARGET_HANDED_OVER_TIMES_FASTER_THAN_GNU_ROPE:g}"),
             ("gap_buffer", TARGET_PATH_COPY_TIMES_GAP_BUFFER, "#17becf", "dashed",
              f"target, path copied: {TARGET_PATH_COPY_TIMES_GAP_BUFFER:g}× gap buffer"),
             ("gnu_rope", 1 / TARGET_PATH_COPY_TIMES_FASTER_THAN_GNU_ROPE, "#d62728", "dotted",
              "target, path copied: __gnu_cxx::rope / "
              f"{TARGET_PATH_COPY_TIMES_FASTER_THAN_GNU_ROPE:g}")]
    for t, trace in enumerate(traces):
        for base, factor, line_colour, style, text in lines:
            reference = results.get((base, trace))
            if reference and reference.ns_per_insert:
                ns_axis.hlines(reference.ns_per_insert.median * factor, t - 0.45, t + 0.45,
                               colors=line_colour, linestyles=style, linewidth=1.2,
                               label=text if t == 0 else None)
        notes = []
        for structure, short in (("rope", "handed over"), ("rope_path_copy", "path copied")):
            ratio = ratio_to_gap_buffer(results, results.get((structure, trace))) \
                if results.get((structure, trace)) else None
            if ratio:
                notes.append(f"{short}: {ratio.text('.1f', '×')} gap")
        if notes:
            ns_axis.annotate("\n".join(notes), (t, 1.0), xycoords=("data", "axes fraction"),
                             xytext=(0, -4), textcoords="offset points", ha="center", va="top",
                             fontsize=7)
    ns_axis.set_title("ns per insert (log scale; whiskers: quartiles over the rounds)")
    ns_axis.set_ylabel("nanoseconds")

    history_ns, history_bytes = axes[1]
    grouped_bars(history_ns, history, "ns_per_insert", log=False)

    # A figure of the default build's history, per trace, and the targets drawn from it.
    def floor_lines(axis, field, marks):
        for t, trace in enumerate(traces):
            result = results.get(("rope_history", trace))
            spread = result.spread(field) if result else None
            if not spread:
                continue
            for factor, line_colour, style, text in marks:
                axis.hlines(spread.median * factor, t - 0.45, t + 0.45, colors=line_colour,
                            linestyles=style, linewidth=1.2, label=text if t == 0 else None)

    floor_lines(history_ns, "memory_floor_ns_per_version", [
        (1, "#555555", "solid", "memory floor: memcpy of the bytes per version"),
        (TARGET_HISTORY_TIMES_MEMORY_FLOOR, "#1f77b4", "dashed",
         f"target, warm: {TARGET_HISTORY_TIMES_MEMORY_FLOOR:g}× the memory floor")])
    floor_lines(history_ns, "ns_per_insert", [
        (TARGET_HISTORY_COLD_TIMES_WARM, "#aec7e8", "dashed",
         f"target, cold: {TARGET_HISTORY_COLD_TIMES_WARM:g}× warm")])
    history_ns.set_title(f"undo history (first {HISTORY_RECORDS:,} records, every version kept):"
                         " ns per insert")
    history_ns.set_ylabel("nanoseconds")
    grouped_bars(history_bytes, [s for s in history if "cold" not in s], "bytes_per_version",
                 log=False)
    floor_lines(history_bytes, "leaf_copy_bytes_per_version", [
        (1, "#555555", "solid", "leaf-copy floor: new leaf text per version (no target)")])
    history_bytes.set_title("undo history: heap bytes per retained version")
    history_bytes.set_ylabel("bytes")
    for axis in axes[1]:
        axis.margins(y=0.12)

    if whole:
        whole_ms, whole_ns = axes[2]
        grouped_bars(whole_ms, whole, "ms")
        whole_ms.set_title("whole histories (deletions too): ms per history (log scale; "
                           "kept versions: first "
                           f"{HISTORY_RECORDS:,} patches)")
        whole_ms.set_ylabel("milliseconds")
        grouped_bars(whole_ns, whole, "ns_per_patch")
        whole_marks = [
            ("whole_gap_buffer", TARGET_WHOLE_HANDED_OVER_TIMES_GAP_BUFFER, "#2ca02c", "dashed",
             f"target, handed over: {TARGET_WHOLE_HANDED_OVER_TIMES_GAP_BUFFER:g}× gap buffer"),
            ("whole_gnu_rope", 1 / TARGET_WHOLE_HANDED_OVER_TIMES_FASTER_THAN_GNU_ROPE, "#1f77b4",
             "dotted", "target, handed over: __gnu_cxx::rope / "
             f"{TARGET_WHOLE_HANDED_OVER_TIMES_FASTER_THAN_GNU_ROPE:g}"),
            ("whole_gnu_rope", 1 / TARGET_WHOLE_PATH_COPY_TIMES_FASTER_THAN_GNU_ROPE, "#17becf",
             "dotted", "target, path copied: __gnu_cxx::rope / "
             f"{TARGET_WHOLE_PATH_COPY_TIMES_FASTER_THAN_GNU_ROPE:g}")]
        for t, trace in enumerate(traces):
            for base, factor, line_colour, style, text in whole_marks:
                reference = results.get((base, trace))
                spread = reference.spread("ns_per_patch") if reference else None
                if spread:
                    whole_ns.hlines(spread.median * factor, t - 0.45, t + 0.45,
                                    colors=line_colour, linestyles=style, linewidth=1.2,
                                    label=text if t == 0 else None)
        whole_ns.set_title("whole histories: ns per patch (log scale; whiskers: quartiles)")
        whole_ns.set_ylabel("nanoseconds")

    rounds = max((r.runs for r in results.values()), default=1)
    subtitle = (f"{rounds} interleaved rounds, one process per structure and round "
                "(absl::Cord on long traces: round 1 only)"
                if rounds > 1 else "one round (short run)")
    title = figure.suptitle(
        f"ropebench comparison benchmark — {subtitle}; trace data: "
        f"{context.get('trace_data', '?')}; {context.get('num_cpus', '?')} CPUs at "
        f"{context.get('mhz_per_cpu', '?')} MHz", fontsize=11, y=0.995, va="top")

    # The replays' legend (the bars and target lines of both plots above) goes between the
    # title and those plots; each undo-history plot has its own legend below it.
    renderer = chart_layout.renderer_of(figure)
    handles, labels = ns_axis.get_legend_handles_labels()
    top = title.get_window_extent(renderer).y0 / figure.bbox.height - 0.005
    replays_legend = chart_layout.fit_legend(
        lambda ncol: figure.legend(handles, labels, loc="upper center", ncol=ncol, fontsize=9,
                                   bbox_to_anchor=(0.5, top), frameon=False),
        figure.bbox.width * 0.98, renderer, 6)
    top = replays_legend.get_window_extent(renderer).y0 / figure.bbox.height - 0.005
    figure.tight_layout(rect=(0, 0, 1, top))

    def legend_below(axis, columns, keep=lambda label: True):
        handles, labels = axis.get_legend_handles_labels()
        kept = [(handle, label) for handle, label in zip(handles, labels) if keep(label)]
        handles, labels = [handle for handle, _ in kept], [label for _, label in kept]
        # Below the trace names: their ticks and labels take about 2.5 font sizes.
        chart_layout.fit_legend(
            lambda ncol: axis.legend(handles, labels, loc="upper center", ncol=ncol,
                                     fontsize=8, bbox_to_anchor=(0.5, 0), borderaxespad=2.5),
            axis.get_window_extent(renderer).width, renderer, columns)

    legend_below(history_ns, 2)
    legend_below(history_bytes, 3)
    if whole:
        legend_below(axes[2][0], 4)
        # The structures' colours are in the legend beside; below this plot, its targets.
        legend_below(axes[2][1], 2, keep=lambda label: label.startswith("target"))
    figure.tight_layout(rect=(0, 0, 1, top))
    chart_layout.spread_apart(value_labels, renderer)
    return figure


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
    if problems:
        print("\nFAILED:", file=sys.stderr)
        for problem in problems:
            print(f"  {problem}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
