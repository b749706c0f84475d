"""Reading a printed statement (a text statement, or the text of a PDF's pages with each piece at its column) as a
person reads it.

The lines that start with a day and hold an amount are the rows. A number is known by the column it stands in:
the amounts of all rows, placed by their character columns, fall into a few columns; a column whose numbers follow
the rows one after another is the running balance; two columns of which each row fills one are money out and money
in, told apart by the balances the statement prints (a running balance, or its opening and closing balance, add up
one way only), and only where the balances cannot tell by the words above them. Where nothing in the file tells,
the file is refused with what it leaves open. A text written without columns (a line's amounts standing at its
end, wherever the description ends) is read by the order of its amounts: the last of two is the balance.

The lines that state a balance (opening, previous, new, closing, brought or carried forward, in the languages of
words.PRINTED_BALANCES) are facts of the statement: its opening and closing balance, and balances on the way that
the rows are checked against; a total is never a row. A box's balance may stand under its label rather than beside
it; the totals of money in and out a box or a total line prints are checked against the rows (the import says
whether they agree, and a total that does not keeps them from tying). A line with no day and no amount that stands
under a row's description continues it; a line with an amount but no day inside the table is named as left out.
"""

import re

import tavlib

from .days import (MONTH_WORD, day_of, day_without_year, days_in_line, fold_in_place, read_day, settle_order,
                   words_days)
from .statement import READING_AT, ImportFailure, Statement, amount_marker, note_amount_text, note_currency
from .text import FULL_DATE_RE, AMOUNT_FORM, NUMBER, SPACED_NUMBER, note_stated_period, period_texts
from .words import (CURRENCY_CODES, HEADER_WORDS, PRINTED_BALANCES, PRINTED_DAILY_BALANCES, PRINTED_OWING,
                    PRINTED_TOTAL_FILLERS, PRINTED_TOTAL_WAYS, PRINTED_TOTALS)

# The day a row starts with: 2026-01-05, 05/01, 05/01/2026, 05.01., 05.01.2026, 05-01-2026, 5 Jan, 5. Januar 2026,
# 5 janv., Jan 5, January 5, 2026.
_DAY_LEAD = re.compile(
    r"(?P<date>\d{4}(?P<ysep>[-/.:])\d{1,2}(?P=ysep)\d{1,2}|\d{1,2} ?/ ?\d{1,2}(?:/\d{2,4})?|\d{1,2}\.\d{1,2}\.(?:\d{2,4})?|"
    r"\d{1,2}-\d{1,2}-\d{2,4}|\d{1,2}\.?[ -]" + MONTH_WORD + r"\.?(?:[ -,]+\d{4}|[ -]\d{2}(?!\d))?|"
    + MONTH_WORD + r"\.? \d{1,2}(?:,? \d{4})?)(?=\s|$)", re.IGNORECASE)
# (a text layer made by character recognition may put a blank before the decimal mark: "702 .10")
_LOOSE_MARK = r"\d{1,3}(?:,\d{3})* \.\d{2}|\d{1,3}(?:\.\d{3})* ,\d{2}"
# The other ways a printed amount carries its direction: CR or DR before it, a plus after it ("480.00+"), S or H
# (Soll, Haben) after a number with a decimal comma ("950,00 S"), and a capital C or D after it ("46.00 C")
_COMMA_NUMBER = r"\d{1,3}(?:\.\d{3})+,\d{2}|\d{1,3}(?: \d{3})+,\d{2}|\d+,\d{2}"
# and, after a number with a decimal point, a balance's mark: S (a sub-total, the balance so far) or OD (overdrawn)
_POINT_NUMBER = r"\d{1,3}(?:,\d{3})+\.\d{2}|\d+\.\d{2}"
_PRINTED_SIGNS = (r"|(?:CR|DR)\s?(?:[$£€]\s?)?(?:{number})|(?:[$£€]\s?)?(?:{number})\s?\+"
                  r"|(?:" + _COMMA_NUMBER + r")\s?(?:Soll|Haben|S|H)(?![\w])"
                  r"|(?:[$£€]\s?)?(?:{number})\s?(?-i:C|D)(?![\w])"
                  r"|(?:" + _POINT_NUMBER + r")\s?(?:OD/S|OD|S)(?![\w/])")
_AMOUNT_CELL = re.compile(
    AMOUNT_FORM.format(number=SPACED_NUMBER + "|" + _LOOSE_MARK + "|" + NUMBER)
    + _PRINTED_SIGNS.replace("{number}", SPACED_NUMBER + "|" + NUMBER), re.IGNORECASE)
_AMOUNT_TAIL = re.compile(r"(?:^|(?<=\s))(" + AMOUNT_FORM.format(number=NUMBER)
                          + _PRINTED_SIGNS.replace("{number}", NUMBER) + r")$", re.IGNORECASE)
_SIGN_BEFORE = re.compile(r"(CR|DR)\s?(.+)", re.IGNORECASE)
_SIGN_WORD_AFTER = re.compile(r"(.*\d)\s?(Soll|Haben|S|H)", re.IGNORECASE)
_SIGN_LETTER_AFTER = re.compile(r"(.*\d)\s?([CD])")
_BALANCE_MARK_AFTER = re.compile(r"(.*\.\d\d)\s?(OD/S|OD|S)", re.IGNORECASE)


def _signed_form(text):
    """An amount text in the form the amount reader takes: "CR 12.00" as "12.00 CR", "480.00+" as "+480.00",
    "950,00 S" as "950,00 DR", "2.800,00 H" as "2.800,00 CR", and "46.00 C" and "306.00 D" as CR and DR; a balance
    marked as a sub-total, "233.38 S", as "233.38", and one marked overdrawn, "12.50 OD", as "12.50 DR"."""
    m = _SIGN_BEFORE.fullmatch(text)
    if m:
        return m.group(2) + " " + m.group(1).upper()
    if text.endswith("+"):
        return "+" + text[:-1].rstrip()
    m = _BALANCE_MARK_AFTER.fullmatch(text)
    if m:
        return m.group(1) + (" DR" if m.group(2).upper().startswith("OD") else "")
    m = _SIGN_WORD_AFTER.fullmatch(text)
    if m:
        return m.group(1) + (" DR" if m.group(2)[:1] in "Ss" else " CR")
    m = _SIGN_LETTER_AFTER.fullmatch(text)
    if m:
        return m.group(1) + (" CR" if m.group(2) == "C" else " DR")
    return text


# An amount inside a written line whose digits before the mark may be a group after a number ("VIR 2 100,00"):
# in a line without columns nothing tells the two readings apart.
_SPLIT_GROUP = re.compile(r"(?:^|\s)\d{1,3} $")
# A check's number before the day of its row
_NUMBER_FIRST = re.compile(r"\s*(\d{3,6})\s+(?=\d)")
# A cell of its own that marks the amount before it
_MARK_CELL = re.compile(r"(?:CR|DR|Soll|Haben|S|H|\+|-)", re.IGNORECASE)
# The cells of a line: texts parted by two blanks or more
_CELL = re.compile(r"\S+(?: \S+)*")
# Blanks of other widths, one character each, so that a line keeps its columns
_BLANKS = re.compile(r"[\t\v\f\u00a0\u2000-\u200a\u202f\u205f\u3000]")

# (in a line folded in place: lower case, accents dropped)
_IN_SECTION_RE = re.compile(
    r"\b(?:deposits?|credits?|additions|refunds?|interest\s+(?:paid|earned)|payments\s+(?:and|&)\s+credits|"
    r"versements|virements\s+recus|gutschriften|eingange|zahlungseingange|abonos|ingresos|bijschrijvingen|"
    r"accrediti|entradas|creditos|wplywy|uznania)\b")
_OUT_SECTION_RE = re.compile(
    r"\b(?:withdrawals?|debits?|checks?\s+paid|purchases?|fees|interest\s+charged|charges|payments\s+made|"
    r"retraits|prelevements|cheques|lastschriften|belastungen|ausgange|cargos|pagos|afschrijvingen|addebiti|"
    r"saidas|debitos|wyplaty|obciazenia)\b")
# Words of a line that name no section of the rows although they hold "credit"
_NO_SECTION_RE = re.compile(r"credit\s+(?:card|union|limit|line)|available\s+credit|line\s+of\s+credit|"
                            r"creditcard|kreditkarte", re.IGNORECASE)
_CARD_RE = re.compile(r"credit\s+card|minimum\s+payment|credit\s+limit|payment\s+due\s+date|"
                      r"available\s+credit|card\s*member|cardholder|kreditkarte|carte\s+de\s+cr[eé]dit|"
                      r"tarjeta\s+de\s+cr[eé]dito|creditcard", re.IGNORECASE)


def _phrases(words):
    """A pattern finding any of the folded `words` as whole words in a folded line, the longest first."""
    return re.compile(r"(?<![a-z0-9])(?:%s)(?![a-z0-9])" % "|".join(
        re.escape(w) for w in sorted(set(words), key=len, reverse=True)))


# A currency standing between the words of a balance's label, in parentheses or as its code, maybe after "in" ("Solde
# (USD) au", "Saldo EUR al", "Saldo in EUR vom")
_LABEL_CURRENCY = re.compile(r"(?<=[a-z] )(?:in )?(?:\((?P<inner>[a-z]{3})\)|(?P<code>[a-z]{3}))(?= [a-z])")
_CURRENCIES = frozenset(code.lower() for code in CURRENCY_CODES)


class _BalanceLabels:
    """The labels of one kind of balance found in a folded line, a currency allowed between their words; found as
    a pattern's finditer finds them (match objects with their start and end)."""

    def __init__(self, words):
        self.rx = re.compile(r"(?<![a-z0-9])(?:%s)(?![a-z0-9])" % "|".join(
            re.escape(w).replace(r"\ ", r" (?:\x01+ )?") for w in sorted(set(words), key=len, reverse=True)))

    def finditer(self, folded, *where):
        return self.rx.finditer(_LABEL_CURRENCY.sub(_blanked_currency, folded), *where)


def _blanked_currency(m):
    code = m.group("inner") or m.group("code")
    return "\x01" * len(m.group(0)) if code in _CURRENCIES else m.group(0)


