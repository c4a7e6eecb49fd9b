"""Text tables: cells in columns as wide as their widest cell, two spaces apart, numbers
right-aligned, a rule of dashes under the header and no trailing blanks."""


def column_widths(header, rows):
    return [max(len(row[i]) for row in rows + [header]) for i in range(len(header))]


def render_row(cells, widths, numeric):
    """One line of cells; the columns whose index is in `numeric` are right-aligned."""
    return "  ".join(cell.rjust(widths[i]) if i in numeric else cell.ljust(widths[i])
                     for i, cell in enumerate(cells)).rstrip()


def rule(widths):
    return "  ".join("-" * width for width in widths)


def render_columns(header, lines, numeric, out):
    """Prints rows of cells in columns, numbers right-aligned; a row of empty cells is an
    empty line."""
    widths = column_widths(header, lines)
    print(render_row(header, widths, numeric), file=out)
    print(rule(widths), file=out)
    for row in lines:
        print(render_row(row, widths, numeric), file=out)
