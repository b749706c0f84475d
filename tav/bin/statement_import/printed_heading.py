"""The heading lines of a printed statement as cells that start with their label, for facts.note_heading: a page
sets a label anywhere in a line ("Everyday Checking   Account number 000123456789", "Sort code 12-34-56   Account
number 12345678", "Betaalrekening IBAN NL91 ABNA 0417 1643 00"), and writes a number's tail in words ("Account
ending in 3318"). An IBAN that fails its check digits is named in a note, not taken and not dropped silently."""

import re

from .facts import _iban_holds, label, note_heading
from .words import ACCOUNT_LABELS

# "ending in 3318", "endet auf 3318", "se terminant par 3318", "eindigend op 3318", "terminada en 3318"
_ENDING = re.compile(r"\b(?:ending(?: in| with)?|endet auf|endend auf|se terminant par|finissant par|"
                     r"eindigend op|eindigt op|terminada en|terminante en|che termina con|terminada em)\s+(\d{4})\b",
                     re.IGNORECASE)
_CELLS = re.compile(r"\t| {2,}")
_IBAN_SHAPE = re.compile(r"(?<![A-Z0-9])([A-Z]{2}\d{2}(?: ?[A-Z0-9]{4}){2,7}(?: ?[A-Z0-9]{1,3})?)(?![A-Z0-9])")
_NUMBER_LABELS = sorted((w for k in ("number", "card number", "card") for w in ACCOUNT_LABELS[k]),
                        key=len, reverse=True)
_LABEL_INSIDE = re.compile(r"(?<![\w])(?:%s)(?![\w])" % "|".join(re.escape(w) for w in _NUMBER_LABELS))


def note_text_heading(st):
    """facts.note_heading for a printed statement, from its lines before its first row (st.heading), each line as
    heading_rows gives it; and a note for each IBAN there that fails its check digits."""
    if st.heading is None:
        return
    before, st.heading = st.heading, None
    note_heading(st, [cells for line in before for cells in heading_rows(line)])
    for n, iban in failed_ibans(before):
        st.notes.append("the IBAN %s on line %d does not pass its check digits: it was not taken as the account's "
                        "number" % (iban, n))


def heading_rows(line):
    """The cells of one heading line, and after them the same line from each later label on, with the words before
    that label as its last cell."""
    line = _ENDING.sub(lambda m: "****" + m.group(1), line.replace("\u00a0", " "))
    cells = [c.strip() for c in _CELLS.split(line) if c.strip()]
    rows = [cells] if cells else []
    for i, cell in enumerate(cells):
        # a label set inside a line is read where a number follows it ("Relevé de compte" names nothing)
        m = next((m for m in _LABEL_INSIDE.finditer(label(cell)) if (i or m.start()) and
                  re.search(r"[\d*]", " ".join([label(cell)[m.end():]] + cells[i + 1:i + 2]))), None)
        at = _start_of(cell, m.start()) if m else None
        if at is None:
            continue
        before = " ".join(cells[:i] + [cell[:at].strip()]).strip()
        rows.append([cell[at:]] + cells[i + 1:] + ([before] if before else []))
    return rows


def _start_of(cell, folded_at):
    """Where in `cell` the word that starts at `folded_at` words of its label form starts (labels drop marks, so
    count words)."""
    k = len(label(cell)[:folded_at].split())
    words = list(re.finditer(r"[^\s.:#°º*()\-–/]+", cell))
    return words[k].start() if k < len(words) else None


def failed_ibans(lines):
    """Texts written as IBANs whose check digits fail, with their line: [(line number, the IBAN as written)]."""
    out = []
    for n, line in enumerate(lines, 1):
        for m in _IBAN_SHAPE.finditer(line.upper()):
            compact = m.group(1).replace(" ", "")
            if 15 <= len(compact) <= 34 and not _iban_holds(compact):
                out.append((n, m.group(1)))
    return out