_BALANCE_WORDS = {kind: _BalanceLabels(words) for kind, words in PRINTED_BALANCES.items()}
_TOTAL_WORDS = _phrases(PRINTED_TOTALS)
_DAILY_WORDS = _phrases(PRINTED_DAILY_BALANCES)
_OWING_WORDS = _phrases(PRINTED_OWING)
# The words over a table's columns: which way its money goes, or that it is the balance
_COLUMN_WORDS = {role: _phrases(w for w in HEADER_WORDS[role] if w.replace(" ", "").isalpha())
                 for role in ("debit", "credit", "balance", "amount", "date", "description")}


class _Amount:
    __slots__ = ("start", "end", "text", "cell")

    def __init__(self, start, end, text, cell=True):
        # `cell`: the amount stands apart (two blanks or more before it), as in a table
        self.start, self.end, self.text, self.cell = start, end, _signed_form(text), cell


class _Line:
    """One line of the statement as read: its day (the text), amounts with their columns, description and where it
    starts, and the balances it states."""
    __slots__ = ("n", "text", "folded", "day", "day2", "amounts", "desc", "desc_at", "facts", "total", "daily",
                 "ambiguous", "carried", "continues", "boxed", "aside", "second_day", "numbered", "claimed")

    def __init__(self, n, text):
        self.n, self.text = n, text
        self.folded = fold_in_place(text)
        self.day = self.day2 = None
        self.amounts = []
        self.desc, self.desc_at = "", None
        self.facts = []       # (kind, its amount) of the balances the line states
        self.total = False
        self.daily = False
        self.ambiguous = None
        self.carried = False      # the day is the row's above: the statement prints it once per day
        self.continues = False    # the line's amount belongs to the row above, whose description it continues
        self.boxed = False        # the line is what a box beside the table holds on that line
        self.aside = ()           # cells after the description of a row whose amounts stand before it (a card)
        self.second_day = False   # the line under a row holds that row's second day (its value day) and its words
        self.numbered = False     # a number stands before the line's day (a check's)
        self.claimed = False      # the line is the first of the description of the row under it

    @property
    def is_row(self):
        return self.day is not None and bool(self.amounts) and not self.facts and not self.daily and \
            self.ambiguous is None and not self.total


def _clean(raw):
    return _BLANKS.sub(" ", raw.expandtabs(8)).rstrip()


def _amounts_of(line, start):
    """The amounts at the end of `line` after column `start`, each with its columns, and where the text before them
    ends; and an amount the line leaves open ("2 100,00" inside a line written without columns), or None. An
    amount is a cell of its own (parted by two blanks or more), or stands at the end of the text before them
    (a line written with single blanks)."""
    cells = [(m.start(), m.end(), m.group(0)) for m in _CELL.finditer(line, start)]
    amounts = []
    end = len(line)
    i = len(cells) - 1
    while i >= 0 and len(amounts) < 4:
        s, e, t = cells[i]
        if _AMOUNT_CELL.fullmatch(t):
            amounts.insert(0, _Amount(s, e, t))
            end = s
            i -= 1
            continue
        if _MARK_CELL.fullmatch(t) and i > 0 and _AMOUNT_CELL.fullmatch(cells[i - 1][2]) and not amounts and \
                (t.upper() in ("CR", "DR", "+", "-") or re.search(r",\d\d$", cells[i - 1][2])):
            ps, _pe, pt = cells[i - 1]
            amounts.insert(0, _Amount(ps, e, pt + " " + t))
            end = ps
            i -= 2
            continue
        rest = t
        # a number inside the words before amounts that stand apart is the words' ("FEE 0.75   -0.75")
        while len(amounts) < 4 and not any(a.cell for a in amounts):
            m = _AMOUNT_TAIL.search(rest)
            if not m:
                break
            before = rest[:m.start(1)]
            if _SPLIT_GROUP.search(before) and re.match(r"[^\d]*\d{3}[.,]\d{2}", m.group(1)) and "," in m.group(1):
                return amounts, s + len(rest), rest[before.rstrip().rfind(" ") + 1:]
            amounts.insert(0, _Amount(s + m.start(1), s + m.end(1), m.group(1), cell=m.start(1) == 0))
            rest = before.rstrip()
        end = s + len(rest)
        break
    return amounts, end, None


def _amounts_first(text, start):
    """The amounts standing apart right after column `start` (the day), each a cell of its own, where the text after
    them starts, and where the line ends."""
    amounts = []
    after = start
    for k, m in enumerate(_CELL.finditer(text, start)):
        if k == 0 and _DOCUMENT_NUMBER.fullmatch(m.group(0)):
            # the row's document number before its amounts ("31.07.2024   01.07.2024   1619610   -11.54   ...")
            after = m.end()
            continue
        if not _AMOUNT_CELL.fullmatch(m.group(0)) or len(amounts) == 4:
            break
        amounts.append(_Amount(m.start(), m.end(), m.group(0)))
        after = m.end()
    if not amounts:
        after = start
    return amounts, after, len(text)


_DOCUMENT_NUMBER = re.compile(r"\d{5,12}")


def _read_line(n, text, checks=True):
    READING_AT["line"] = n
    line = _Line(n, text)
    lead = _DAY_LEAD.match(text, len(text) - len(text.lstrip()))
    after = 0
    number = None
    if not lead and checks:
        # a check's number standing before its day ("1001   10/03   100.00")
        m = _NUMBER_FIRST.match(text)
        lead = m and _DAY_LEAD.match(text, m.end())
        number = m.group(1) if lead else None
    if lead:
        line.day = lead.group("date").replace(" /", "/").replace("/ ", "/")
        after = lead.end()
        second = _DAY_LEAD.match(text, after + len(text[after:]) - len(text[after:].lstrip()))
        if second:
            line.day2 = second.group("date")
            after = second.end()
    line.amounts, end, line.ambiguous = _amounts_of(text, after)
    if number is not None and not line.amounts:
        # a check is paid with an amount: "001   1/2   DE31 …" is a box's numbers (a statement's and a page's)
        return _read_line(n, text, checks=False)
    if lead and line.amounts and not any(a.cell for a in line.amounts) and _amounts_first(text, after)[0]:
        # amounts standing apart right after the day are the row's; a number glued to the end of the words after
        # them is the words' ("26/08/22   100,12   PAGAMENTO POS 23/08/2022 19.16")
        line.amounts, end, line.ambiguous = [], len(text), None
    if lead and not line.amounts:
        # the amounts stand right after the day, before the description ("23.11.2024   -99.00 ₽   Fee   1734");
        # the cells after the description's are the row's memo
        line.amounts, after, end = _amounts_first(text, after)
        cells = [m for m in _CELL.finditer(text, after)]
        if line.amounts and len(cells) > 1:
            end = cells[0].end()
            line.aside = tuple(m.group(0) for m in cells[1:])
    line.numbered = number is not None
    desc = text[after:end]
    line.desc = " ".join(desc.split())
    if line.desc:
        line.desc_at = after + len(desc) - len(desc.lstrip())
    if number is not None:
        line.desc = (number + " " + line.desc) if line.desc else "Check " + number
    folded = line.folded
    if _DAILY_WORDS.search(folded):
        line.daily = True
    labels = sorted((m.start(), m.end(), kind) for kind, rx in _BALANCE_WORDS.items() for m in rx.finditer(folded))
    # one label at each place: the longest
    kept = []
    for s, e, kind in labels:
        if kept and s < kept[-1][1]:
            if e - s > kept[-1][1] - kept[-1][0]:
                kept[-1] = (s, e, kind)
            continue
        kept.append((s, e, kind))
    for k, (s, e, kind) in enumerate(kept):
        limit = kept[k + 1][0] if k + 1 < len(kept) else len(text)
        amount = next((a for a in line.amounts if e <= a.start < limit), None)
        if amount is None:
            amount = _amount_after(text, e, limit)
        if amount is None and len(kept) == 1 and len(line.amounts) == 1 and line.amounts[0].end <= s and \
                " ".join(folded[line.desc_at or 0:].split()) == " ".join(folded[s:e].split()):
            # the label is the line's whole description, after its one amount ("31/07/22   468,80 SALDO INIZIALE")
            amount = line.amounts[0]
        if amount is not None:
            line.facts.append((kind, amount, e))
    # a line without a day that sums up the rows (a row's description may hold the word: TOTAL WINE)
    if line.facts:
        line.ambiguous = None   # a balance line holds its label and its amount: grouped digits are the amount
    if not line.facts and line.day is None and line.amounts and _TOTAL_WORDS.search(folded[:line.amounts[0].start]):
        line.total = True
    elif not line.facts and line.day is not None and line.amounts and _is_total_label(line.desc):
        # a dated total of the table's money out or in ("30/11/22   739,52   TOTALE USCITE")
        line.total = True
    return line


def _is_total_label(desc):
    """Whether a row's whole description is a total's label, maybe naming the column it sums ("TOTALE USCITE",
    "Total debits"): a payee's name that holds the word (TOTAL WINE) is not."""
    folded = " ".join(fold_in_place(desc).split())
    m = _TOTAL_WORDS.match(folded)
    if not m:
        return False
    rest = folded[m.end():].strip()
    return not rest or any(rx.fullmatch(rest) for role, rx in _COLUMN_WORDS.items()
                           if role in ("debit", "credit", "amount"))


# The same with blanks between groups, for the amount of a balance line, which holds no other number
_BALANCE_AMOUNT = re.compile(r"(?<![\d.,])(" + AMOUNT_FORM.format(number=SPACED_NUMBER + "|" + NUMBER)
                             + _PRINTED_SIGNS.replace("{number}", SPACED_NUMBER + "|" + NUMBER) + r")(?![\d])",
                             re.IGNORECASE)
_FULL_DAY_IN = re.compile(r"\d{4}[-/.]\d{1,2}[-/.]\d{1,2}|\d{1,2}[/.-]\d{1,2}[/.-]\d{2,4}")


def _amount_after(text, start, limit):
    """The first amount in text[start:limit] that is no day ("Solde au 31.01.2026 1 234,56")."""
    part = text[start:limit]
    bare = _FULL_DAY_IN.sub(lambda m: " " * len(m.group(0)), part)
    m = _BALANCE_AMOUNT.search(bare)
    return _Amount(start + m.start(1), start + m.end(1), m.group(1)) if m else None


