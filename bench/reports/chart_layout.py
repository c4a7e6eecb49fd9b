"""Keeping the benchmark charts readable: legend texts that matplotlib shows, legends
given as many columns as their room allows, value labels moved apart where they would
overlap, and a check that finds any label another label or a legend hides, any legend on
a plot and anything off the figure.

Every measure is taken from a drawn figure (Agg), in display pixels."""


def legend_text(text):
    """The text as a legend shows it: matplotlib leaves out of legends every label that
    starts with an underscore."""
    return "libstdc++ " + text if text.startswith("_") else text


def renderer_of(figure):
    figure.canvas.draw()
    return figure.canvas.get_renderer()


def fit_legend(make, width, renderer, columns):
    """The legend make(ncol) gives with the most columns (at most `columns`) that is no
    wider than `width` pixels; one column when none is."""
    for ncol in range(max(columns, 1), 0, -1):
        legend = make(ncol)
        if ncol == 1 or legend.get_window_extent(renderer).width <= width:
            return legend
        legend.remove()
    raise AssertionError("unreachable")


def _overlap(a, b, slack=0.5):
    return (a.x0 + slack < b.x1 and b.x0 + slack < a.x1 and
            a.y0 + slack < b.y1 and b.y0 + slack < a.y1)


def spread_apart(annotations, renderer, gap=1.0):
    """Moves annotations placed in offset points upwards, the lowest first, until no two
    of them overlap."""
    placed = []  # (annotation, box) already settled
    for annotation in sorted(annotations, key=lambda a: a.get_window_extent(renderer).y0):
        box = annotation.get_window_extent(renderer)
        moved = True
        while moved:
            moved = False
            for _, other in sorted(placed, key=lambda entry: entry[1].y0):
                if _overlap(box, other):
                    pixels = other.y1 + gap - box.y0
                    dx, dy = annotation.xyann
                    annotation.xyann = (dx, dy + pixels * 72.0 / annotation.figure.dpi)
                    box = annotation.get_window_extent(renderer)
                    moved = True
        placed.append((annotation, box))


def _visible_tick_labels(axis, view):
    low, high = sorted(view)
    labels = []
    for minor in (False, True):
        for location, label in zip(axis.get_ticklocs(minor=minor),
                                   axis.get_ticklabels(minor=minor)):
            if label.get_visible() and label.get_text() and low <= location <= high:
                labels.append(label)
    return labels


def _labels(figure):
    """(what it is, artist) for every label the figure shows, and its legends apart."""
    texts, legends = [], []
    texts += [("figure text", text) for text in figure.texts]  # the suptitle among them
    legends += [("figure legend", legend) for legend in figure.legends]
    for axes in figure.axes:
        name = axes.get_title() or "a plot"
        for text in (axes.title, axes._left_title, axes._right_title, axes.xaxis.label,
                     axes.yaxis.label):
            texts.append((f"label of {name}", text))
        texts += [(f"tick of {name}", label)
                  for label in _visible_tick_labels(axes.xaxis, axes.get_xlim())]
        texts += [(f"tick of {name}", label)
                  for label in _visible_tick_labels(axes.yaxis, axes.get_ylim())]
        texts += [(f"label in {name}", text) for text in axes.texts]
        if axes.get_legend() is not None:
            legends.append((f"legend of {name}", axes.get_legend()))
    texts = [(what, text) for what, text in texts if text.get_visible() and text.get_text()]
    return texts, legends


def hidden_labels(figure):
    """One line per label that another label or a legend overlaps, per legend that lies
    on a plot and per label or legend that runs off the figure; empty when all is clear."""
    renderer = renderer_of(figure)
    texts, legends = _labels(figure)
    items = [(f"{what} '{text.get_text()[:40]}'", text.get_window_extent(renderer))
             for what, text in texts]
    items += [(what, legend.get_window_extent(renderer)) for what, legend in legends]
    whole = figure.bbox
    problems = []
    for name, box in items:
        if box.x0 < whole.x0 - 0.5 or box.y0 < whole.y0 - 0.5 or box.x1 > whole.x1 + 0.5 \
                or box.y1 > whole.y1 + 0.5:
            problems.append(f"off the figure: {name}")
    for i, (name, box) in enumerate(items):
        for other_name, other in items[i + 1:]:
            if _overlap(box, other):
                problems.append(f"overlap: {name} and {other_name}")
    for name, legend in legends:
        box = legend.get_window_extent(renderer)
        for axes in figure.axes:
            if _overlap(box, axes.get_window_extent(renderer)):
                problems.append(f"on the plot '{axes.get_title()}': {name}")
    return problems
