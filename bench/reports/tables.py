"""The printed tables: the insert-only replays and undo histories with their ratios, the
undo history against its floors, the whole histories, the rope's leaf depths after them,
and the minor page faults."""

from columns import render_columns
from peers import best_persistent_peer, ratio_to_best_peer, ratio_to_gap_buffer, whole_peer_ratio
from spread import fmt, same_round_ratio, spread_of
from structures import BUILD_LABELS, HISTORY_RECORDS, TRACES, label, ordered_structures
from targets import TARGET_HISTORY_COLD_TIMES_WARM, TARGET_HISTORY_TIMES_MEMORY_FLOOR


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
        if previous_trace is not None and result.trace != previous_trace:
            lines.append([""] * len(header))  # a blank line between traces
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
    render_columns(header, lines, {2, 3, 4, 5, 7, 8}, out)


def least_cold_over_warm(cold, history):
    """(warm + the fresh-memory floor) / warm, round by round: the least cold / warm that
    writing the history's bytes into memory new to the process leaves."""
    if not cold or not history:
        return None
    ratios = []
    for round_name, sample in cold.rounds.items():
        warm = history.rounds.get(round_name)
        floor = sample.fresh_memory_floor_ns_per_version
        if warm is not None and warm.ns_per_insert and floor is not None:
            ratios.append((warm.ns_per_insert + floor) / warm.ns_per_insert)
    return spread_of(ratios)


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
            fmt(cold.fresh_memory_floor_ns_per_version if cold else None, ",.1f"),
            fmt(least_cold_over_warm(cold, history), ".2f", "×"),
        ])
    if not lines:
        return False
    name = f" [{BUILD_LABELS.get(suffix[1:], suffix[1:])}]" if suffix else ""
    print(f"Undo history{name} against its floors (first {HISTORY_RECORDS:,} records, every "
          "version kept; median [quartiles] over the rounds; ratios within each round):",
          file=out)
    header = ["trace", "leaf-copy floor", "heap bytes per version", "bytes / leaf-copy floor",
              "memory floor ns", "warm ns per version", "warm / memory floor",
              "cold ns per version", "cold / warm", "fresh-memory floor ns",
              "(warm + fresh floor) / warm"]
    render_columns(header, lines, set(range(1, len(header))), out)
    print("leaf-copy floor: leaf text bytes per version that no earlier version holds, from "
          "the kept versions (no target);", file=out)
    print("memory floor: memcpy of the heap bytes per version, one version after the other, "
          "into memory already mapped, timed in the warm history's iterations;", file=out)
    print("fresh-memory floor: the same bytes written into pool memory new to the cold "
          "process, right after its history (the cheapest case); cold ≥ warm + it;", file=out)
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