def _value(text):
    return tavlib.parse_amount(text, default=None)


# --- the columns -------------------------------------------------------------------------------------------------

def _columns(rows):
    """The columns the rows' amounts stand in, left to right, as [start, end) spans: amounts whose spans overlap
    are of one column. None when the text has no columns: most amounts do not stand apart from the words before
    them, two amounts of one row fall in one column, or a column's numbers are aligned neither at their ends, nor
    at their starts, nor at their middles."""
    amounts = [a for r in rows for a in r.amounts]
    if sum(1 for a in amounts if not a.cell) * 2 > len(amounts):
        return None   # a text written with single blanks: its amounts stand wherever the words before them end
    spans = sorted((a.start, a.end, i) for i, r in enumerate(rows) for a in r.amounts)
    cols = []
    for s, e, i in spans:
        if cols and s < cols[-1][1]:
            col = cols[-1]
            if i in col[2]:
                return None
            col[1] = max(col[1], e)
            col[2].add(i)
            col[3].append((s, e))
        else:
            cols.append([s, e, {i}, [(s, e)]])
    for _s, _e, _rows, members in cols:
        if len(members) < 2:
            continue
        starts = [s for s, _e2 in members]
        ends = [e for _s2, e in members]
        middles = [s + e for s, e in members]
        if not any(_mostly_aligned(xs, slack) for xs, slack in ((ends, 2), (starts, 2), (middles, 4))):
            return None
    return [(s, e) for s, e, _r, _m in cols]


def _mostly_aligned(xs, slack):
    """Whether the edges of a column's amounts line up: all within `slack` of one another, or all but a few (a tenth,
    at most) within `slack` of the commonest one: an amount the long words before it push a blank or two out of its
    column still stands in it."""
    if max(xs) - min(xs) <= slack:
        return True
    common = max(set(xs), key=xs.count)
    off = sum(1 for x in xs if abs(x - common) > slack)
    return len(xs) >= 10 and off * 10 <= len(xs)


def _column_of(amount, cols):
    """The column an amount stands in (the one its span overlaps most), or None."""
    best, best_overlap = None, 0
    for j, (s, e) in enumerate(cols):
        overlap = min(e, amount.end) - max(s, amount.start)
        if overlap > best_overlap:
            best, best_overlap = j, overlap
    return best


def _ties_forward(amounts, balances):
    """Whether every balance printed after the first is the one before it plus the amounts since (a balance may
    stand on some rows only); None when fewer than two balances are printed."""
    prev, since, checked = None, 0, 0
    for a, b in zip(amounts, balances):
        since += a
        if b is None:
            continue
        if prev is not None:
            checked += 1
            if prev + since != b:
                return False
        prev, since = b, 0
    return True if checked else None


def _follows(amounts, balances):
    """Whether a column of balances follows the amounts (cents, signed), in the file's order or, for a statement
    listed newest first, the other way round; None when it cannot tell (fewer than two balances)."""
    results = (_ties_forward(amounts, balances), _ties_forward(amounts[::-1], balances[::-1]))
    if True in results:
        return True
    return None if results == (None, None) else False


def _deltas_tie(magnitudes, balances):
    """Whether each printed balance differs from the one on the row before by its own row's amount (written
    without its sign), on every pair of rows that both print one; None when no such pair."""
    prev, checked = None, 0
    for a, b in zip(magnitudes, balances):
        if b is not None and prev is not None:
            checked += 1
            if abs(b - prev) != a:
                return False
        prev = b
    return True if checked else None


# --- the statement ------------------------------------------------------------------------------------------------

class _Reading:
    """How the rows' amounts were read: per row the amount (cents, signed as far as the file says; None for a row
    that holds a balance only), the balance after it (cents or None), and how the amount's sign was written (a
    marker of statement.amount_marker, "=" fixed by its column, "b" fixed by the balances); and `mode`: "order"
    (no columns: the amounts by their order), "single" (one column of amounts) or "pair" (out and in)."""

    def __init__(self, mode, n):
        self.mode = mode
        self.cents = [None] * n
        self.bal = [None] * n
        self.marker = [None] * n
        self.cols = None          # the columns' spans
        self.pair = None          # (the out column, the in column)
        self.by_balance = False   # the balances told the pair apart, or the signs of unsigned amounts


def read_printed(text, fmt):
    """The Statement a printed statement's text holds."""
    st = Statement(fmt)
    if _CARD_RE.search(text):
        st.card_words = True
    lines = []
    for n, raw in enumerate(re.split(r"\r\n|\r|\n", text), 1):
        clean = _clean(raw)
        if clean.strip():
            lines.append(_read_line(n, clean))
    _slashes_read_as_ones(st, lines)
    lines = _beside_the_table(st, lines)
    _labels_over_values(lines)
    _other_tables(st, lines)
    _rows_as_read(lines)
    _second_days(lines)
    dayfirst = _day_order(st, lines)
    _header_currencies(st, lines)
    # The statement's period and day, from the lines that are not rows; a day without its year takes it from them.
    heads = [line.text.strip() for line in lines if not line.is_row]
    ref = None
    for line in lines:
        found = [read_day(t, dayfirst) for t in days_in_line(line.text)]
        if not line.is_row:
            found += [d for _s, _e, d in words_days(line.text)]
            found += [day_of(m.group(1), dayfirst) for m in FULL_DATE_RE.finditer(line.text)]
        for d in found:
            if d and (ref is None or d > ref):
                ref = d
    first_row = next((line.n for line in lines if line.is_row), None)
    above = sum(1 for line in lines if not line.is_row and (first_row is None or line.n < first_row))
    note_stated_period(st, heads, ref, dayfirst, bare=above)
    period = (st.period_start, st.period_end) if st.period_start and st.period_end else None
    anchor = st.period_end or st.statement_date or ref
    table = [line.n for line in lines if line.is_row]
    # the page's heading, printed again at the top of the next page inside the table ("31/08/22")
    heading = {" ".join(line.text.split()) for line in lines if table and line.n < table[0]}
    for line in lines:
        # inside the table; a day above it or below it heads a summary ("01-07-2023  24-07-2023  S$22,800")
        if line.day is not None and not line.amounts and not line.facts and not line.daily and \
                line.ambiguous is None and not line.second_day and table and table[0] <= line.n <= table[-1] and \
                " ".join(line.text.split()) not in heading:
            st.problems.append((line.n, "a line starting with a date has no amount"))
    days = {}
    rows = []
    read = {}   # day texts read so far: a statement prints each day on many rows
    for line in lines:
        if not line.is_row:
            continue
        if line.day not in read:
            read[line.day] = day_of(line.day, dayfirst) or day_without_year(line.day, dayfirst, period, anchor)
        d = read[line.day]
        if d is None:
            st.problems.append((line.n, "%r is not a date with a year" % line.day))
            continue
        days[line.n] = d
        rows.append(line)
    if not period and anchor:
        # days without their year put before the day the statement names: one far before it is said
        from datetime import date
        far = [line.n for line in rows if day_of(line.day, dayfirst) is None and
               (date.fromisoformat(anchor) - date.fromisoformat(days[line.n])).days > 62]
        if far:
            st.notes.append("the year of a day printed without it was taken as the one before %s, the day the "
                            "statement names, which puts %s more than two months before it: line%s %s" % (
                                anchor, "a row" if len(far) == 1 else "%d rows" % len(far),
                                "" if len(far) == 1 else "s", _line_list(far)))
    if period:
        outside = [line.n for line in rows if not period[0] <= days[line.n] <= period[1]]
        if outside:
            st.notes.append("%s outside the statement's period (%s to %s): line%s %s" % (
                "a row lies" if len(outside) == 1 else "%d rows lie" % len(outside), period[0], period[1],
                "" if len(outside) == 1 else "s", ", ".join(map(str, outside[:5]))
                + (" and more" if len(outside) > 5 else "")))
    reading = _read_columns(st, lines, rows, days, dayfirst)
    _descriptions_above(lines, rows)
    around, taken = _words_around(lines, rows)
    memos = _continuations([line for line in lines if line.n not in taken], rows, reading)
    for line in rows:
        if line.n in around:
            # the words are the row's description, what its own line holds (a reference) goes after them
            above, below = around[line.n]
            memos[line.n] = [t for t in (below, line.desc) if t] + memos.get(line.n, [])
            line.desc = above
    _left_out(st, lines, rows)
    sections = _sections(lines)
    for i, line in enumerate(rows):
        READING_AT["line"] = line.n
        amount, marker = reading.cents[i], reading.marker[i]
        if amount is None:
            st.problems.append((line.n, "the line holds a balance but no amount"))
            continue
        if marker is None and reading.mode != "pair" and sections.get(line.n):
            # The section heading gives the sign of a plain number.
            amount, marker = (abs(amount), "=") if sections[line.n] == "in" else (-abs(amount), "=")
        payee, memo = _payee_and_memo(line.desc, tuple(memos.get(line.n, ())) + line.aside)
        st.table.add(days[line.n], amount, payee or "(no description)", memo, line.n, marker, reading.bal[i])
    _one_account(lines, rows)
    _account_headings(lines, rows)
    _settle_balances(st, lines, rows, reading, days, dayfirst)
    _stated_totals(st, lines, rows, reading)
    if reading.mode != "pair" and st.table.bal is not None and all(m is None for m in st.table.marker):
        # amounts printed without a sign beside a running balance
        _signs_from_balances(st)
    st.signs_from_balance = st.signs_from_balance or reading.by_balance or any(m == "b" for m in st.table.marker)
    st.table.marker = ["=" if m == "b" else m for m in st.table.marker]
    # the lines before the first row, where the statement says what it is of (facts.note_text_heading)
    raw = re.split(r"\r\n|\r|\n", text)
    st.heading = raw[:rows[0].n - 1] if rows else raw
    # a line shared with a box beside the table says of the statement what its box's part says
    shared = {line.n for line in lines if not line.boxed} & {line.n for line in lines if line.boxed}
    for line in lines:
        if line.boxed and line.n in shared and line.n <= len(st.heading):
            st.heading[line.n - 1] = line.text
    READING_AT["line"] = None
    return st


