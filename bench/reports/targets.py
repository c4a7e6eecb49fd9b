"""The targets the rope rows are held to, judged on the median of the same-round ratios,
with in how many rounds each held."""

from spread import same_round_ratio
from structures import BUILD_LABELS, TRACES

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


# The same-round ratios held to a target, in the order they are printed: what, numerator,
# denominator, the figure compared (numerator's, denominator's), the bound, whether the
# ratio must be at least the bound (else at most), and whether equal to it misses. The
# project's rope rows (names starting "rope" or "whole_rope") are those of the build judged.
RATIO_TARGETS = [
    ("handed over / gap buffer", "rope", "gap_buffer", ("ns_per_insert", None),
     TARGET_HANDED_OVER_TIMES_GAP_BUFFER, False, False),
    ("handed over, cold / gap buffer", "rope_cold", "gap_buffer", ("ns_per_insert", None),
     TARGET_HANDED_OVER_TIMES_GAP_BUFFER, False, False),
    ("handed over, cold / warm", "rope_cold", "rope", ("ns_per_insert", None),
     TARGET_COLD_TIMES_WARM, False, False),
    ("__gnu_cxx::rope / handed over", "gnu_rope", "rope", ("ns_per_insert", None),
     TARGET_HANDED_OVER_TIMES_FASTER_THAN_GNU_ROPE, True, False),
    ("__gnu_cxx::rope / path copied", "gnu_rope", "rope_path_copy", ("ns_per_insert", None),
     TARGET_PATH_COPY_TIMES_FASTER_THAN_GNU_ROPE, True, False),
    ("path copied / gap buffer", "rope_path_copy", "gap_buffer", ("ns_per_insert", None),
     TARGET_PATH_COPY_TIMES_GAP_BUFFER, False, False),
    ("every version kept / memory floor", "rope_history", "rope_history",
     ("ns_per_insert", "memory_floor_ns_per_version"), TARGET_HISTORY_TIMES_MEMORY_FLOOR,
     False, False),
    ("every version kept, cold / warm", "rope_history_cold", "rope_history",
     ("ns_per_insert", None), TARGET_HISTORY_COLD_TIMES_WARM, False, False),
    ("every version kept: bytes / __gnu_cxx::rope's", "rope_history", "gnu_rope_history",
     ("bytes_per_version", None), 1.0, False, True),
    ("whole history, handed over / gap buffer", "whole_rope", "whole_gap_buffer",
     ("ns_per_patch", None), TARGET_WHOLE_HANDED_OVER_TIMES_GAP_BUFFER, False, False),
    ("whole history: __gnu_cxx::rope / handed over", "whole_gnu_rope", "whole_rope",
     ("ns_per_patch", None), TARGET_WHOLE_HANDED_OVER_TIMES_FASTER_THAN_GNU_ROPE, True, False),
    ("whole history: __gnu_cxx::rope / path copied", "whole_gnu_rope", "whole_rope_path_copy",
     ("ns_per_patch", None), TARGET_WHOLE_PATH_COPY_TIMES_FASTER_THAN_GNU_ROPE, True, False),
]


def targets(results, suffix=""):
    """Every target that the results can decide, for the rope rows of one build."""
    def get(structure, trace):
        own = structure.startswith(("rope", "whole_rope"))
        return results.get((structure + suffix if own else structure, trace))

    found = []
    for trace in TRACES:
        for what, numerator, denominator, figures, bound, at_least, strict in RATIO_TARGETS:
            spread = same_round_ratio(get(numerator, trace), get(denominator, trace), *figures)
            if spread is not None:
                found.append(Target(trace, what, spread, bound, at_least, strict=strict))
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
