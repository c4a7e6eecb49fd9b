"""Checks that the benchmark charts hide none of their labels: the check itself on figures
made to fail it, then both charts drawn from results shaped like real runs."""

import pathlib
import sys
import unittest

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent.parent / "reports"))

try:
    import matplotlib

    matplotlib.use("Agg")
    import matplotlib.pyplot as plt
except ImportError:
    plt = None

if plt is not None:
    import chart_layout  # noqa: E402
import comparison_chart  # noqa: E402
import rounds  # noqa: E402
import scaling_report  # noqa: E402

TRACES = {"svelte": 17786, "rust23": 40173, "tesk23": 137155, "automerge": 259778}
# ns per insert on svelte, rust23, tesk23 and automerge, as a full run on this machine gave.
REPLAYS = {
    "rope": [26, 43, 26, 23],
    "rope_path_copy": [143, 199, 179, 202],
    "rope_cold": [38, 49, 22, 19],
    "gnu_rope": [512, 1190, 1014, 1068],
    "cord": [1553, 25339, 83796, 87575],
    "std_string": [334, 2559, 2814, 3915],
    "gap_buffer": [18, 47, 18, 21],
}
# ns per insert, and heap bytes per version, of the undo histories.
HISTORIES = {
    "rope_history": ([491, 683, 647, 633], [903, 940, 950, 917]),
    # svelte's cold history: a tall bar with a long whisker, where a legend used to sit.
    "rope_history_cold": ([2761, 739, 809, 571], None),
    "gnu_rope_history": ([691, 1018, 768, 783], [676, 1089, 958, 1038]),
}
# ns per patch of the whole histories on the four traces, as a full run gave.
WHOLE = {
    "whole_rope": [26, 87, 14, 11],
    "whole_rope_path_copy": [167, 280, 122, 147],
    "whole_gnu_rope": [449, 554, 384, 448],
    "whole_cord": [1310, 1620, 2588, 3059],
    "whole_std_string": [64, 321, 149, 388],
    "whole_gap_buffer": [15, 24, 15, 10],
    "whole_rope_history": [557, 910, 579, 432],
    "whole_gnu_rope_history": [660, 392, 315, 294],
}
PATCHES = {"svelte": 19749, "rust23": 40173, "tesk23": 137993, "automerge": 259778}
# How each round's value differs from the first round's: a spread for the whiskers.
ROUND_FACTORS = [1.0, 0.8, 1.5]


def sample(ns, inserts, **extra):
    return {"real_time": ns * inserts / 1e6, "time_unit": "ms", "ns_per_insert": ns,
            "inserts": inserts, **extra}


def comparison_results(builds=("",)):
    results = {}
    for build in builds:
        suffix = f"@{build}" if build else ""
        rows = dict(REPLAYS, **{name: ns for name, (ns, _) in HISTORIES.items()})
        if build:  # a second build adds only the project's rope rows
            rows = {name: ns for name, ns in rows.items() if name.startswith("rope")}
        for structure, values in rows.items():
            for (trace, inserts), ns in zip(TRACES.items(), values):
                result = rounds.Result(structure + suffix, trace)
                for index, factor in enumerate(ROUND_FACTORS):
                    extra = {}
                    if structure in HISTORIES and HISTORIES[structure][1]:
                        bytes_ = HISTORIES[structure][1][list(TRACES).index(trace)]
                        extra = {"bytes_per_version": bytes_,
                                 "leaf_copy_bytes_per_version": bytes_ * 0.7,
                                 "memory_floor_ns_per_version": 105.0}
                    wide = 3 if structure == "rope_history_cold" and index == 2 else 1
                    result.rounds[str(index + 1)] = rounds.Sample(
                        sample(ns * factor * wide, inserts, **extra))
                results[(structure + suffix, trace)] = result
        for structure, values in WHOLE.items():
            if build and not structure.startswith("whole_rope"):
                continue
            for (trace, patches), ns in zip(PATCHES.items(), values):
                result = rounds.Result(structure + suffix, trace)
                for index, factor in enumerate(ROUND_FACTORS):
                    result.rounds[str(index + 1)] = rounds.Sample(
                        {"real_time": ns * factor * patches / 1e6, "time_unit": "ms",
                         "ns_per_patch": ns * factor, "patches": patches})
                results[(structure + suffix, trace)] = result
    return results


# The final document of one copy: automerge's, or its whole history's endContent.
DOCUMENT_BYTES = {"concatenated": 697093, "random": 697093, "whole": 104852}


def scaling_point(structure, scenario, copies, ns, skipped=None):
    point = scaling_report.Point(structure, scenario, copies)
    point.skipped = skipped
    if ns is not None:
        point.runs = [{"document_bytes": DOCUMENT_BYTES[scenario] * copies,
                       "ns_per_insert": ns * factor} for factor in (1.0, 0.9, 1.2)]
    return point