def _header_edges(lines):
    """{a line heading a table's columns: where its columns' words end}. Such a line has no day and names two
    columns or more before anything else it holds: a box printed beside it may state a balance or an amount."""
    out = {}
    for line in lines:
        if line.day is not None:
            continue
        stop = min([a.start for a in line.amounts] +
                   [m.start() for rx in _BALANCE_WORDS.values() for m in rx.finditer(line.folded)] + [len(line.text)])
        found = [m for rx in _COLUMN_WORDS.values() for m in rx.finditer(line.folded, 0, stop)]
        if len(found) < 2:
            continue
        last = max(m.end() for m in found)
        out[line] = next((c.end() for c in _CELL.finditer(line.text) if c.start() < last <= c.end()), last)
    return out


def _left_of_the_table(st, lines):
    """The lines with what stands to the left of the table cut off: a summary box printed down the page's left
    side, its words sharing the rows' lines ("Sort code 08-92-49     13 June   GREGGS PLC   5.25"). The table starts
    where its heading's first column word does; a line that starts with words ending before that, then a day
    standing at it after a gap, is a row beside the box's line."""
    starts = {}
    for line in lines:
        if line.day is None and not line.amounts:
            found = [m.start() for rx in _COLUMN_WORDS.values() for m in rx.finditer(line.folded)]
            if len(found) >= 3:
                starts[line.n] = min(found)
    if not starts:
        return lines
    out, cut = [], []
    edge = None
    for line in lines:
        edge = starts.get(line.n, edge)
        if edge is not None and line.day is None and edge > 4:
            m = next((c for c in _CELL.finditer(line.text) if c.start() >= edge - 2), None)
            before = line.text[:m.start()] if m else ""
            if not m and line.text.strip() and line.n not in starts:
                line.boxed = True   # the box's own line ("Money out", "638.70")
            elif m and before.strip() and before.endswith("   ") and len(before.rstrip()) < edge - 2 and \
                    _DAY_LEAD.match(line.text, m.start()):
                row = _read_line(line.n, " " * m.start() + line.text[m.start():])
                if row.day is not None and (row.amounts or row.facts):
                    cut.append(line.n)
                    # the box's words stay a line of their own: what the statement says of itself
                    box = _read_line(line.n, before.rstrip())
                    box.boxed = True
                    out.append(box)
                    line = row
        out.append(line)
    if cut:
        st.notes.append("the text left of the table (line%s %s) is a box printed beside the rows, read apart from "
                        "them" % ("" if len(cut) == 1 else "s", _line_list(cut)))
    return out


def _beside_the_table(st, lines):
    """The lines with what stands to the right of the table cut off: a box of messages or a summary printed beside
    the rows, whose words and numbers share the rows' lines (and the heading's), or the references printed in the
    page's margin. The table ends where its heading's last word ends; a cell that starts further right than that,
    from the heading down to the last row, is the box's or the margin's."""
    lines = _left_of_the_table(st, lines)
    edges = _header_edges(lines)
    rows = [line.n for line in lines if line.is_row]
    if not edges or not rows:
        return lines
    heads = list(edges)
    out, cut, margin = [], [], []
    widest = max((_table_end(line) for line in lines if line.is_row), default=0)
    for line in lines:
        head = next((h for h in reversed(heads) if h.n <= line.n), None)
        edge = max(edges[head], widest) + 4 if head is not None else None
        if edge is not None and line.n <= rows[-1]:
            cells = [m for m in _CELL.finditer(line.text) if m.start() > edge and
                     line.text[:m.start()].endswith("   ")]
            if cells and (re.search(r"[^\W\d_]{2}", line.text[cells[0].start():]) or
                          all(_CODE_CELL.fullmatch(c.group(0)) for c in cells)):
                kept = line.text[:cells[0].start()].rstrip()
                box = line.text[cells[0].start():]
                (margin if all(_CODE_CELL.fullmatch(c.group(0)) for c in cells) else cut).append(line.n)
                # the box's balances are the period's, checked against the rows as any the statement states
                boxed = _read_line(line.n, " " * cells[0].start() + box)
                if boxed.facts or boxed.total:
                    boxed.boxed = True
                    out.append(boxed)
                line = _read_line(line.n, kept) if kept.strip() else None
        if line is not None:
            out.append(line)
    if cut:
        st.notes.append("the text beside the table (line%s %s) was left out as rows: a box printed next to them" % (
            "" if len(cut) == 1 else "s", _line_list(cut)))
    if margin:
        st.notes.append("the reference number%s in the page's margin beside the table (line%s %s) %s left out" % (
            "" if len(margin) == 1 else "s", "" if len(margin) == 1 else "s", _line_list(margin),
            "was" if len(margin) == 1 else "were"))
    return out


# A box's figure printed with a point before its cents as between its thousands ("+ 2.853.82"): one reading only
_POINTS_ONLY = re.compile(r"(?<![\d.,])(\d{1,3}(?:\.\d{3})+)\.(\d{2})(?![\d.,])")


def _labels_over_values(lines):
    """Read the boxes above and below the table that print a label over its figure ("Alter Kontostand" over
    "EUR  + 2.853,82", "Summe Zahlungseingänge" over "EUR  + 4.764,70"): the line of figures becomes the labels
    with the figures under them, a balance or a total of the period like one printed on a line of its own. A label
    starts a cell of its line; its figure is the one amount (with a currency's code beside it, and nothing else)
    that the line under it holds from where the label starts to where the next cell over it starts."""
    # (a box's line of figures may start with numbers a check's row starts with: "001   1/2   EUR   1.000,00" under
    # "Auszug   Seite   Alter Kontostand")
    row_lines = [line.n for line in lines if line.is_row and not line.numbered]
    if not row_lines:
        return
    label_res = list(_BALANCE_WORDS.values()) + [_TOTAL_WORDS]
    out = []
    for k, below in enumerate(lines):
        head = lines[k - 1] if k else None
        # (a line of units may stand between the labels and their figures: "Previous Balance" over "(`)" over
        # "474.22")
        if head is not None and k > 1 and not _label_starts(head, label_res) and _plain_words(head) and \
                below.n - lines[k - 2].n <= 2:
            head = lines[k - 2]
        if head is None or head.day is not None or head.facts or head.total or head.amounts or \
                below.day is not None and not below.numbered or below.facts or below.total or below.daily or \
                row_lines[0] <= below.n <= row_lines[-1]:
            out.append(below)
            continue
        starts = _label_starts(head, label_res)
        cells = list(_CELL.finditer(head.text))
        read = []
        for ci, cell in enumerate(cells):
            if cell.start() not in starts:
                continue
            stop = cells[ci + 1].start() if ci + 1 < len(cells) else len(below.text) + 1
            under = [m for m in _CELL.finditer(below.text) if m.end() > cell.start() and m.start() < stop]
            figures = [m for m in under if m.group(0).upper() not in CURRENCY_CODES]
            figure = _POINTS_ONLY.sub(r"\1,\2", figures[0].group(0)) if len(figures) == 1 else None
            if figure is None or not _AMOUNT_CELL.fullmatch(figure):
                continue
            # each label with its figure, a line of its own as a box beside the table gives it
            text = " " * cell.start() + cell.group(0)
            line = _read_line(below.n, text.ljust(max(figures[0].start(), len(text) + 3)) + figure)
            if line.facts or line.total:
                line.boxed = True
                read.append(line)
        out += read or [below]
    lines[:] = out


def _label_starts(line, label_res):
    return {m.start() for rx in label_res for m in rx.finditer(line.folded)}


def _plain_words(line):
    """Whether a line holds words only: no day, amount, balance or total."""
    return line.day is None and not line.amounts and not line.facts and not line.total and not line.daily


def _totals_by_column(lines, rows, reading, figures):
    """[(way, figure)] of the figures of a bare "Total" line: each takes the way of the rows' column of money out or
    in it stands in, else of the one cell of the rows' table heading it stands under ("Débit (USD)", "Crédit
    (USD)"); a figure under neither is no total."""
    start = _table_start(lines, rows)
    heading = next((line for line in lines if line.n == start), None)
    out = []
    for a in figures:
        j = _column_of(a, reading.cols) if reading.pair is not None else None
        if j is not None and j in reading.pair:
            out.append(("out" if j == reading.pair[0] else "in", a))
            continue
        # the heading's cell the figure stands under ("Crédit (USD)" over "0.00", set flush right under it)
        over = [c for c in _CELL.finditer(heading.folded) if c.start() < a.end and a.start < c.end()] \
            if j is None and heading is not None else []
        roles = {role for c in over for role in ("debit", "credit") if _COLUMN_WORDS[role].search(c.group(0))}
        if len(over) == 1 and len(roles) == 1:
            out.append(("out" if roles == {"debit"} else "in", a))
    return out


_TOTAL_WAYS = {way: _phrases(words) for way, words in PRINTED_TOTAL_WAYS.items()}
_TOTAL_FILLERS = _phrases(PRINTED_TOTAL_FILLERS)


def _stated_totals(st, lines, rows, reading):
    """The totals of the period's money in and out the statement prints, in a box or on a "Total" line under the
    table, into st.totals_at as (way, cents, line, label as printed), and the number of rows of a way a summary
    counts beside its total ("Deposits and additions   3   1,730.00") as ("count in", 3, line, label); the import
    checks them against the rows once their signs are settled. A label says which way its figure goes ("Total
    deposits and additions", "Summe Soll"; outside the table, a summary's line of those words alone, "Deposits and
    additions"); a bare "Total" takes the way of the column each of its figures stands in, where the rows' amounts
    stand in a column of money out and one of money in. A label naming a part of the money ("Total fees", "Total
    checks paid") is of no total."""
    if not rows:
        return
    for line in lines:
        if line.facts or line.day is not None or not line.amounts:
            continue
        labels = [m.start() for m in _TOTAL_WORDS.finditer(line.folded)] if line.total else []
        if not labels and not rows[0].n <= line.n <= rows[-1].n and not line.daily:
            labels = [_text_starts(line)]
        for k, start in enumerate(labels):
            stop = labels[k + 1] if k + 1 < len(labels) else len(line.text)
            figures = [a for a in line.amounts if start < a.start < stop] or \
                [a for a in [_amount_after(line.text, start, stop)] if a is not None]
            if not figures:
                continue
            label = line.folded[start:figures[0].start]
            ways = [way for way, rx in _TOTAL_WAYS.items() if rx.search(label)]
            rest = _TOTAL_WORDS.sub(" ", _TOTAL_FILLERS.sub(" ", label))
            for rx in _TOTAL_WAYS.values():
                rest = rx.sub(" ", rest)
            counts = re.findall(r"(?<![\d.,])\(?(\d{1,3})\)?(?![\d.,])", rest)
            if any(w.upper() not in CURRENCY_CODES for w in re.findall(r"[^\W\d_]+", rest)) or len(counts) > 1 or \
                    not line.total and len(ways) != 1:
                continue
            shown = " ".join(line.text[start:figures[0].start].split())
            if len(ways) == 1 and len(figures) == 1:
                placed = [(ways[0], figures[0])]
                if counts:
                    st.totals_at.append(("count " + ways[0], int(counts[0]), line.n, shown))
            elif not ways and not counts and all(a.cell for a in figures):
                placed = _totals_by_column(lines, rows, reading, figures)
            else:
                placed = []
            for way, a in placed:
                cents = _cents(a.text)
                if cents is not None:
                    st.totals_at.append((way, abs(cents), line.n, shown))


