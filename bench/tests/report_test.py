"""Checks that report.py reads the numbers the benchmark processes wrote, pairs them by
round, and judges the targets by the same-round medians."""

import io
import json
import pathlib
import sys
import tempfile
import unittest

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent.parent / "reports"))
import peers  # noqa: E402
import program_runs  # noqa: E402
import rounds  # noqa: E402
import structures  # noqa: E402
import tables  # noqa: E402
import targets  # noqa: E402


def run(name, real_time, ns_per_insert, **extra):
    entry = {"name": name, "run_name": name, "run_type": "iteration", "real_time": real_time,
             "time_unit": "ms", "ns_per_insert": ns_per_insert, "inserts": 1000.0}
    entry.update(extra)
    return entry


def whole(name, ns_per_patch, **extra):
    """A whole-history entry: counted per patch, not per insert."""
    entry = {"name": name, "run_name": name, "run_type": "iteration", "real_time": 1.0,
             "time_unit": "ms", "ns_per_patch": ns_per_patch, "patches": 1000.0}
    entry.update(extra)
    return entry


def median(name, real_time, ns_per_insert):
    entry = run(name, real_time, ns_per_insert)
    entry.update({"name": name + "_median", "run_type": "aggregate", "aggregate_name": "median"})
    return entry


class ReportTest(unittest.TestCase):
    def write(self, benchmarks, context=None):
        handle = tempfile.NamedTemporaryFile("w", suffix=".json", delete=False)
        json.dump({"context": context or {}, "benchmarks": benchmarks}, handle)
        handle.close()
        self.addCleanup(pathlib.Path(handle.name).unlink)
        return handle.name

    def rounds(self, per_round, build=""):
        """Writes one output per round: per_round[i] is round i + 1's list of entries."""
        paths = []
        for index, benchmarks in enumerate(per_round):
            context = {"round": str(index + 1)}
            if build:
                context["build"] = build
            paths.append(self.write(benchmarks, context))
        return paths

    def test_takes_the_median_of_repetitions_and_merges_processes(self):
        gap = self.write([
            run("gap_buffer/svelte/manual_time", 1.0, 10.0),
            run("gap_buffer/svelte/manual_time", 9.0, 90.0),
            run("gap_buffer/svelte/manual_time", 2.0, 20.0),
            # The mean would be 40 ns: only the median may be used.
            median("gap_buffer/svelte/manual_time", 2.0, 20.0),
            {**run("gap_buffer/svelte/manual_time", 4.0, 40.0), "name": "x_mean",
             "run_type": "aggregate", "aggregate_name": "mean"},
        ])
        rope = self.write([
            run("rope/svelte/manual_time", 4.0, 40.0),
            run("gnu_rope/svelte/manual_time", 48.0, 480.0),
            run("cord/svelte/iterations:1/repeats:1/manual_time", 20.0, 200.0),
            run("rope_history/svelte/manual_time", 5.0, 500.0, bytes_per_version=1000.0),
            run("gnu_rope_history/svelte/manual_time", 2.5, 250.0, bytes_per_version=600.0),
        ])
        _, results, errors = rounds.load_results([gap, rope])
        self.assertEqual(errors, [])
        gap_buffer = results[("gap_buffer", "svelte")]
        self.assertEqual((gap_buffer.ns_per_insert.median, gap_buffer.ms.median), (20.0, 2.0))
        rope_row = results[("rope", "svelte")]
        self.assertEqual(peers.ratio_to_gap_buffer(results, rope_row).median, 2.0)
        # The best persistent peer of a replay is the faster of the two, here absl::Cord.
        self.assertEqual(peers.best_persistent_peer(results, rope_row).structure, "cord")
        self.assertAlmostEqual(peers.ratio_to_best_peer(results, rope_row).median, 0.2)
        # A history is compared with the other history only.
        history = results[("rope_history", "svelte")]
        self.assertEqual(peers.ratio_to_best_peer(results, history).median, 2.0)
        self.assertEqual(history.bytes_per_version.median, 1000.0)

        out = io.StringIO()
        targets.check_targets(results, out)
        # Exactly 2× the gap buffer and exactly 12× faster than __gnu_cxx::rope both count as
        # met; 2× misses the stretch of 1.5×.
        self.assertRegex(out.getvalue(), r"handed over / gap buffer +2\.00×  \(target ≤ 2×\)  met")
        self.assertRegex(out.getvalue(),
                         r"__gnu_cxx::rope / handed over +12\.00×  \(target ≥ 12×\)  met")
        self.assertIn("svelte     (stretch: handed over ≤ 1.5× the gap buffer: not met)",
                      out.getvalue())

    def test_iterations_of_one_round_give_one_sample_their_median(self):
        path = self.write([run("rope/svelte/manual_time", 1.0, 10.0),
                           run("rope/svelte/manual_time", 1.0, 70.0),
                           run("rope/svelte/manual_time", 1.0, 30.0)], {"round": "4"})
        _, results, _ = rounds.load_results([path])
        rope = results[("rope", "svelte")]
        self.assertEqual(list(rope.rounds), ["4"])
        self.assertEqual(rope.ns_per_insert.median, 30.0)

    def test_ratios_are_taken_within_rounds_then_their_median(self):
        # Round 2 is slow for both; the ratio of the medians (60 / 20 = 3) differs from the
        # median of the same-round ratios (2, 2.5, 5 -> 2.5, quartiles 2.25 and 3.75).
        paths = self.rounds([
            [run("rope/svelte/manual_time", 1, 40.0), run("gap_buffer/svelte/manual_time", 1, 20.0)],
            [run("rope/svelte/manual_time", 1, 250.0), run("gap_buffer/svelte/manual_time", 1, 100.0)],
            [run("rope/svelte/manual_time", 1, 60.0), run("gap_buffer/svelte/manual_time", 1, 12.0)],
        ])
        _, results, _ = rounds.load_results(paths)
        rope = results[("rope", "svelte")]
        ratio = peers.ratio_to_gap_buffer(results, rope)
        self.assertEqual((ratio.median, ratio.low, ratio.high, ratio.count), (2.5, 2.25, 3.75, 3))
        self.assertEqual((rope.ns_per_insert.median, rope.ns_per_insert.low,
                          rope.ns_per_insert.high), (60.0, 50.0, 155.0))
        self.assertEqual(ratio.text(".2f", "×"), "2.50× [2.25–3.75]")
        self.assertEqual(ratio.share(lambda value: value <= 3), "2/3")

    def test_a_structure_measured_in_fewer_rounds_pairs_only_with_those(self):
        paths = self.rounds([
            [run("cord/svelte/manual_time", 1, 90.0), run("gap_buffer/svelte/manual_time", 1, 30.0)],
            [run("gap_buffer/svelte/manual_time", 1, 1.0)],
        ])
        _, results, _ = rounds.load_results(paths)
        ratio = peers.ratio_to_gap_buffer(results, results[("cord", "svelte")])
        self.assertEqual((ratio.median, ratio.count), (3.0, 1))
        self.assertEqual(ratio.text(".2f", "×"), "3.00×")

    def test_targets_of_every_rope_row_at_their_bounds(self):
        entries = [
            run("gap_buffer/svelte/manual_time", 1, 10.0),
            run("rope/svelte/manual_time", 1, 21.0),  # 2.1× the gap buffer: missed
            run("rope_path_copy/svelte/manual_time", 1, 60.0),  # exactly 6×: met
            run("rope_cold/svelte/manual_time", 1, 31.5),  # exactly 1.5× warm; 3.15× gap
            run("gnu_rope/svelte/manual_time", 1, 480.0),  # exactly 8× path copied: met
            # Exactly 2× its memory floor: met; the cold history 1.31× warm: missed.
            run("rope_history/svelte/manual_time", 1, 100.0, bytes_per_version=600.0,
                leaf_copy_bytes_per_version=500.0, memory_floor_ns_per_version=50.0),
            run("rope_history_cold/svelte/manual_time", 1, 131.0),
            run("gnu_rope_history/svelte/manual_time", 1, 499.0, bytes_per_version=600.0),
        ]
        _, results, _ = rounds.load_results(self.rounds([entries]))
        verdicts = {target.what: target.met for target in targets.targets(results)}
        # No target on the bytes against the leaf-copy floor, none on the history's speed
        # against __gnu_cxx::rope's (both write about the same bytes per version).
        self.assertEqual(verdicts, {
            "handed over / gap buffer": False,
            "handed over, cold / gap buffer": False,
            "handed over, cold / warm": True,
            # 22.9× faster.
            "__gnu_cxx::rope / handed over": True,
            "__gnu_cxx::rope / path copied": True,
            "path copied / gap buffer": True,
            "every version kept / memory floor": True,
            "every version kept, cold / warm": False,
            # As many bytes as __gnu_cxx::rope is not fewer.
            "every version kept: bytes / __gnu_cxx::rope's": False,
        })
        out = io.StringIO()
        missed = targets.check_targets(results, out)
        self.assertEqual(len(missed), 4)
        self.assertIn("svelte: handed over / gap buffer = 2.10×", missed)
        self.assertIn("svelte: every version kept, cold / warm = 1.31×", missed)
        self.assertRegex(out.getvalue(),
                         r"every version kept / memory floor +2\.00×  \(target ≤ 2×\)  met")

    def test_verdict_follows_the_median_not_one_lucky_round(self):
        paths = self.rounds([
            [run("rope/svelte/manual_time", 1, 15.0), run("gap_buffer/svelte/manual_time", 1, 10.0)],
            [run("rope/svelte/manual_time", 1, 25.0), run("gap_buffer/svelte/manual_time", 1, 10.0)],
            [run("rope/svelte/manual_time", 1, 30.0), run("gap_buffer/svelte/manual_time", 1, 10.0)],
        ])
        _, results, _ = rounds.load_results(paths)
        out = io.StringIO()
        missed = targets.check_targets(results, out)
        self.assertEqual(missed, ["svelte: handed over / gap buffer = 2.50×"])
        self.assertIn("2.50× [2.00–2.75]  (target ≤ 2×; met in 1/3 rounds; the quartiles "
                      "straddle it)  MISSED", out.getvalue())

    def test_the_history_meets_its_floors_round_by_round(self):
        # The memory floor is timed beside the history in each round: the ratios 3, 2 and
        # 4 give 3×, where the medians alone (400 / 100) would give 4×. The leaf-copy floor
        # is the same in every round.
        def history(ns, floor_ns, bytes_per_version=900.0):
            return run("rope_history/rust23/manual_time", 1, ns,
                       bytes_per_version=bytes_per_version, leaf_copy_bytes_per_version=600.0,
                       memory_floor_ns_per_version=floor_ns)
        # The cold history's fresh-memory floor is set against the warm history of its
        # round: (300 + 30) / 300, (600 + 120) / 600 and (400 + 80) / 400.
        def cold(ns, fresh_floor_ns):
            return run("rope_history_cold/rust23/manual_time", 1, ns,
                       fresh_memory_floor_ns_per_version=fresh_floor_ns)
        paths = self.rounds([
            [history(300.0, 100.0), cold(360.0, 30.0)],
            [history(600.0, 300.0), cold(600.0, 120.0)],
            [history(400.0, 100.0), cold(600.0, 80.0)],
        ])
        _, results, _ = rounds.load_results(paths)
        row = results[("rope_history", "rust23")]
        self.assertEqual(row.leaf_copy_bytes_per_version.median, 600.0)
        self.assertEqual(row.memory_floor_ns_per_version.median, 100.0)
        verdicts = {target.what: (round(target.spread.median, 3), target.met)
                    for target in targets.targets(results)}
        self.assertEqual(verdicts, {"every version kept / memory floor": (3.0, False),
                                    "every version kept, cold / warm": (1.2, True)})
        out = io.StringIO()
        self.assertTrue(tables.print_history_floors(results, out))
        (line,) = [text for text in out.getvalue().splitlines() if text.startswith("rust23")]
        cells = [cell.strip() for cell in line.split("  ") if cell.strip()]
        self.assertEqual(cells, ["rust23", "600 B [600–600]", "900 B [900–900]",
                                 "1.50× [1.50–1.50]",
                                 "100.0 [100.0–200.0]", "400.0 [350.0–500.0]",
                                 "3.00× [2.50–3.50]", "600.0 [480.0–600.0]",
                                 "1.20× [1.10–1.35]", "80.0 [55.0–100.0]",
                                 "1.20× [1.15–1.20]"])
        # Without history rows there is no section.
        self.assertFalse(tables.print_history_floors({}, io.StringIO()))

    def test_a_second_build_has_rows_and_targets_of_its_own(self):
        default = self.rounds([[run("rope/svelte/manual_time", 1, 20.0),
                                run("gap_buffer/svelte/manual_time", 1, 10.0)]])
        second = self.rounds([[run("rope/svelte/manual_time", 1, 50.0)]], build="path_copy")
        _, results, _ = rounds.load_results(default + second)
        self.assertEqual(structures.ordered_structures(results), ["rope", "rope@path_copy",
                                                                  "gap_buffer"])
        self.assertEqual(structures.label("rope@path_copy"), "rope, handed over [path-copy build]")
        # The second build's rope is compared with the gap buffer of the same round.
        (target,) = [t for t in targets.targets(results, "@path_copy")
                     if t.what == "handed over / gap buffer"]
        self.assertEqual((target.spread.median, target.met), (5.0, False))

    def test_whole_histories_have_their_own_rows_targets_and_depths(self):
        def round_of(rope_ns, gnu_ns):
            return [
                whole("whole_gap_buffer/automerge/manual_time", 10.0),
                whole("whole_rope/automerge/manual_time", rope_ns, deepest_leaf=9.0,
                      mean_leaf_depth=7.5, insert_only_deepest_leaf=8.0,
                      insert_only_mean_leaf_depth=6.25),
                whole("whole_rope_path_copy/automerge/manual_time", 60.0),
                whole("whole_gnu_rope/automerge/manual_time", gnu_ns),
                whole("whole_rope_history/automerge/manual_time", 200.0),
                whole("whole_gnu_rope_history/automerge/manual_time", 400.0),
                run("gap_buffer/automerge/manual_time", 1, 5.0),
            ]
        # Rounds: handed over at 1.5×, 1.4× and 2× the gap buffer: median exactly 1.5×, met;
        # __gnu_cxx::rope 20×, 21.4× and 15× faster: median exactly 20×, met; path copied
        # 300/60, 300/60, 300/60 = 5×: met.
        paths = self.rounds([round_of(15.0, 300.0), round_of(14.0, 300.0),
                             round_of(20.0, 300.0)])
        _, results, errors = rounds.load_results(paths)
        self.assertEqual(errors, [])
        verdicts = {target.what: (round(target.spread.median, 3), target.met)
                    for target in targets.targets(results)}
        self.assertEqual(verdicts, {
            "whole history, handed over / gap buffer": (1.5, True),
            "whole history: __gnu_cxx::rope / handed over": (20.0, True),
            "whole history: __gnu_cxx::rope / path copied": (5.0, True),
        })
        # The insert-only table keeps its rows; the whole histories are a table of their own.
        self.assertEqual([row.structure for row in tables.table_rows(results)], ["gap_buffer"])
        out = io.StringIO()
        self.assertTrue(tables.print_whole_histories(results, out))
        def line_of(label):
            (line,) = [text for text in out.getvalue().splitlines() if f" {label}  " in text]
            return line
        self.assertIn("  1.50 [1.45–1.75]  0.050 [0.048–0.058] (__gnu_cxx::rope)",
                      line_of("rope, handed over"))
        # Kept versions are compared with __gnu_cxx::rope keeping versions, not the gap buffer.
        self.assertIn(" 0.500 [0.500–0.500] (__gnu_cxx::rope, every version kept)",
                      line_of("rope, every version kept"))
        out = io.StringIO()
        self.assertTrue(tables.print_whole_depths(results, out))
        (line,) = [text for text in out.getvalue().splitlines() if text.startswith("automerge")]
        self.assertEqual([cell.strip() for cell in line.split("  ") if cell.strip()],
                         ["automerge", "rope, handed over", "8", "6.25", "9", "7.50"])
        # Missed by a hair in every round: 1.51× the gap buffer.
        _, results, _ = rounds.load_results(self.rounds([round_of(15.1, 300.0)]))
        missed = targets.check_targets(results, io.StringIO())
        self.assertEqual(missed, ["automerge: whole history, handed over / gap buffer = 1.51×",
                                  "automerge: whole history: __gnu_cxx::rope / handed over "
                                  "= 19.87×"])

    def test_errors_are_kept_apart_from_results(self):
        path = self.write([{"name": "rope/svelte/manual_time", "run_name": "rope/svelte/manual_time",
                            "run_type": "iteration", "error_occurred": True,
                            "error_message": "final svelte document has 1 bytes, expected 2",
                            "real_time": 0, "time_unit": "ms"}])
        _, results, errors = rounds.load_results([path])
        self.assertEqual(results, {})
        self.assertEqual(errors, ["rope/svelte/manual_time: final svelte document has 1 bytes, "
                                  "expected 2"])

    def test_reads_peak_memory_and_status_from_gnu_time(self):
        text = "\tMaximum resident set size (kbytes): 12292\n\tExit status: 0\n"
        self.assertEqual(program_runs.peak_resident_kib(text), 12292)
        self.assertEqual(program_runs.exit_status(text), 0)

    def test_reads_the_programs_own_figures_and_which_run_they_come_from(self):
        self.assertEqual(
            program_runs.took_milliseconds("took 3 ms\ntook 14 ms\nnoise\ntook 0 ms\n"),
            [3, 14, 0])
        self.assertEqual(program_runs.program_build_and_round("/r/ropebench-runs/round-7"),
                         ("", "7"))
        self.assertEqual(program_runs.program_build_and_round("/r/path_copy-round-12"),
                         ("path_copy", "12"))
        self.assertEqual(program_runs.program_build_and_round("/r/ropebench-run"), ("", "1"))

    def test_program_figures_are_compared_with_the_warm_replay_of_their_round(self):
        results_dir = tempfile.TemporaryDirectory()
        self.addCleanup(results_dir.cleanup)
        run_dirs = []
        for round_name, took in (("1", [2, 4, 6, 6]), ("2", [4, 4, 6, 6])):
            run_dir = pathlib.Path(results_dir.name, f"round-{round_name}")
            run_dir.mkdir()
            run_dir.joinpath("stdout.txt").write_text(
                "".join(f"took {ms} ms\n" for ms in took))
            run_dir.joinpath("time.txt").write_text(
                "\tMaximum resident set size (kbytes): 1000\n\tExit status: 0\n")
            for trace in structures.TRACES:
                run_dir.joinpath(f"{trace}_gap.txt").write_text(trace)
            run_dirs.append(str(run_dir))
        # Warm svelte: 2 ms in round 1, 1 ms in round 2: ratios 1 and 4, median 2.5; the
        # others 4 ms: automerge at exactly 1.5× is met.
        paths = self.rounds([[run(f"rope/{trace}/manual_time", 2.0 if trace == "svelte" else 4.0,
                                  1.0) for trace in structures.TRACES],
                             [run(f"rope/{trace}/manual_time", 1.0 if trace == "svelte" else 4.0,
                                  1.0) for trace in structures.TRACES]])
        _, results, _ = rounds.load_results(paths)
        out = io.StringIO()
        missed, problems = program_runs.report_program(run_dirs, results, False, out)
        self.assertEqual(problems, [])
        self.assertEqual(missed, ["svelte: ropebench took 2.50× the warm median"])
        self.assertIn("took 3.0 ms [2.5–3.5]", out.getvalue())
        self.assertIn("2 fresh runs", out.getvalue())
        # With the reference data, the result files must be the reference documents.
        _, problems = program_runs.report_program(run_dirs[:1], results, True, io.StringIO())
        self.assertEqual(len(problems), 4)


if __name__ == "__main__":
    unittest.main()
