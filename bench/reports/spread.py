"""Figures over the rounds: the median of some values with their quartiles, and the ratio
of two structures taken within each round that measured both.

A noisy minute that slows one round moves both sides of a same-round ratio, which is why
the report compares structures only within a round."""

import statistics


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


def fmt(spread, layout, unit=""):
    return "—" if spread is None else spread.text(layout, unit)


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