# A number written with a leading zero and no decimal mark: a reference (a page's serial number printed in its
# margin, "0350724"), never an amount
_CODE_CELL = re.compile(r"0\d{3,}")


def _table_end(row):
    """Where a row's amounts end: its last amount before words or a reference that follow them (a box beside the
    row, the page's margin)."""
    end, seen = 0, False
    for m in _CELL.finditer(row.text, row.desc_at or 0):
        if _CODE_CELL.fullmatch(m.group(0)):
            break
        if _AMOUNT_CELL.fullmatch(m.group(0)) or _MARK_CELL.fullmatch(m.group(0)):
            end, seen = m.end(), True
        elif seen:
            break
    return end


def _line_list(numbers):
    return ", ".join(map(str, numbers[:5])) + (" and %d more" % (len(numbers) - 5) if len(numbers) > 5 else "")


# A table of days and balances only ("10/03  900.00   10/09  850.00"), and a table of exchange rates
_DAY_BALANCE_PAIRS = re.compile(r"\s*(?:\S+(?: \S+)*\s{2,}\S+(?: \S+)*\s*)+")
_RATES_WORDS = _phrases(("exchange rate", "exchange rates", "rate of exchange", "taux de change", "wechselkurs",
                         "wechselkurse", "devisenkurs", "tipo de cambio", "tipos de cambio", "wisselkoers",
                         "tasso di cambio", "taxa de cambio", "kurs wymiany"))
_RATE = re.compile(r"\d+[.,]\d{3,}")


def _other_tables(st, lines):
    """Name and leave out the tables that list no transaction: a table of balances by day under its heading (days
    and balances only), and a table of exchange rates under its heading (rates written with four places or more,
    or lines without an amount)."""
    left = {"daily": [], "rates": []}
    kind = None
    for line in lines:
        if line.day is None and not line.amounts and not line.facts:
            if _DAILY_WORDS.search(line.folded):
                kind = "daily"
                continue
            if _RATES_WORDS.search(line.folded):
                kind = "rates"
                continue
            if kind and sum(1 for rx in _COLUMN_WORDS.values() if rx.search(line.folded)) >= 1:
                continue   # the table's own heading
            kind = None
            continue
        if kind == "daily" and line.day is not None and not line.desc and line.amounts:
            left["daily"].append(line.n)
        elif kind == "daily" and line.day is not None and _only_days_and_amounts(line):
            left["daily"].append(line.n)
        elif kind == "rates" and (_RATE.search(line.text) or not line.amounts):
            left["rates"].append(line.n)
        else:
            kind = None
            continue
        line.daily = True
        line.day = None
    for kind, what in (("daily", "a table of balances by day"), ("rates", "a table of exchange rates")):
        if left[kind]:
            st.notes.append("line%s %s left out: %s" % ("" if len(left[kind]) == 1 else "s", _line_list(left[kind]),
                                                        what))


def _only_days_and_amounts(line):
    """Whether a line holds nothing but days and amounts, in pairs ("10/03  900.00   10/09  850.00")."""
    cells = _CELL.findall(line.text)
    return len(cells) % 2 == 0 and all(_DAY_LEAD.fullmatch(d) and _AMOUNT_CELL.fullmatch(a)
                                       for d, a in zip(cells[::2], cells[1::2]))


def _rows_as_read(lines):
    """The rows as a reader takes them from the lines: a line with a day and words but no amount whose amount
    stands on a line under it (the description's second line) gets that amount, and the line under it stays the
    description's continuation; a line without a day but with words and an amount under a row, its words where the
    rows' descriptions start, is a row of the day above it (a day printed once for all its rows). Where a row's
    first line holds a kind of payment in a cell of its own before its words ("TFR   123123 11111111"), its amount
    may stand on a line under those words, which starts where the first line's second cell does; such a first line
    without a day is then a row of the day above it."""
    pending = None     # a line with a day and words but no amount yet
    last = None        # the row above, for its day and where its description starts
    for line in lines:
        if line.facts or line.total or line.daily or line.ambiguous is not None:
            pending = None
            continue
        if line.day is not None:
            if line.amounts:
                last, pending = line, None
            elif line.desc:
                pending = line
            continue
        if not line.amounts:
            # a description's continuation, under the row's words: the row it continues may still take an amount
            # below; words that start elsewhere (a legend, a page's heading or footer, the text after the table)
            # end the rows a day printed once carries to
            if last is not None and not _under(line, last):
                last = None
            if pending is not None and not _under(line, pending):
                pending = None
            if pending is None and last is not None and last.desc_at is not None and line.desc_at is not None and \
                    abs(line.desc_at - last.desc_at) <= 2 and _later_cells(line) is not None:
                # perhaps the first line of a row of the day above, its amount on a line under its later cells
                pending = line
            continue
        # a number inside the words of a table's line ("Entgelt 5,90EUR") is the words', not the row's amount
        apart = all(a.cell for a in line.amounts) or last is None or not any(a.cell for a in last.amounts)
        if pending is not None and pending.day is None and \
                not (apart and last is not None and _under_later(line, pending) and _in_columns(line, last)):
            pending = None
        if pending is not None and apart and (not line.desc or pending.desc_at is None or
                                              abs((line.desc_at or 0) - pending.desc_at) <= 2 or
                                              _under_later(line, pending)):
            if pending.day is None:
                pending.day, pending.carried = last.day, True
            pending.amounts, line.amounts = line.amounts, []
            line.continues = True
            last, pending = pending, None
        elif last is not None and line.desc and last.desc_at is not None and \
                abs(line.desc_at - last.desc_at) <= 2 and _in_columns(line, last):
            line.day, line.carried = last.day, True
            last = line


def _later_cells(line):
    """(where the first cell of a line without amounts ends after its description starts, where its last ends),
    where it has more than one: the columns after the first one, where its words may go on below; else None."""
    if line.desc_at is None:
        return None
    cells = list(_CELL.finditer(line.text, line.desc_at))
    return (cells[0].end(), cells[-1].end()) if len(cells) > 1 else None


def _under_later(line, row):
    """Whether a line's words start under the cells of a row's description after its first."""
    span = _later_cells(row)
    return span is not None and line.desc_at is not None and span[0] < line.desc_at <= span[1]


def _second_days(lines):
    """Mark the lines that print a row's second day under its first (a statement whose "Buchung" and "Valuta" head
    one column, one above the other): a line right under a row, its day where the row's day stands, with no
    amount of its own. Its words continue the row's description."""
    for above, line in zip(lines, lines[1:]):
        if above.is_row and above.day2 is None and line.day is not None and not line.amounts and \
                not line.facts and not line.daily and line.ambiguous is None and \
                abs(_text_starts(line) - _text_starts(above)) <= 1:
            line.second_day = True


def _words_after_amounts(row):
    """Whether a row's amounts stand between its day and its description."""
    return bool(row.amounts) and row.desc_at is not None and row.amounts[-1].end <= row.desc_at


def _in_columns(line, row):
    """Whether a line's amounts stand where the row's do: each one's end, or its start, at one of the row's."""
    if _words_after_amounts(row) and any(a.start > (line.desc_at or 0) for a in line.amounts):
        return False   # the row's amounts stand before its words: a number after the line's words is theirs
    ends = {a.end for a in row.amounts}
    starts = {a.start for a in row.amounts}
    return all(any(abs(a.end - e) <= 2 for e in ends) or any(abs(a.start - s) <= 2 for s in starts) or
               a.start > min(starts) - 2 for a in line.amounts)


# A row's day whose slash the text layer (made by character recognition) gives as a 1: "07107" for 07/07
_SLASH_AS_ONE = re.compile(r"(\s*)(\d\d)1(\d\d)(?=\s)")


def _slashes_read_as_ones(st, lines):
    """Where the rows write their days as 07/07 and a line in their midst starts with 07107 and holds an amount, the
    1 stands where the others' slash does: the line is read with its day, and the note says so."""
    days = [line.day for line in lines if line.is_row]
    if len(days) < 3 or sum(1 for d in days if re.fullmatch(r"\d\d/\d\d", d)) * 10 < len(days) * 9:
        return
    first, last = next(line.n for line in lines if line.is_row), [line.n for line in lines if line.is_row][-1]
    for k, line in enumerate(lines):
        m = _SLASH_AS_ONE.match(line.text)
        if line.day is not None or not line.amounts or line.facts or not first < line.n < last or not m or \
                not (1 <= int(m.group(2)) <= 31 and 1 <= int(m.group(3)) <= 12):
            continue
        fixed = _read_line(line.n, line.text[:m.start(2)] + m.group(2) + "/" + m.group(3) + line.text[m.end(3):])
        if fixed.is_row:
            lines[k] = fixed
            st.notes.append("line %d: %s was read as the day %s, as the other rows write theirs"
                            % (line.n, line.text[m.start(2):m.end(3)], fixed.day))


# The currency a balance's label names: "Solde initial (USD)", "Saldo EUR al", "Saldo in EUR vom"
_LABELS_CURRENCY = re.compile(r"\(([A-Z]{3})\)|(?<=[a-z] )(?:in )?([A-Z]{3})(?= [a-z])")


