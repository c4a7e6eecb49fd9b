"""The comparison chart: ms per replay and ns per insert of every structure on every trace,
the undo histories against their floors, and the whole histories, each with its target
lines; bars are medians over the rounds, whiskers their quartiles."""

import chart_file
import chart_layout
from peers import ratio_to_gap_buffer
from structures import (HISTORY_RECORDS, HISTORY_STRUCTURES, REPLAY_STRUCTURES, TRACES,
                        WHOLE_STRUCTURES, label, ordered_structures)
from targets import (
    STRETCH_HANDED_OVER_TIMES_GAP_BUFFER,
    TARGET_HANDED_OVER_TIMES_FASTER_THAN_GNU_ROPE,
    TARGET_HANDED_OVER_TIMES_GAP_BUFFER,
    TARGET_HISTORY_COLD_TIMES_WARM,
    TARGET_HISTORY_TIMES_MEMORY_FLOOR,
    TARGET_PATH_COPY_TIMES_FASTER_THAN_GNU_ROPE,
    TARGET_PATH_COPY_TIMES_GAP_BUFFER,
    TARGET_WHOLE_HANDED_OVER_TIMES_FASTER_THAN_GNU_ROPE,
    TARGET_WHOLE_HANDED_OVER_TIMES_GAP_BUFFER,
    TARGET_WHOLE_PATH_COPY_TIMES_FASTER_THAN_GNU_ROPE,
)


def chart_label(structure):
    return chart_layout.legend_text(label(structure))


def bar_text(value):
    return f"{value:,.0f}" if value >= 100 else f"{value:.3g}"


def write_chart(results, context, path):
    """Writes the chart; returns False, having said why, when matplotlib is not there. Says
    on standard error what the chart hides, if anything."""
    return chart_file.write(path, lambda plt: draw_chart(results, context, plt), "report.py")


def draw_chart(results, context, plt):
    """The comparison chart, laid out: four plots, their legends outside them."""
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
