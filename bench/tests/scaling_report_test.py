"""Checks the scaling report's estimate of what to skip, and its checks of the documents."""

import pathlib
import stat
import sys
import tempfile
import textwrap
import unittest

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent.parent / "reports"))
import scaling_report  # noqa: E402


def point(structure, scenario, copies, *runs):
    made = scaling_report.Point(structure, scenario, copies)
    made.runs = list(runs)
    return made


class EstimateTest(unittest.TestCase):
    def test_growth_from_the_halves_of_one_replay(self):
        # The second half sees a document three times as long: a cost ∝ length shows 3×.
        cases = [((100.0, 300.0), 10.0), ((100.0, 100.0), 1.0), ((100.0, 80.0), 1.0),
                 ((100.0, 173.2050808), 10 ** 0.5)]
        for (first, second), growth in cases:
            run = {"first_half_ns_per_insert": first, "second_half_ns_per_insert": second}
            self.assertAlmostEqual(scaling_report.growth_from_halves(run), growth, places=5,
                                   msg=(first, second))
        self.assertEqual(scaling_report.growth_from_halves({}), 1.0)

    def test_estimate_of_the_next_size(self):
        halves = {"first_half_ns_per_insert": 10.0, "second_half_ns_per_insert": 30.0}
        cases = [
            # Concatenated copies: ten times the inserts at the same cost.
            (point("gap_buffer", "concatenated", 1, {"seconds": 2.0, **halves}), None, 20.0),
            # Random positions: the halves say the cost grows tenfold.
            (point("gap_buffer", "random", 1, {"seconds": 2.0, **halves}), None, 200.0),
            # Two sizes known: their measured growth, never below 1.
            (point("rope", "random", 10, {"seconds": 3.0, "ns_per_insert": 150.0}),
             point("rope", "random", 1, {"seconds": 0.1, "ns_per_insert": 100.0}), 45.0),
            (point("rope", "concatenated", 10, {"seconds": 3.0, "ns_per_insert": 90.0}),
             point("rope", "concatenated", 1, {"seconds": 0.1, "ns_per_insert": 100.0}), 30.0),
        ]
        for smaller, smallest, seconds in cases:
            self.assertAlmostEqual(scaling_report.estimate_seconds(smaller, smallest)[0], seconds,
                                   msg=(smaller.structure, smaller.scenario))


class MeasureTest(unittest.TestCase):
    """Runs measure() against a stand-in benchmark whose times are given per structure."""

    def fake_binary(self):
        folder = tempfile.TemporaryDirectory()
        self.addCleanup(folder.cleanup)
        path = pathlib.Path(folder.name, "fake_scaling")
        path.write_text(textwrap.dedent(f"""\
            #!{sys.executable}
            import json, sys
            args = dict(zip(sys.argv[1::2], sys.argv[2::2]))
            copies = int(args["--copies"])
            # rope: 0.1 s per copy; std_string: 7 s at 1x; gap_buffer stops at 10x.
            seconds = {{"rope": 0.1 * copies, "std_string": 7.0 * copies}}.get(
                args["--structure"], 1.0 * copies)
            run = {{"structure": args["--structure"], "scenario": args["--scenario"],
                    "copies": copies, "seconds": seconds, "inserts": 1000 * copies,
                    "planned_inserts": 1000 * copies, "ns_per_insert": seconds * 1e6 / copies,
                    "document_bytes": 10 * copies, "sha256": "same", "problem": ""}}
            if args["--structure"] == "gap_buffer" and copies == 10:
                run.update({{"stopped": True, "inserts": 2500, "seconds": 60.0}})
            print(json.dumps(run))
            """))
        path.chmod(path.stat().st_mode | stat.S_IXUSR)
        return str(path)

    def test_skips_by_estimate_and_by_the_deadline_and_after_a_skip(self):
        old_structures, old_scenarios = scaling_report.STRUCTURES, scaling_report.SCENARIOS
        self.addCleanup(setattr, scaling_report, "STRUCTURES", old_structures)
        self.addCleanup(setattr, scaling_report, "SCENARIOS", old_scenarios)
        scaling_report.STRUCTURES = {"rope": "rope", "std_string": "std::string",
                                     "gap_buffer": "gap buffer"}
        scaling_report.SCENARIOS = {"concatenated": "concatenated"}
        points = scaling_report.measure(self.fake_binary(), [1, 10, 100], {1: 2}, lambda _: None)
        found = {(p.structure, p.copies): p for p in points}
        self.assertEqual(len(found[("rope", 1)].runs), 2)
        self.assertEqual(len(found[("rope", 100)].runs), 1)
        self.assertIsNone(found[("rope", 100)].skipped)
        # 7 s at 1x: 70 s estimated at 10x.
        self.assertIn("estimated at 70 s", found[("std_string", 10)].skipped)
        self.assertEqual(found[("std_string", 10)].runs, [])
        self.assertIn("skipped at 10×", found[("std_string", 100)].skipped)
        # 10 s estimated at 10x, but the benchmark stopped it at the deadline.
        self.assertIn("stopped after 60 s at 25% of the inserts", found[("gap_buffer", 10)].skipped)
        self.assertEqual(found[("gap_buffer", 10)].done, [])
        self.assertIn("skipped at 10×", found[("gap_buffer", 100)].skipped)
        text = scaling_report.table(points, {})
        self.assertIn("estimated at 70 s", text)


class DocumentsTest(unittest.TestCase):
    def test_random_documents_must_agree_and_match_the_gap_buffer(self):
        cases = [
            ({"gap_buffer": "a", "rope": "a", "gnu_rope": "a"}, [],
             "every structure's document equals the gap buffer's"),
            ({"rope": "a", "rope_path_copy": "a"}, [],
             "gap buffer skipped: rope, rope_path_copy agree with each other"),
            ({"rope": "a"}, [], "only rope ran: not compared"),
            ({"gap_buffer": "a", "rope": "b"}, ["random 1×: the structures disagree"], None),
        ]
        for digests, problems, note in cases:
            points = [point(name, "random", 1, {"sha256": digest})
                      for name, digest in digests.items()]
            found, notes = scaling_report.check_documents(points)
            self.assertEqual([p[:len(problems[0])] for p in found] if problems else found,
                             problems, digests)
            self.assertEqual(notes.get(1), note, digests)

    def test_a_wrong_concatenated_document_is_a_problem(self):
        points = [point("rope", "concatenated", 10, {"problem": "copy 3 differs"}),
                  point("gap_buffer", "concatenated", 10, {"problem": ""})]
        found, _ = scaling_report.check_documents(points)
        self.assertEqual(found, ["concatenated 10× rope: copy 3 differs"])


if __name__ == "__main__":
    unittest.main()