def _header_currencies(st, lines):
    """The currency a table's header names over its amounts ("AMOUNT (SGD)", "Gutschrift CHF"), and the one a
    balance's label names."""
    for line in lines:
        for _kind, a, _end in line.facts:
            for code in filter(None, sum(_LABELS_CURRENCY.findall(line.text[:a.start]), ())):
                if code in CURRENCY_CODES:
                    note_currency(st, code)
        if line.day is not None or line.amounts or sum(1 for rx in _COLUMN_WORDS.values()
                                                        if rx.search(line.folded)) < 2:
            continue
        for cell in _CELL.findall(line.text):
            codes = re.findall(r"\(([A-Z]{3})\)", cell)
            words = cell.split()
            if not codes and len(words) >= 2 and words[-1] in CURRENCY_CODES:
                codes = [words[-1]]
            for code in codes:
                if code in CURRENCY_CODES:
                    note_currency(st, code)


def _day_order(st, lines):
    """Whether the statement's days put the day first, settled by every day it writes: the rows' days, and the
    days with their year in any line (the period, the balances, a posting date)."""
    texts, rows = [], []
    for line in lines:
        if line.day is not None:
            rows.append(line.day)
            if line.day2 is not None:
                rows.append(line.day2)
        texts += days_in_line(line.text)
    return settle_order(rows + texts, st.notes, rows=rows, period=period_texts([line.text for line in lines]))


def _text_starts(line):
    return len(line.text) - len(line.text.lstrip())


def _descriptions_above(lines, rows):
    """A row printed with no words on its line, its description set in the middle of its height: the line of words
    right above it, in the column where the other rows' descriptions start, is its description's first line (and no
    longer continues the row above, which has words of its own); the lines under it continue it."""
    starts = [line.desc_at for line in rows if line.desc and line.desc_at is not None]
    if not starts:
        return
    column = max(set(starts), key=starts.count)
    before = {}
    for prev, line in zip(lines, lines[1:]):
        before[line.n] = prev
    for row in rows:
        above = before.get(row.n)
        if row.desc or above is None or above.is_row or above.day is not None or above.amounts or above.facts or \
                above.total or above.daily or above.continues or not above.text.strip() or \
                abs(_text_starts(above) - column) > 2:
            continue
        row.desc, row.desc_at = " ".join(above.text.split()), _text_starts(above)
        above.claimed = True


def _continuations(lines, rows, reading):
    """The lines that continue a row's description: {row's line: [texts]}. Such a line holds no day, no amount and
    no balance, stands right under the row (or under a line that continues it) and starts in the row's
    description column or a little further in; where the amounts stand in columns, it ends before them."""
    row_at = {line.n: line for line in rows}
    first_amount = min((s for s, _e in reading.cols), default=None) if reading.cols else None
    out = {}
    current = None
    for line in lines:
        if line.n in row_at:
            current = row_at[line.n]
            continue
        if line.claimed:
            current = None
            continue
        plain = line.day is None and not line.amounts and not line.facts and not line.total and \
            line.ambiguous is None
        # a line whose numbers stand among its words, left of the table's amounts: a foreign amount, a rate
        worded = line.day is None and line.amounts and first_amount is not None and not line.facts and \
            not line.total and not line.daily and (
                all(a.end < first_amount for a in line.amounts) or
                # under a row whose words follow its amounts: numbers among the words in their column
                (current is not None and _words_after_amounts(current) and line.desc_at is not None and
                 line.desc_at >= current.amounts[-1].end and all(a.start > line.desc_at for a in line.amounts)))
        if current is not None and worded and (_under(line, current) or _after_amounts(line, current) is not None):
            line.continues = True
            out.setdefault(current.n, []).append(" ".join(line.text.split()))
            continue
        if current is not None and (line.continues or line.second_day):
            if line.desc:
                out.setdefault(current.n, []).append(line.desc)
            continue
        if current is not None and plain and _under(line, current) and \
                (first_amount is None or len(line.text) <= first_amount):
            out.setdefault(current.n, []).append(" ".join(line.text.split()))
            continue
        edge = _after_amounts(line, current) if current is not None and plain else None
        if edge is not None:
            # the row's amounts stand before its description: the line's words under the description continue it,
            # beside the row's times of day under its days ("19:05   19:06      быстрых платежей")
            more = " ".join(line.text[edge:].split())
            if more:
                out.setdefault(current.n, []).append(more)
            continue
        current = None
    return out


def _words_around(lines, rows):
    """The rows whose words do not stand in the column where the rows' descriptions start, but around the row's
    line, over it and under it, in that column (the row's line holding its day, a reference and its amounts):
    ({the row's line: (the words over it, the words under it)}, the lines of words so taken)."""
    starts = [line.desc_at for line in rows if line.desc_at is not None]

    def near(c):
        return sum(1 for s in starts if abs(s - c) <= 2)
    column = max(starts, key=near) if starts else None
    if column is None or len(starts) < 3 or near(column) * 2 <= len(starts):
        return {}, set()
    at = {line.n: k for k, line in enumerate(lines)}

    def words(k):
        line = lines[k] if 0 <= k < len(lines) else None
        if line is None or line.day is not None or line.amounts or line.facts or line.total or \
                line.ambiguous is not None or abs(_text_starts(line) - column) > 2:
            return None
        return " ".join(line.text.split())

    found, taken = {}, set()
    for row in rows:
        k = at[row.n]
        if (row.desc_at is not None and abs(row.desc_at - column) <= 2) or words(k - 1) is None:
            continue
        below = words(k + 1)
        found[row.n] = (words(k - 1), below or "")
        taken.add(lines[k - 1].n)
        if below:
            taken.add(lines[k + 1].n)
    return found, taken


_TIMES = re.compile(r"(?:\d{1,2}:\d{2}(?::\d{2})?\s*)*")


def _after_amounts(line, row):
    """Where the words start of a line that continues a row whose amounts stand between its day and its
    description (nothing but times of day left of the description's column, which a text rebuilt from a page's
    pieces may shift by a blank or two, never into the amounts), or None."""
    if not row.amounts or row.desc_at is None or row.amounts[-1].end > row.desc_at:
        return None
    edge = max(row.amounts[-1].end + 1, row.desc_at - 3)
    return edge if _TIMES.fullmatch(line.text[:edge].strip()) is not None else None


def _under(line, row):
    """Whether a line starts under a row's description: where it starts, or indented a little further."""
    return row.desc_at is not None and -1 <= _text_starts(line) - row.desc_at <= 8


# A reference number a statement prints before the payee ("24468123450 AMAZON MKTPLACE")
_LEADING_REFERENCE = re.compile(r"(\d{8,}|[A-Z]{0,3}\d{8,}[A-Z]{0,3})\s+(?=\S*[^\W\d_]{2})")
# A row's description that ends where its column ends, wrapped onto the next line mid-name
_WRAPPED = re.compile(r"[-&/,]$|\s(?:of|and|the|de|du|des|la|le|der|die|und|van|del|y|e|et)$", re.IGNORECASE)


def _payee_and_memo(desc, more):
    """A row's payee and memo: the description, its reference number put after the words it stands before; the
    lines under it the memo, the first one finishing the payee where the description was cut mid-name (ending in
    a joining word or mark, or the next line starting in small letters)."""
    memo = list(more)
    m = _LEADING_REFERENCE.match(desc)
    if m:
        desc = desc[m.end():]
        memo.insert(0, m.group(1))
    if memo and more and (_WRAPPED.search(desc) or more[0][:1].islower()):
        first = memo.index(more[0])
        desc = desc + " " + memo.pop(first)
    return desc, " ".join(memo)


# Words that carry a balance from one page to the next rather than open or close an account's section
_CARRIED = re.compile(r"forward|\bc/f\b|\bb/f\b|report|vortrag|ubertrag|riporto|transporte|przeniesienie|"
                      r"a reporter|suma z przeniesienia")


def _one_account(lines, rows):
    """Refuse a statement that holds the sections of several accounts, each with its own opening and closing
    balance around its rows: their rows are never merged into one account."""
    if not rows:
        return
    starts, closed = [lines[0].n], False
    first, last = rows[0].n, rows[-1].n
    for line in lines:
        kinds = {k for k, _a, _e in line.facts}
        if not kinds or line.boxed or _CARRIED.search(line.folded):
            continue
        if "closing" in kinds and first < line.n:
            closed = True
        if "opening" in kinds and closed and first < line.n < last:
            starts.append(line.n)
            closed = False
    if len(starts) > 1:
        ends = [n - 1 for n in starts[1:]] + [lines[-1].n]
        raise ImportFailure(
            "the statement holds the sections of %d accounts (%s), each with its own opening and closing balance: "
            "their rows are not put into one account; save each account's statement on its own and import it, or "
            "import the bank's CSV or OFX download of each account" % (
                len(starts), ", ".join("lines %d-%d" % (a, b) for a, b in zip(starts, ends))))


# A heading that names an account by its number and currency ("Transactions of KZ11111PB11111111111 USD")
_ACCOUNT_HEADING = re.compile(r"(?<![A-Z0-9])([A-Z]{2}\d{2}[A-Z0-9]{10,30})\s+([A-Z]{3})\s*$")


def _account_headings(lines, rows):
    """Refuse a statement whose rows stand under the headings of several accounts, each named by its number and
    currency: one card's accounts in several currencies, printed one after the other."""
    if not rows:
        return
    row_lines = {line.n for line in rows}
    heads = []
    for line in lines:
        if line.n in row_lines:
            continue
        m = _ACCOUNT_HEADING.search(line.text)
        if m and m.group(2) in CURRENCY_CODES:
            heads.append((line.n, m.group(1) + " " + m.group(2)))
    held = []
    for k, (n, name) in enumerate(heads):
        below = heads[k + 1][0] if k + 1 < len(heads) else None
        if any(n < r < (below or r + 1) for r in row_lines) and name not in held:
            held.append(name)
    if len(held) > 1:
        raise ImportFailure(
            "the statement holds the sections of %d accounts (%s), each under its own heading: their rows are not "
            "put into one account; save each account's statement on its own and import it, or import the bank's CSV "
            "or OFX download of each account" % (len(held), ", ".join(held)))


