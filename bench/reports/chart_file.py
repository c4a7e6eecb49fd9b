"""Writing a chart to a PNG file with Debian's matplotlib (python3-matplotlib), and saying
on standard error when matplotlib is missing or the chart hides a label."""

import sys

import chart_layout


def write(path, draw, program):
    """Writes the figure draw(pyplot) returns; returns False, having said why, when
    matplotlib is not there. `program` names the report in what it says."""
    try:
        import matplotlib

        matplotlib.use("Agg")
        import matplotlib.pyplot as plt
    except ImportError:
        print(f"{program}: no chart: matplotlib is not installed (Debian: python3-matplotlib)",
              file=sys.stderr)
        return False
    figure = draw(plt)
    figure.savefig(path)
    for problem in chart_layout.hidden_labels(figure):
        print(f"{program}: the chart hides a label: {problem}", file=sys.stderr)
    plt.close(figure)
    return True
