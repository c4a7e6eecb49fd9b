"""Checks that report.py reads the numbers Google Benchmark wrote, not some other ones."""

import io
import json
import pathlib
import sys
import tempfile
import unittest

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent.parent))
import report  # noqa: E402


def run(name, real_time, ns_per_insert, **extra):
    entry = {"name": name, "run_name": name, "run_type": "iteration", "real_time": real_time,
             "time_unit": "ms", "ns_per_insert": ns_per_insert, "inserts": 1000.0}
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
            run("rope/svelte/manual_time", 6.0, 60.0),
            run("gnu_rope/svelte/manual_time", 30.0, 300.0),
            run("cord/svelte/iterations:1/repeats:1/manual_time", 20.0, 200.0),
            run("rope_history/svelte/manual_time", 5.0, 500.0, bytes_per_version=1000.0),
            run("gnu_rope_history/svelte/manual_time", 2.5, 250.0, bytes_per_version=600.0),
        ])
        _, results, errors = report.load_results([gap, rope])
        self.assertEqual(errors, [])
        gap_buffer = results[("gap_buffer", "svelte")]
        self.assertEqual((gap_buffer.runs, gap_buffer.ns_per_insert, gap_buffer.ms), (3, 20.0, 2.0))
        rope_row = results[("rope", "svelte")]
        self.assertEqual(report.ratio_to_gap_buffer(results, rope_row), 3.0)
        # The best persistent peer of a replay is the faster of the two, here absl::Cord.
        self.assertEqual(report.best_persistent_peer(results, rope_row).structure, "cord")
        self.assertAlmostEqual(report.ratio_to_best_peer(results, rope_row), 0.3)
        # A history is compared with the other history only.
        history = results[("rope_history", "svelte")]
        self.assertEqual(report.ratio_to_best_peer(results, history), 2.0)
        self.assertEqual(history.bytes_per_version, 1000.0)

        out = io.StringIO()
        missed = report.check_targets(results, out)
        # Exactly 3× the gap buffer and exactly 5× faster than __gnu_cxx::rope both count as met.
        self.assertEqual(missed, [])
        self.assertIn("__gnu_cxx::rope / rope =   5.00×", out.getvalue())

    def test_errors_are_kept_apart_from_results(self):
        path = self.write([{"name": "rope/svelte/manual_time", "run_name": "rope/svelte/manual_time",
                            "run_type": "iteration", "error_occurred": True,
                            "error_message": "final svelte document has 1 bytes, expected 2",
                            "real_time": 0, "time_unit": "ms"}])
        _, results, errors = report.load_results([path])
        self.assertEqual(results, {})
        self.assertEqual(errors, ["rope/svelte/manual_time: final svelte document has 1 bytes, "
                                  "expected 2"])

    def test_reads_peak_memory_and_status_from_gnu_time(self):
        text = "\tMaximum resident set size (kbytes): 12292\n\tExit status: 0\n"
        self.assertEqual(report.peak_resident_kib(text), 12292)
        self.assertEqual(report.exit_status(text), 0)


if __name__ == "__main__":
    unittest.main()