def _left_out(st, lines, rows):
    """Name the lines inside the table (between its first and last row) that hold an amount but are no row, no
    balance and no total: an amount without a day of its own, or one the line leaves open."""
    if not rows:
        return
    first, last = rows[0].n, rows[-1].n
    taken = {line.n for line in rows}
    for line in lines:
        if line.continues:
            continue
        if line.ambiguous is not None and line.n not in taken:
            st.problems.append((line.n, "%r may be one amount or a number and an amount" % line.ambiguous))
        elif first < line.n < last and line.n not in taken and line.amounts and line.day is None and \
                not line.facts and not line.total and not line.daily and not line.boxed:
            st.problems.append((line.n, "an amount without a day of its own"))


def _in_capitals(text):
    """Whether a text is a heading printed in capitals: letters, none of them small, and no digit."""
    return any(c.isalpha() for c in text) and text == text.upper() and not any(c.isdigit() for c in text)


def _sections(lines):
    """{line of a row: "in" or "out"} for rows under a heading such as "Deposits" or "Withdrawals"."""
    section = None
    out = {}
    desc_at = None   # where the rows' descriptions start
    for line in lines:
        if line.day is None:
            if not line.amounts and not line.facts and len(line.text.split()) <= 8:
                words = _NO_SECTION_RE.sub(" ", line.folded)
                is_in, is_out = bool(_IN_SECTION_RE.search(words)), bool(_OUT_SECTION_RE.search(words))
                if is_in or is_out:
                    section = "in" if is_in and not is_out else ("out" if is_out and not is_in else None)
                elif desc_at is not None and _text_starts(line) < desc_at - 1 and _in_capitals(line.text) and \
                        sum(1 for rx in _COLUMN_WORDS.values() if rx.search(line.folded)) < 2:
                    # a heading in capitals left of the rows' descriptions that names no direction ("NEW
                    # TRANSACTIONS" after "PAYMENTS AND OTHER CREDITS"): the section above ends
                    section = None
            continue
        if line.desc_at is not None:
            desc_at = line.desc_at
        if section is not None:
            out[line.n] = section
    return out


def _cents(text):
    text = re.sub(r"(\d) ([.,]\d\d)(?!\d)", r"\1\2", text)
    v = _value(text)
    if v is None and _POINTS_ONLY.search(text):
        v = _value(_POINTS_ONLY.sub(r"\1,\2", text))
    return None if v is None else tavlib.cents(v)


def _read_columns(st, lines, rows, days, dayfirst):
    """How the rows' amounts read: by their columns where the text has them, else by their order."""
    cols = _columns(rows) if rows else None
    if cols is not None and len(cols) > 1:
        reading = _by_columns(st, lines, rows, cols, days, dayfirst)
        if reading is not None:
            return reading
    reading = _by_order(st, rows, cols)
    if reading.mode == "single":
        role = _heading_role(lines, rows, cols, 0)
        if role is None and len(rows) > 1 and all(m is None for m in reading.marker):
            # one column of plain numbers under a word that says which way its money goes ("Addebiti (euro)")
            role = _column_words(lines, cols).get(0)
        _headed_signs(st, reading, role)
    return reading


def _heading_role(lines, rows, cols, j):
    """What the table's own heading (the line naming its columns nearest above its first row) says of column j,
    "debit" or "credit", where the heading names a column of each (of which the rows fill one); else None."""
    start = _table_start(lines, rows)
    heading = [line for line in lines if line.n == start and line.n < rows[0].n]
    if not heading or not all(_COLUMN_WORDS[role].search(heading[0].folded) for role in ("debit", "credit")):
        return None
    return _column_words(heading, cols).get(j)


def _headed_signs(st, reading, role):
    """The one column of amounts filled, headed as money out or in ("Débit" beside "Crédit" over a page of debits
    only): its plain amounts go that way, whatever a balance would make of them."""
    way = {"debit": -1, "credit": 1}.get(role)
    for i, (cents, marker) in enumerate(zip(reading.cents, reading.marker)):
        if way and cents is not None and marker is None:
            reading.cents[i], reading.marker[i] = way * abs(cents), "="
            st.signs_by_heading = True


def _by_order(st, rows, cols=None):
    """The amounts of a text without columns: the first of a row's amounts, or, where most rows hold two or more,
    the one before the last with the last its balance."""
    reading = _Reading("order" if cols is None or len(cols) > 1 else "single", len(rows))
    if reading.mode == "single":
        reading.cols = cols
    two = sum(1 for line in rows if len(line.amounts) >= 2)
    use_balance = rows and two * 2 > len(rows)
    for i, line in enumerate(rows):
        amounts = line.amounts
        text = amounts[0].text if not use_balance or len(amounts) < 2 else amounts[-2].text
        reading.cents[i] = _cents(text)
        reading.marker[i] = amount_marker(text)
        note_amount_text(st, text, None)
        if use_balance and len(amounts) >= 2:
            reading.bal[i] = _cents(amounts[-1].text)
        if reading.cents[i] is None:
            st.problems.append((line.n, "%r is not an amount" % text))
    return reading


def _by_columns(st, lines, rows, cols, days, dayfirst):
    """The amounts read by the columns they stand in (module doc); None where the columns are not of a table of
    amounts and a balance (three columns of amounts, or two filled on one row with no balance among them)."""
    k = len(cols)
    cells = [[None] * k for _ in rows]
    for i, line in enumerate(rows):
        for a in line.amounts:
            cells[i][_column_of(a, cols)] = a
    filled = [[i for i in range(len(rows)) if cells[i][j] is not None] for j in range(k)]
    signed = [[_cents(cells[i][j].text) if cells[i][j] else None for j in range(k)] for i in range(len(rows))]
    for i, line in enumerate(rows):
        for j in range(k):
            if cells[i][j] is not None and signed[i][j] is None:
                st.problems.append((line.n, "%r is not an amount" % cells[i][j].text))
    words = _column_words(lines, cols)
    # A column that repeats a later one on every row (the amount in the operation's currency beside the amount in
    # the account's) is that amount again, not a balance: the later one is read.
    for j in range(k):
        if len(filled[j]) > 1 and any(filled[j2] == filled[j] and all(signed[i][j] == signed[i][j2] for i in filled[j])
                                      for j2 in range(j + 1, k)):
            for i in filled[j]:
                cells[i][j] = signed[i][j] = None
            filled[j] = []

    def unsigned(j):
        return all(amount_marker(cells[i][j].text) is None for i in filled[j])

    def shape(balance):
        """The other columns as "single" (one column), "pair" (two, each row filling one) or None; None too where a
        row holds nothing but the balance, which no transaction does."""
        others = [j for j in range(k) if j != balance and filled[j]]
        if any(all(cells[i][j] is None for j in others) for i in range(len(rows))):
            return None, others
        if len(others) == 1:
            return "single", others
        if len(others) == 2 and not set(filled[others[0]]) & set(filled[others[1]]):
            return "pair", others
        return None, others

    def balances(j):
        return [signed[i][j] for i in range(len(rows))]

    found = None
    for b in range(k - 1, -1, -1):
        if not filled[b]:
            continue
        kind, others = shape(b)
        if kind is None:
            continue
        bal = balances(b)
        if kind == "single":
            a = others[0]
            amounts = [signed[i][a] or 0 for i in range(len(rows))]
            if _follows(amounts, bal) or _follows([-x for x in amounts], bal):
                found = (b, kind, others, None)
            elif unsigned(a) and _deltas_tie([abs(x) for x in amounts], bal):
                found = (b, kind, others, None)
        else:
            left, right = others
            amounts = [abs(signed[i][left]) if signed[i][left] is not None else -abs(signed[i][right] or 0)
                       for i in range(len(rows))]
            if _follows(amounts, bal):
                found = (b, kind, others, left)
            elif _follows([-x for x in amounts], bal):
                found = (b, kind, others, right)
        if found:
            break
    if found is None:
        # No column follows the rows: the one named as the balance, else the last one when every row fills it (as
        # statements print a balance), is the balance all the same, and the check says it does not follow.
        named = [j for j in range(k) if words.get(j) == "balance"]
        last_full = [k - 1] if len(filled[k - 1]) == len(rows) else []
        for b in named + last_full + [None]:
            kind, others = shape(b)
            if kind is not None:
                found = (b, kind, others, None)
                break
        if found is None:
            return None
    b, kind, others, raising = found
    reading = _Reading(kind, len(rows))
    reading.cols = cols
    if b is not None:
        reading.bal = balances(b)
        for i in filled[b]:
            note_amount_text(st, cells[i][b].text, None)
    if kind == "single":
        a = others[0]
        for i in range(len(rows)):
            if cells[i][a] is not None:
                reading.cents[i], reading.marker[i] = signed[i][a], amount_marker(cells[i][a].text)
                note_amount_text(st, cells[i][a].text, None)
        _headed_signs(st, reading, _heading_role(lines, rows, cols, a))
        return reading
    left, right = others
    out_col = _pair_direction(st, lines, rows, days, dayfirst, cols, cells, signed, others, raising, words)
    reading.pair = (out_col, right if out_col == left else left)
    reading.by_balance = raising is not None
    for i in range(len(rows)):
        for j in others:
            if cells[i][j] is not None and signed[i][j] is not None:
                reading.cents[i] = -abs(signed[i][j]) if j == out_col else abs(signed[i][j])
                reading.marker[i] = "="
                note_amount_text(st, cells[i][j].text, None)
    return reading


