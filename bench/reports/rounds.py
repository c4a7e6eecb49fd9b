"""Reading the round outputs: the JSON documents of the benchmark processes (Google
Benchmark's, from ropebench_comparison, and ropebench_cold's, which have the same form),
one per process and round, merged into one Result per structure and trace."""

import json
import pathlib

import structures
from spread import spread_of

TO_MS = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}

# The rope's leaf depths that the whole-history rows report.
DEPTH_FIELDS = ["deepest_leaf", "mean_leaf_depth", "insert_only_deepest_leaf",
                "insert_only_mean_leaf_depth"]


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
        self.fresh_memory_floor_ns_per_version = entry.get("fresh_memory_floor_ns_per_version")
        self.ns_per_patch = entry.get("ns_per_patch")
        self.faults_per_patch = entry.get("minor_faults_per_patch")
        for field in DEPTH_FIELDS:
            setattr(self, field, entry.get(field))


def _spread_of_field(field):
    """A Result's property: the Spread of one figure of its samples over the rounds."""
    return property(lambda result: result.spread(field))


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
        return structures.kind(self.structure)

    @property
    def runs(self):
        return len(self.rounds)

    def spread(self, field):
        return spread_of(getattr(sample, field) for sample in self.rounds.values())

    ms = _spread_of_field("ms")
    ns_per_insert = _spread_of_field("ns_per_insert")
    bytes_per_version = _spread_of_field("bytes_per_version")
    faults_per_insert = _spread_of_field("faults_per_insert")
    leaf_copy_bytes_per_version = _spread_of_field("leaf_copy_bytes_per_version")
    memory_floor_ns_per_version = _spread_of_field("memory_floor_ns_per_version")
    fresh_memory_floor_ns_per_version = _spread_of_field("fresh_memory_floor_ns_per_version")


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
