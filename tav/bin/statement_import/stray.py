"""Quotes a delimited file opens and never closes: a cell quoted across line breaks that swallows rows is a stray
quote, which the rows around it say."""

from .columns import carries_day_and_amount

# The lines a quoted cell may run over and still be a text written over a few lines (an address, a note).
MAX_QUOTED_LINES = 20


def _open_at_end(line, delim, quoted):
    """Where the CSV reader stands at the end of `line` (a quoted cell left open or not, `quoted` at its start), and
    the place of the quote that opened a cell left open there (None when it opened on an earlier line)."""
    state = "quoted" if quoted else "start"
    opened = None
    for i, ch in enumerate(line):
        if state == "start":
            if ch == '"':
                state, opened = "quoted", i
            elif ch != delim:
                state = "field"
        elif state == "field":
            if ch == delim:
                state = "start"
        elif state == "quoted":
            if ch == '"':
                state = "quote"
        else:   # a quote inside a quoted cell: doubled, the cell's end, or a quote of the text
            state = "quoted" if ch == '"' else "start" if ch == delim else "field"
    return state == "quoted", opened if state == "quoted" else None


def stray_quotes(text, delim):
    """`text` with every quote that opens a cell and is never closed where it should be made a character of its
    cell, and the numbers of the lines that hold one: a quoted cell that would run to the end of the file, over more
    than MAX_QUOTED_LINES lines, or over a line that is a row on its own (as many cells as most lines, a day and an
    amount). The lines stay where they are."""
    if '"' not in text:
        return text, []
    lines = text.split("\n")
    gaps = _usual_gaps(lines, delim)
    named = []
    quoted = False
    start = opened = None
    i = 0
    while True:
        if i == len(lines):
            if not quoted:
                break
            quoted = _stray(lines, start, opened, named)
            i = start   # the line again: a later cell of it may open a quote of its own
            continue
        line = lines[i]
        if not quoted and '"' not in line:
            i += 1
            continue
        quoted, at = _open_at_end(line, delim, quoted)
        if at is not None:
            start, opened = i, at
        elif quoted and (i - start > MAX_QUOTED_LINES or line.count(delim) == gaps and
                         carries_day_and_amount(line.split(delim))):
            quoted = _stray(lines, start, opened, named)
            i = start
            continue
        i += 1
    return ("\n".join(lines) if named else text), sorted(set(named))


def _usual_gaps(lines, delim):
    """The count of delimiters most of the file's lines hold (its rows'), counted plainly."""
    counts = {}
    for line in lines[:1000]:
        if line.strip():
            n = line.count(delim)
            counts[n] = counts.get(n, 0) + 1
    return max(counts, key=lambda n: (counts[n], n)) if counts else 0


def _stray(lines, start, opened, named):
    """Make the quote at `opened` of line `start` a character of its cell (a blank before it keeps the reader from
    taking it for an opening quote; cells are read trimmed); returns the reader's state after it: no cell open."""
    line = lines[start]
    lines[start] = line[:opened] + " " + line[opened:]
    named.append(start + 1)
    return False


_SEPARATORS = (",", ";", "\t", "|")


def other_separators(text, delim):
    """`text` with the lines written with another separator than the file's (a first or last row from another
    export, lines of mixed separators) written with the file's (a cell that holds the file's own quoted), where the
    other cuts the line into as many cells as the table's lines and a day and an amount stand among them; and the
    numbers of those lines with the separator each had. The lines stay where they are."""
    if not any(other in text for other in _SEPARATORS if other != delim):
        return text, []
    lines = text.split("\n")
    counts = {}
    for line in lines:
        if line.strip() and '"' not in line:
            n = line.count(delim)
            counts[n] = counts.get(n, 0) + 1
    if not counts:
        return text, []
    gaps = max(counts, key=lambda n: (counts[n] * n, n))
    if not gaps:
        return text, []
    named = []
    # the table starts at the first line of its width: a line above it is the file's preamble
    first = next(i for i, line in enumerate(lines) if '"' not in line and line.count(delim) == gaps)
    for i, line in enumerate(lines[first + 1:], first + 1):
        if '"' in line or line.count(delim) >= gaps or not line.strip():
            continue
        for other in _SEPARATORS:
            if other == delim or line.count(other) != gaps:
                continue
            cells = line.split(other)
            if carries_day_and_amount(cells):
                lines[i] = delim.join('"%s"' % c if delim in c else c for c in cells)
                named.append((i + 1, other))
                break
    return ("\n".join(lines) if named else text), named