def _pair_direction(st, lines, rows, days, dayfirst, cols, cells, signed, pair, raising, words):
    """Which of two columns, each row filling one, is money out: where a running balance tells which one raises
    it, the other (for a bank account; a card's balance is what is owed, which orient turns); else the opening and
    closing balances the statement prints, which add up with one of them as money in only; else the signs written
    in them, and the words above them. Nothing telling: the file is refused, saying so."""
    left, right = pair
    if raising is not None:
        return right if raising == left else left
    # The balances the statement prints with their signs as written (one standing in the columns of the table takes
    # its sign from the column, which is what is being asked).
    start = _table_start(lines, rows)
    values = {}
    within = {}   # the balances standing in the pair's columns, unsigned: (role, column, magnitude)
    # (a balance line right above the first row, with no header between, stands in the table's columns too)
    above = max((line.n for line in lines if line.n < rows[0].n), default=None) if start == rows[0].n else None
    for role, line, a, _pos in _fact_roles(lines, rows, days, dayfirst):
        v = _cents(a.text)
        if v is None or role == "checkpoint":
            continue
        if (line.n < start and line.n != above) or line.boxed or _column_of(a, cols) not in pair:
            values.setdefault(role, []).append(-abs(v) if _OWING_WORDS.search(line.folded[:a.start]) else v)
        elif amount_marker(a.text) is None:
            within.setdefault(role, []).append((_column_of(a, cols), abs(v)))
    verdicts = set()
    inside = set()   # the columns as money out with which the balances standing in them add up
    for out_col in pair:
        in_col = right if out_col == left else left
        total = sum(-abs(signed[i][out_col] or 0) if cells[i][out_col] else abs(signed[i][in_col] or 0)
                    for i in range(len(rows)))
        if values.get("opening") and values.get("closing") and \
                values["opening"][0] + total == values["closing"][-1]:
            verdicts.add(out_col)
        if within.get("opening") and within.get("closing"):
            # a balance standing in a column takes the column's direction
            (oc, ov), (cc, cv) = within["opening"][0], within["closing"][-1]
            if (-ov if oc == out_col else ov) + total == (-cv if cc == out_col else cv):
                inside.add(out_col)
    if len(verdicts) == 1:
        st.signs_from_balance = True
        return verdicts.pop()
    # The signs written in the columns: a column of numbers written with a minus is money out, one marked CR money in.
    marks = {j: {amount_marker(cells[i][j].text) for i in range(len(rows)) if cells[i][j]} for j in pair}
    for j in pair:
        other = right if j == left else left
        if marks[j] <= {"-", "dr"} and marks[j] and None in marks[other]:
            return j
        if marks[j] == {"cr"} and None in marks[other]:
            return other
    named = {j: words.get(j) for j in pair}
    out_col = None
    if named[left] == "debit" or named[right] == "credit":
        if named[left] != "credit" and named[right] != "debit":
            out_col = left
    if named[right] == "debit" or named[left] == "credit":
        if named[right] != "credit" and named[left] != "debit":
            out_col = right
    if out_col is not None:
        st.signs_by_heading = True
        return out_col
    if not verdicts and inside and not st.card_words:
        # Balances standing in the columns under no words add up either way round, every sign turned. An account's
        # balance printed without a sign is in credit: the one column that holds them is money in. (Balances in
        # both columns, in credit and then overdrawn, leave it open.)
        held = {c for role in ("opening", "closing") for c, _v in within[role][:1] + within[role][-1:]}
        if len(held) == 1:
            st.signs_from_balance = True
            return right if held.pop() == left else left
    raise ImportFailure("the statement has two columns of amounts (its rows on lines %d to %d), and nothing in it "
                        "tells which is money out: no balance it prints adds up with either, and no word over them "
                        "names them; import the bank's CSV or OFX download of the same period instead"
                        % (rows[0].n, rows[-1].n))


# A currency printed after a column's word in its heading, in parentheses or as its code (in a folded line)
_HEADING_CURRENCY = re.compile(r"(?: ?\((?:%s)\)| (?:%s)(?![a-z]))?" % (("|".join(sorted(_CURRENCIES)),) * 2))


def _column_words(lines, cols):
    """What the words over the columns say of them: {column: "debit", "credit", "balance" or "amount"}, from the
    header lines (lines without a day or an amount that hold two words of a table's columns or more). A word names
    the column its span overlaps, the currency printed after it included ("Débit (USD)"), or the nearest one within
    two characters."""
    votes = {}
    for line in lines:
        if line.day is not None or line.amounts or line.facts:
            continue
        found = [(m.start(), _HEADING_CURRENCY.match(line.folded, m.end()).end(), role)
                 for role, rx in _COLUMN_WORDS.items() for m in rx.finditer(line.folded)]
        if len(found) < 2:
            continue
        money = sorted((s, e, role) for s, e, role in found if role not in ("date", "description"))
        if len(money) == len(cols) > 1 and money[0][1] > cols[0][0] - 12:
            # as many words as columns, over them: each names the column in its place, left to right, though a
            # heading set flush left ("Addebiti (euro) Accrediti (euro)") stands nearer the column left of its own
            for j, (_s, _e, role) in enumerate(money):
                votes.setdefault(j, {}).setdefault(role, 0)
                votes[j][role] += 1
            continue
        for s, e, role in found:
            if role in ("date", "description"):
                continue
            best = None
            for j, (cs, ce) in enumerate(cols):
                overlap = min(ce, e) - max(cs, s)
                score = -overlap if overlap > 0 else max(cs - e, s - ce)
                if score <= 2 and (best is None or score < best[0]):
                    best = (score, j)
            if best is not None:
                votes.setdefault(best[1], {}).setdefault(role, 0)
                votes[best[1]][role] += 1
    out = {}
    for j, roles in votes.items():
        top = max(roles.values())
        named = [role for role, count in roles.items() if count == top]
        if len(named) == 1:
            out[j] = named[0]
    return out


def _fact_roles(lines, rows, days, dayfirst):
    """The balances the statement states, each as (role, its line, its amount, the rows before it): "opening"
    (before the rows: an opening, previous or brought-forward balance, standing above the rows or in a summary after
    them), "closing" (after the rows, or in a summary above them), or "checkpoint" (a balance stated between rows,
    carried from one page to the next). A balance on a day takes its role from its day where that lies before the
    first row or on or after the last, else from its place."""
    import bisect
    row_lines = [line.n for line in rows]
    first_day = min((days[n] for n in row_lines), default=None)
    last_day = max((days[n] for n in row_lines), default=None)
    out = []
    for line in lines:
        for kind, a, _end in line.facts:
            pos = bisect.bisect_left(row_lines, line.n)
            if line.boxed:
                # a box beside the rows sums up the whole period
                pos = 0 if kind == "opening" else len(row_lines)
            day = _day_before(line.text[:a.start], dayfirst) if kind == "at" else None
            if kind == "at" and day and first_day and day < first_day:
                role = "opening"
            elif kind == "at" and day and last_day and day >= last_day:
                role = "closing"
            elif 0 < pos < len(row_lines):
                role = "checkpoint"
            elif kind == "at":
                # above the rows is before them in time, unless the rows are listed newest first
                newest_first = row_lines and days[row_lines[0]] > days[row_lines[-1]]
                role = "closing" if (pos == len(row_lines)) != bool(newest_first) else "opening"
            else:
                role = kind
            out.append((role, line, a, pos))
    return out


def _table_start(lines, rows):
    """The line the table of rows starts at: the header (a line naming two columns or more) nearest above its first
    row, else the first row. Balance lines from there on may stand in its columns; those above are a summary."""
    if not rows:
        return None
    first = rows[0].n
    for line in reversed(lines):
        if line.n >= first or line.day is not None or line.amounts or line.facts:
            continue
        if sum(1 for rx in _COLUMN_WORDS.values() if rx.search(line.folded)) >= 2:
            return line.n
    return first


def _settle_balances(st, lines, rows, reading, days, dayfirst):
    """The statement's opening and closing balances and the balances on the way (st.checkpoints: (rows' lines
    before it, cents, its line)), each as written; a balance line inside the table standing in a column of money out
    or in, where the words told the columns apart, is one as the column writes it (a debit or a credit)."""
    facts = _fact_roles(lines, rows, days, dayfirst)
    start = _table_start(lines, rows)
    by_column = reading.pair is not None and not (reading.by_balance or st.signs_from_balance)
    st.balance_marks = {}
    openings, closings = [], []
    for role, line, a, pos in facts:
        v = _cents(a.text)
        if v is None:
            continue
        note_amount_text(st, a.text, None)
        mark = amount_marker(a.text)
        j = _column_of(a, reading.cols) if by_column and start is not None and line.n >= start and \
            not line.boxed else None
        if j is not None and j in reading.pair:
            v, mark = (-abs(v), "dr") if j == reading.pair[0] else (abs(v), "cr")
        elif _OWING_WORDS.search(line.folded[:a.start]):
            v = -abs(v)
        if role == "checkpoint":
            st.checkpoints.append((rows[pos].n, v, line.n))
        elif role == "opening":
            openings.append((v, line, a, mark))
        else:
            closings.append((v, line, a, mark))
    # A balance printed more than once (in a summary, and in the table) is taken where the page says which way it
    # stands, by a mark or a column of money out or in: a plain number in a summary does not say it.
    if openings:
        taken = next((o for o in openings if o[3]), openings[0])
        v, line, a, mark = taken
        st.opening = v / 100
        st.balance_marks["opening"] = mark
        st.balance_lines["opening"] = line.n
        # an opening balance printed again (in a summary, and above the rows) must be the same
        st.checkpoints += [(0, w, other.n) for w, other, _a, _m in (o for o in openings if o is not taken)]
    if closings:
        taken = next((c for c in reversed(closings) if c[3]), closings[-1])
        v, line, a, mark = taken
        st.closing = v / 100
        st.balance_marks["closing"] = mark
        st.balance_lines["closing"] = line.n
        st.balance_date = _day_before(line.text[:a.start], dayfirst)
        st.checkpoints += [(1 << 30, w, other.n) for w, other, _a, _m in (c for c in closings if c is not taken)]


def _day_before(text, dayfirst):
    """The last day with its year that `text` (a balance line up to its amount) prints, or None."""
    found = sorted(list(FULL_DATE_RE.finditer(text)) + list(_SHORT_YEAR_DAY.finditer(text)), key=lambda m: m.end())
    return day_of(found[-1].group(1), dayfirst) if found else None


# A day with two digits of its year in a balance line ("Solde au 01/03/20")
_SHORT_YEAR_DAY = re.compile(r"(?<![\d/.-])(\d{1,2}[/.-]\d{1,2}[/.-]\d{2})(?![\d/.-])")


def _signs_from_balances(st):
    """Amounts written without their sign beside a running balance: each row's sign is the balance's change."""
    t = st.table
    prev = None if st.opening is None else tavlib.cents(st.opening)
    cents, markers = t.cents, t.marker
    for i, bal in enumerate(t.bal):
        if bal is None:
            prev = None
            continue
        if prev is not None and markers[i] is None:
            change = bal - prev
            if abs(change) == abs(cents[i]) and change != 0:
                cents[i] = change
                markers[i] = "b"
        prev = bal