# ns per insert at 1×, 10× and 100× (None: skipped), concatenated and random.
SCALING = {
    "concatenated": {"rope": [28, 30, 31], "rope_path_copy": [204, 230, 260],
                     "gnu_rope": [1101, 1200, 1300], "std_string": [4145, 40000, None],
                     "gap_buffer": [22, 24, 25]},
    "random": {"rope": [174, 420, 900], "rope_path_copy": [292, 700, 1500],
               "gnu_rope": [9074, 20000, 40000], "std_string": [2160, 21000, None],
               "gap_buffer": [1626, 16000, None]},
    "whole": {"rope": [51, 55, 60], "rope_path_copy": [236, 250, 270],
              "gnu_rope": [483, 520, 560], "std_string": [404, 4000, None],
              "gap_buffer": [15, 16, 17]},
}


def scaling_points(sizes):
    points = []
    for scenario, rows in SCALING.items():
        for structure, values in rows.items():
            for copies, ns in zip([1, 10, 100], values):
                if copies not in sizes:
                    continue
                skipped = None if ns is not None else "skipped: skipped at 10×"
                points.append(scaling_point(structure, scenario, copies, ns, skipped))
    return points


@unittest.skipIf(plt is None, "matplotlib is not installed (Debian: python3-matplotlib)")
class LayoutCheckTest(unittest.TestCase):
    def figure(self):
        figure, axis = plt.subplots(figsize=(6, 4), dpi=100)
        self.addCleanup(plt.close, figure)
        axis.bar([0, 1], [1, 2], label="bars")
        axis.set_title("a plot")
        return figure, axis

    def test_finds_a_legend_on_the_plot_overlapping_labels_and_a_label_off_the_figure(self):
        figure, axis = self.figure()
        axis.legend(loc="upper left")
        axis.annotate("first", (0.5, 1.5), ha="center")
        axis.annotate("second", (0.5, 1.5), xytext=(2, 2), textcoords="offset points",
                      ha="center")
        axis.annotate("far out", (1, 2), xytext=(400, 0), textcoords="offset points")
        figure.tight_layout()
        problems = chart_layout.hidden_labels(figure)
        self.assertIn("on the plot 'a plot': legend of a plot", problems)
        self.assertIn("overlap: label in a plot 'first' and label in a plot 'second'", problems)
        self.assertIn("off the figure: label in a plot 'far out'", problems)

    def test_a_legend_beside_the_plot_and_labels_pushed_apart_hide_nothing(self):
        figure, axis = self.figure()
        axis.legend(loc="upper left", bbox_to_anchor=(1.02, 1), borderaxespad=0)
        labels = [axis.annotate(text, (0.5, 1.5), xytext=(0, 0), textcoords="offset points",
                                ha="center") for text in ("first", "second", "third")]
        figure.tight_layout()
        chart_layout.spread_apart(labels, chart_layout.renderer_of(figure))
        self.assertEqual(chart_layout.hidden_labels(figure), [])
        # Pushed upwards only, the lowest staying where it was.
        offsets = sorted(label.xyann[1] for label in labels)
        self.assertEqual(offsets[0], 0)
        self.assertGreater(offsets[1], 0)

    def test_a_legend_takes_as_many_columns_as_fit(self):
        figure, axis = self.figure()
        for i in range(6):
            axis.plot([0, 1], [i, i], label=f"series number {i}")
        renderer = chart_layout.renderer_of(figure)
        width = axis.get_window_extent(renderer).width

        def make(ncol):
            return axis.legend(loc="upper center", bbox_to_anchor=(0.5, 0), ncol=ncol)

        legend = chart_layout.fit_legend(make, width, renderer, 6)
        self.assertLessEqual(legend.get_window_extent(renderer).width, width)
        self.assertGreater(legend._ncols, 1)
        self.assertLess(legend._ncols, 6)
        self.assertIs(axis.get_legend(), legend)


@unittest.skipIf(plt is None, "matplotlib is not installed (Debian: python3-matplotlib)")
class ChartsTest(unittest.TestCase):
    def check(self, figure):
        self.addCleanup(plt.close, figure)
        self.assertEqual(chart_layout.hidden_labels(figure), [])

    def test_the_comparison_chart_hides_nothing(self):
        for builds in [("",), ("", "path_copy")]:
            with self.subTest(builds=builds):
                context = {"trace_data": "reference", "num_cpus": 15, "mhz_per_cpu": 2596}
                self.check(comparison_chart.draw_chart(comparison_results(builds), context, plt))

    def test_the_scaling_chart_hides_nothing_and_says_which_sizes_it_shows(self):
        for sizes, axis_text in [([1, 10, 100], "automerge's edits applied 1×, 10×, 100×"),
                                 ([1], "automerge's edits applied once")]:
            with self.subTest(sizes=sizes):
                figure = scaling_report.draw_chart(scaling_points(sizes), 60, plt)
                self.check(figure)
                for axis, scenario in zip(figure.axes, scaling_report.SCENARIOS):
                    self.assertIn(axis_text, axis.get_xlabel())
                    self.assertEqual([label.get_text() for label in axis.get_xticklabels()],
                                     [f"{DOCUMENT_BYTES[scenario] * size:,}\n({size}×)"
                                      for size in sizes])


if __name__ == "__main__":
    unittest.main()
