"""Which reading of a table's columns the file itself proves.

A reading says which column holds the row's day; which holds its amount, or which two hold money out and money in;
which column, if any, says which way the money went and which of its values means out; and which column is the
running balance. Every reading the cells allow is weighed against the file, strongest evidence first:

1. arithmetic: a running balance that ties with the amounts row after row settles the sign of every row, which of
   two columns is money out, and which word of a direction column means out;
2. the shapes of the cells: money has cents, signs, thousands marks or a currency; a reference is a run of digits
   with leading zeros, a count goes up by one, a code repeats;
3. the header's words (words.py), which only break a tie between readings the first two leave equal.

Readings still equal after all three that file different amounts are both named and the file is refused: a reading
is never picked without the file's word for it. The rows weighed are a sample (the first SAMPLE_ROWS rows of the
table); the file is then read once with the reading taken, and the balance check of the whole statement says whether
every row ties."""

import re

from .cells import cell_at, day_iso, day_parts, file_decimal, money_in
from .checks import day_order
from .columns import FEW_VALUES, column_name, fold
from .statement import ImportFailure
from . import words as table

# The words of the table as a cell's text folds
DIRECTION_OUT = frozenset(map(fold, table.DIRECTION_OUT))
DIRECTION_IN = frozenset(map(fold, table.DIRECTION_IN))
NOT_DIRECTIONS = frozenset(map(fold, table.NOT_DIRECTIONS))
LATER_DATES = frozenset(map(fold, table.LATER_DATES))
NEITHER_WAY = table.NEITHER_WAY

# A column is a column of days, or of money, when this share of its filled cells reads as days, or as amounts.
DAY_SHARE = 0.9
MONEY_SHARE = 0.8
# A column fills the rows of a single amount when it is filled on this share of the rows.
FILLED_SHARE = 0.9
# A balance ties with the amounts when every day it can be checked on follows; it ties in part (a file cut short, a
# day the bank got wrong) when this share of at least this many days do.
TIE_SHARE = 0.8
PARTLY_TIED_DAYS = 5
# An amount of more digits than money has, written as one ("123456789012345678901", "-1234567890123456789.00")
_TOO_LONG = re.compile(r"[-+]?\d{16,}(?:[.,]\d{1,2})?$")
# The name of a column of numbers that count or name something, not money: "CheckNumber", "Check or Slip #",
# "Volgnummer", "Transaction ID"
_NUMBER_NAME = re.compile(r"(?:number|nummer|numero|#|\bno\.?|\bnr\.?|id)$")
# A value and its meaning as a header explains it: "C=Cargo", "D: Debit"
_EXPLAINED = re.compile(r"(?<![^\W_])([^\W\d_]{1,3})\s*[=:]\s*([^\W\d_]+)")
# Direction words longer than this, or of more blanks, are a payee's or a description's words.
DIRECTION_CHARS = 20


class Reading:
    """The roles a reading gives the columns (indexes into the row's cells; None where none)."""

    def __init__(self, day, days):
        self.day = day              # the row's day
        self.days = days            # every column of days, the row's first
        self.amount = None          # one amount column, or
        self.out = self.into = None  # money out and money in
        self.out_signed = False     # the money-out column writes its amounts with a minus already
        self.balance = None
        self.fee = None             # a column of fees taken off each amount, as the balance shows
        self.direction = None       # a column that says which way the money went
        self.out_values = frozenset()   # its folded values that mean money out
        self.in_values = frozenset()
        self.decimal = "."
        self.unsigned = False       # the amounts have no sign and nothing in the file says which way they went
        self.signs_fixed = False    # the file itself gives every row its sign
        self.used = set()           # the columns the reading gives a role
        self.money = set()          # every column of amounts, used or not (none of them a text)
        self.delimiter = ","        # what the file's cells are cut at, and the line of its header (None: none)
        self.header_line = None
        self.notes = []

    def money_columns(self):
        return [c for c in (self.amount, self.out, self.into, self.balance) if c is not None]


def _named(header, j):
    return '"%s"' % column_name(header, j)


class _Column:
    __slots__ = ("j", "cells", "filled", "days", "money", "level")

    def __init__(self, j, cells):
        self.j = j
        self.cells = cells
        self.filled = sum(1 for c in cells if c)
        self.days = None
        self.money = None
        self.level = 0


def _money_level(col, alone=True):
    """How much a column of amounts looks like money: 2 (cents, signs, marks or a currency), 1 (plain whole
    numbers), 0 (a reference, a count or a code: leading zeros, long runs of digits, one value on every row, or
    numbers going up by one). A column of money out or in beside another (not `alone`) may hold one sum on every
    row it fills."""
    texts = [c for c, m in zip(col.cells, col.money) if c and m is not None]
    values = [m.cents for m in col.money if m is not None]
    if not values:
        return 0
    if any(len(t) >= 3 and t[0] == "0" and t.isdigit() for t in texts):
        return 0
    if any(t.isdigit() and len(t) >= 10 for t in texts):
        return 0
    if alone and len(values) >= 3 and len(set(values)) == 1:
        return 0
    money = [m for m in col.money if m is not None]
    whole_unsigned = all(m.decimals == 0 and m.marker is None and m.currency is None for m in money)
    if whole_unsigned and len(values) >= 3:
        steps = {b - a for a, b in zip(values, values[1:])}
        if steps <= {100} or steps <= {-100}:
            return 0   # 1, 2, 3 …: a count
        if len(set(values)) <= 3 and all(v < 100 * 100 for v in values):
            return 0   # a few small whole numbers: a code
    if sum(1 for v in values if v == 0) * 2 > len(values):
        return 1   # nothing on most rows: fees, charges, a column beside the amounts
    if any(m.decimals or m.marker or m.currency for m in money) or any(
            any(ch in t for ch in ",.' \u00a0") for t in texts):
        return 2
    return 1


def _way_of(value):
    """Which way a direction word says the money went: "out", "in", or None. A value of several words ("借 Dr")
    says it where every word of the table's it holds agrees."""
    if value in DIRECTION_OUT:
        return "out"
    if value in DIRECTION_IN:
        return "in"
    words = value.split()
    if not all(w in DIRECTION_OUT or w in DIRECTION_IN for w in words):
        return None
    ways = {"out" if w in DIRECTION_OUT else "in" for w in words}
    return ways.pop() if len(ways) == 1 else None


def _direction_values(col):
    """What a column of a few short words says of the money's way: (out values, in values) from the words' table,
    ("?", the two values) for two values the table does not hold, or None for a column that says nothing of it."""
    values = {fold(c) for c in col.cells if c} - NEITHER_WAY
    if not values or len(values) > FEW_VALUES:
        return None
    ways = {v: _way_of(v) for v in values}
    single = all(v in DIRECTION_OUT or v in DIRECTION_IN for v in values)
    if None not in ways.values() and (single or len(set(ways.values())) == 2):
        # the table's words; values of several of them ("借 Dr") where they tell money out from money in
        return frozenset(v for v, w in ways.items() if w == "out"), frozenset(v for v, w in ways.items() if w == "in")
    if len(values) != 2 or col.filled < len(col.cells) * FILLED_SHARE or col.filled < 2:
        return None
    if values & NOT_DIRECTIONS:
        return None
    if any(len(v) > DIRECTION_CHARS or len(v.split()) > 2 or any(ch.isdigit() for ch in v) for v in values):
        return None
    return "?", tuple(sorted(values))


def _explained(name, values):
    """(out values, in values) of a direction column's two values where its header explains them in the words'
    table ("Tipo (C=Cargo A=Abono)"); None where it does not."""
    ways = {}
    for letter, word in _EXPLAINED.findall(name):
        way = _way_of(fold(word))
        if way is not None:
            ways[fold(letter)] = way
    said = [ways.get(v) for v in values]
    if None in said or len(set(said)) != 2:
        return None
    return (frozenset(v for v, w in zip(values, said) if w == "out"),
            frozenset(v for v, w in zip(values, said) if w == "in"))


def _with_fee(cand, fee):
    """The reading `cand` with the fees of the column `fee` taken off each amount."""
    with_fee = _Candidate(cand.kind, cand.cols, cand.level, cand.free)
    for name in ("out_signed", "direction", "out_values", "in_values", "unsigned", "words"):
        setattr(with_fee, name, getattr(cand, name))
    with_fee.fee = fee.j if fee is not None else None
    return with_fee


def _signs_agree(col, direction, said):
    """Whether a column's signed amounts are money out on every row the direction column says so, and in on the
    others."""
    out_values, in_values = said
    seen = False
    for m, word in zip(col.money, direction.cells):
        if m is None or not m.cents or not word:
            continue
        way = fold(word)
        if (way in out_values) != (m.cents < 0) or (way in in_values) != (m.cents > 0):
            return False
        seen = True
    return seen


def _pair_fits(a, b, n):
    """Whether two money columns hold money out and in: each row fills one of them (the other empty or 0), and
    neither fills every row alone."""
    one = both = 0
    for x, y in zip(a.money, b.money):
        xa = x is not None and x.cents != 0
        ya = y is not None and y.cents != 0
        if xa and ya:
            both += 1
        elif xa or ya:
            one += 1
    filled = sum(1 for x, y in zip(a.money, b.money) if x is not None or y is not None)
    return both == 0 and one >= 1 and filled >= n * FILLED_SHARE and \
        any(x is not None and x.cents for x in a.money) and any(y is not None and y.cents for y in b.money)


class _Candidate:
    __slots__ = ("kind", "cols", "out_signed", "direction", "out_values", "in_values", "balance", "tie", "level",
                 "words", "figures", "free", "unsigned", "fee")

    def __init__(self, kind, cols, level, free=False):
        self.kind = kind        # "single" or "pair"
        self.cols = cols        # (amount,) or (out, in)
        self.out_signed = False
        self.direction = None
        self.out_values = self.in_values = frozenset()
        self.balance = None
        self.tie = 0            # how well a balance ties with it (_ties)
        self.level = level
        self.words = 0
        self.figures = None
        self.free = free        # which way the money goes is the reading's own choice, not written in the file
        self.unsigned = False   # amounts without a sign, and nothing else says which way they go
        self.fee = None         # a column of fees taken off with each amount

    def key(self):
        # a balance that runs with the money and one that runs against it (what a card owes) are proofs alike:
        # which of two readings proven either way is meant, the file's words decide; only where they say nothing
        # does the balance that runs with the money go first (an account's own, not what a card owes)
        return (min(self.tie, 2), self.level, self.words, self.tie)

    def amounts(self, columns):
        """The signed cents of each sample row under this reading (None where the row has none)."""
        plain = self._written(columns)
        if self.fee is None:
            return plain
        fees = [m.cents if m is not None else 0 for m in columns[self.fee].money]
        return [None if a is None else a - f for a, f in zip(plain, fees)]

    def _written(self, columns):
        if self.kind == "single":
            money = columns[self.cols[0]].money
            if self.direction is None:
                return [m.cents if m is not None else None for m in money]
            out = []
            for m, c in zip(money, columns[self.direction].cells):
                if m is None:
                    out.append(None)
                    continue
                v = fold(c)
                out.append(-abs(m.cents) if v in self.out_values else abs(m.cents) if v in self.in_values
                           else m.cents)
            return out
        o, i = (columns[c].money if c is not None else [None] * len(columns[0].cells) for c in self.cols)
        out = []
        for x, y in zip(o, i):
            if x is None and y is None:
                out.append(None)
                continue
            v = 0
            if x is not None and x.cents:
                v += x.cents if self.out_signed else -x.cents
            if y is not None and y.cents:
                v += y.cents
            out.append(v)
        return out


def _ways(day_cols_parts):
    """The ways a running balance may be followed in: forward where the rows' days run oldest first as the file
    lists them, backward where newest first, both where they are of one day or run in no one order (the check of
    the whole statement then decides)."""
    ways = set()
    for dayfirst in (True, False):
        if any(p is not None and dayfirst not in p[3] for p in day_cols_parts):
            continue   # a day that reads only the other way ("17-06-2022") rules this order out
        days = [day_iso(p, dayfirst) if p is not None else None for p in day_cols_parts]
        days = [d for d in days if d]
        if len(days) * 2 < len(day_cols_parts):
            continue
        ways.add(day_order(days))
    if ways == {1}:
        return (True,)
    if ways == {-1}:
        return (False,)
    return (True, False)


def _ties(amounts, balances, days, signs, least=2, ways=(True, False)):
    """How well `balances` run with `amounts`, with the balance moving by one of `signs` (1: with the money, -1:
    against it) times each amount, the file read in each of `ways` (forward, backward; the way its days run):
    row after row, or a day at a time (rows of one day may stand in any order, and a day may print its balance
    once). 3 where every row or day checked follows with the money, 2 where against it (what a card owes) or where
    each balance is the one before its row, and at least `least` could be checked (one may follow by chance); 1
    where most do (a file cut short, a day the bank got wrong); 0 where they do not."""
    best = 0
    for sign in signs:
        for forward in ways:
            # the balance after each row as printed, or (a bank that prints the one before) the next row's
            before = balances[1:] + [None] if forward else [None] + balances[:-1]
            for bals, full in ((balances, 3 if sign > 0 else 2), (before, 2)):
                for ok, n in (_chain_share(amounts, bals, days, sign, forward),
                              _row_share(amounts, bals, sign, forward)):
                    if n >= least and ok == n:
                        best = max(best, full)
                    elif n >= PARTLY_TIED_DAYS and ok / n >= TIE_SHARE and bals is balances:
                        best = max(best, 1)
    return best


def _row_share(amounts, balances, sign, forward):
    """(rows that follow the row before them, rows checked), the file read forward or backward."""
    ok = n = 0
    rows = list(zip(amounts, balances))
    if not forward:
        rows = rows[::-1]
    for (_a0, b0), (a1, b1) in zip(rows, rows[1:]):
        if b0 is None or b1 is None or a1 is None:
            continue
        if not a1:
            n += b1 != b0   # no money and the balance moved: a break; no money and none moved says nothing
            continue
        n += 1
        ok += b1 == b0 + sign * a1
    return ok, n


def _chain_share(amounts, balances, days, sign, forward):
    """(days that follow, days checked) of the running balance, a day at a time in the file's order (or backward)."""
    groups = []
    for a, b, d in zip(amounts, balances, days):
        if groups and groups[-1][0] == d:
            groups[-1][1].append((a, b))
        else:
            groups.append((d, [(a, b)]))
    if len(groups) < 2:
        # one day: its rows follow one another, in the file's order or the other way round
        rows = groups[0][1] if groups else []
        groups = [(i, [r]) for i, r in enumerate(rows)]
    if not forward:
        groups = groups[::-1]
    ok = n = 0
    prev = None
    for _d, rows in groups:
        if any(a is None for a, _b in rows):
            prev = None
            continue
        net = sum(a for a, _b in rows)
        bals = [b for _a, b in rows if b is not None]
        if not bals:
            prev = None if prev is None else prev + sign * net
            continue
        if prev is not None:
            want = prev + sign * net
            if net:
                n += 1
            if want in bals:
                ok += net != 0
                prev = want
                continue
            if not net:
                n += 1   # the balance moved on a day of no money: a break like any other
        # the day's end: its last balance as the file runs (the first listed, when it runs newest first)
        ordered = [b for _a, b in rows if b is not None]
        prev = ordered[-1] if forward else ordered[0]
    return ok, n


def weigh(header, rows, words, stated=None):
    """The Reading the file proves of `rows` (the table's rows as lists of stripped cells, a sample) under `header`
    (its names, maybe empty; `words`: the roles its words hint at, header_roles). `stated`: the opening and closing
    balances (cents) the lines around the table state, where `rows` are all the table's rows. Raises ImportFailure
    naming what the file lacks or leaves open."""
    n = len(rows)
    width = max([len(header)] + [len(r) for r in rows])
    columns = [_Column(j, [cell_at(r, j) for r in rows]) for j in range(width)]
    named = {}
    for role, cols in words.items():
        for j in cols:
            named.setdefault(j, []).append(role)

    def named_as(j, *roles):
        return any(r in roles for r in named.get(j, ()))

    # days
    for col in columns:
        if not col.filled:
            continue
        parts = [day_parts(c) if c else None for c in col.cells]
        if sum(1 for p in parts if p is not None) >= col.filled * DAY_SHARE:
            col.days = parts
    day_cols = [c for c in columns if c.days is not None and c.filled >= n * 0.5]
    if not day_cols:
        raise ImportFailure("no column of days")

    def day_rank(c):
        # the first column of days that no word names a day of value or of processing (one named for a date before
        # one of no name); a row it leaves empty takes its day from the next
        later = c.j < len(header) and fold(header[c.j]) in LATER_DATES
        return (later, not named_as(c.j, "date"), c.j)
    day_cols.sort(key=day_rank)
    reading = Reading(day_cols[0].j, [c.j for c in day_cols])
    day_texts = day_cols[0].cells
    # a balance proves the rows in the order their days run in, as the file lists them or its exact reverse: by
    # the row's own days, or where they run in no one order, by another column's (a card's booking day)
    ways = _ways(day_cols[0].days)
    if len(ways) == 2:
        for other in day_cols[1:]:
            if len(_ways(other.days)) == 1:
                ways = _ways(other.days)
                break

    # money
    maybe_money = [c for c in columns if c.days is None and c.filled]
    decimal = file_decimal([[t for t in c.cells if t] for c in maybe_money
                            if sum(1 for t in c.cells if t and money_in(t) is not None) >= c.filled * MONEY_SHARE])
    reading.decimal = decimal
    money_cols = []
    for c in maybe_money:
        money = [money_in(t, decimal) if t else None for t in c.cells]
        read = sum(1 for m in money if m is not None)
        # amounts of more digits than any money has: the column's own, which no row can file (the reading names
        # their lines), where the column holds as many amounts that read
        broken = sum(1 for t, m in zip(c.cells, money) if m is None and t and _TOO_LONG.match(t))
        if broken <= read:
            read += broken
        if read >= c.filled * MONEY_SHARE or read >= 2 and read == c.filled - 1:
            c.money = money
            c.level = _money_level(c)
            money_cols.append(c)
    directions = []
    flags = False
    for c in columns:
        if c.days is not None or c.money is not None or not c.filled:
            continue
        if {fold(v) for v in c.cells if v} <= {"cr", "dr"} and not (header[c.j].strip() if c.j < len(header) else ""):
            flags = True
            continue   # CR or DR beside the amounts under no name: the amounts' own marks, which sign them
        said = _direction_values(c)
        if said is not None and said[0] == "?":
            said = _explained(header[c.j] if c.j < len(header) else "", said[1]) or said
        if said is not None:
            directions.append((c, said))

    # the readings of the amounts
    candidates = []
    alone = []   # unsigned columns named for money out or money in
    for c in money_cols:
        if c.filled < n:
            continue   # a single amount is on every row
        values = [m.cents for m in c.money if m is not None]
        markers = {m.marker for m in c.money if m is not None}
        base = _Candidate("single", (c.j,), c.level)
        base.words = 2 * named_as(c.j, "amount") - 2 * named_as(c.j, "balance")
        candidates.append(base)
        unsigned = all(v >= 0 for v in values) and not markers & {"cr", "dr", "+", "-"}
        if not unsigned:
            if any(_signs_agree(c, d, said) for d, said in directions if said[0] != "?"):
                base.words += 2   # the amounts' own signs say what the file's words for the way of the money say
            continue
        base.unsigned = True
        if named_as(c.j, "debit", "credit") and not named_as(c.j, "amount"):
            alone.append(c)
        for d, said in directions:
            if said[0] == "?":
                options = [(frozenset((said[1][0],)), frozenset((said[1][1],))),
                           (frozenset((said[1][1],)), frozenset((said[1][0],)))]
                free = True
            else:
                options = [said]
                free = False
            for out_values, in_values in options:
                cand = _Candidate("single", (c.j,), c.level, free=free)
                cand.direction, cand.out_values, cand.in_values = d.j, out_values, in_values
                # the table's direction words say more than a header calling the column a kind; where the words are
                # not the table's, a header naming it a payee or a description says it is none
                cand.words = base.words + (named_as(d.j, "type") if free else 2) - \
                    (named_as(d.j, "payee", "description", "kind") if free else 0)
                candidates.append(cand)
        if any(named_as(d.j, "type") for d, _s in directions):
            base.words -= 1   # the header names a column that says which way the money went
    for a_i, a in enumerate(money_cols):
        for b in money_cols[a_i + 1:]:
            if not _pair_fits(a, b, n):
                continue
            levels = (_money_level(a, alone=False), _money_level(b, alone=False))
            level = 0 if 0 in levels else max(levels)
            nonzero = lambda col: [m.cents for m in col.money if m is not None and m.cents]  # noqa: E731
            a_neg, b_neg = all(v < 0 for v in nonzero(a)), all(v < 0 for v in nonzero(b))
            if a_neg != b_neg:
                out, into = (a, b) if a_neg else (b, a)
                cand = _Candidate("pair", (out.j, into.j), level)
                cand.out_signed = True
                cand.words = 2 * (named_as(out.j, "debit") and named_as(into.j, "credit"))
                candidates.append(cand)
                continue
            for out, into in ((a, b), (b, a)):
                by_words = named_as(out.j, "debit") or named_as(into.j, "credit")
                against = named_as(out.j, "credit") or named_as(into.j, "debit")
                cand = _Candidate("pair", (out.j, into.j), level, free=not (by_words and not against))
                cand.words = 2 * by_words - 2 * against - named_as(out.j, "balance") - named_as(into.j, "balance")
                candidates.append(cand)
    paired = {j for c in candidates if c.kind == "pair" for j in c.cols}
    for c in alone:
        partner = "credit" if named_as(c.j, "debit") else "debit"
        if c.j in paired or not any(named_as(j, partner) for j in named):
            continue   # money out alone where the header names no column of money in beside it says nothing
        # money out alone ("Debit Amount", its "Credit Amount" empty on every row), or money in alone
        cand = _Candidate("pair", (c.j, None) if named_as(c.j, "debit") else (None, c.j), c.level)
        cand.words = 2
        candidates.append(cand)
    if not candidates:
        raise ImportFailure("no column of amounts")

    # the balance each reading ties with; a column of fees beside a single amount, which only a balance that
    # takes them off with the amounts shows to belong to it
    fees = [f for f in money_cols if f.level <= 1 and f.filled == n and
            all(m is None or m.cents >= 0 for m in f.money) and any(m is not None and m.cents for m in f.money)]
    # a column named as a number ("CheckNumber", "Check or Slip #", "Volgnummer") is a reference, not money
    numbers = {j for j in range(min(width, len(header))) if _NUMBER_NAME.search(fold(header[j]).replace(" ", ""))}
    for cand in candidates:
        cand.words -= 2 * sum(1 for j in cand.cols if j in numbers)
    weighed = []
    for cand in candidates + [_with_fee(c, f) for c in candidates for f in fees if f.j not in c.cols]:
        amounts = cand.amounts(columns)
        cand.figures = amounts
        if cand.fee is None:
            weighed.append(cand)
        for b in money_cols:
            if b.j in cand.cols or b.j == cand.fee or b.filled < 2:
                continue
            balances = [m.cents if m is not None else None for m in b.money]
            signs = (1,) if cand.free else (1, -1)
            tie = _ties(amounts, balances, day_texts, signs, least=min(2, n - 1), ways=ways)
            if tie:
                tied = _Candidate(cand.kind, cand.cols, cand.level, cand.free)
                for name in ("out_signed", "direction", "out_values", "in_values", "figures", "unsigned", "fee"):
                    setattr(tied, name, getattr(cand, name))
                tied.balance, tied.tie = b.j, tie
                tied.words = cand.words + named_as(b.j, "balance") - named_as(b.j, "amount")
                weighed.append(tied)
    if stated and None not in stated and not any(c.tie for c in weighed):
        # no balance column ties: the balances the statement states do, where the rows lead from one to the other
        opening, closing = stated
        for cand in list(weighed):
            total = sum(a for a in cand.figures if a is not None)
            for sign in (1,) if cand.free else (1, -1):
                if opening + sign * total == closing and total:
                    tied = _with_fee(cand, columns[cand.fee]) if cand.fee is not None else _with_fee(cand, None)
                    tied.figures, tied.tie = cand.figures, 3 if sign > 0 else 2
                    weighed.append(tied)
                    break
    best = max(c.key() for c in weighed)
    top = [c for c in weighed if c.key() == best]
    if not top[0].tie:
        # without a balance, a reading whose direction is its own guess proves nothing
        proven = [c for c in top if not c.free]
        if len({tuple(c.figures) for c in top}) > 1 or not proven:
            raise ImportFailure(_open_readings(header, top, columns))
    elif len({tuple(c.figures) for c in top}) > 1:
        raise ImportFailure(_open_readings(header, top, columns))
    chosen = top[0]
    if chosen.kind == "single":
        reading.amount = chosen.cols[0]
    else:
        reading.out, reading.into = chosen.cols
        reading.out_signed = chosen.out_signed
    reading.balance = chosen.balance
    reading.fee = chosen.fee
    if reading.balance is None and stated and stated[0] is not None:
        # a column of balances that leads on from the opening the statement states is its running balance, though
        # it may not follow every row (the check says where it does not)
        for c in money_cols:
            if c.j in chosen.cols or c.filled < n:
                continue
            if any(m is not None and a is not None and m.cents - a == stated[0] for m, a in zip(c.money, chosen.figures)):
                reading.balance = c.j
                break
    if reading.balance is None:
        # no balance the rows can be checked against (one row, or one that does not tie): the header's word names it,
        # and the check of the statement says whether it follows the rows
        named_balance = [c.j for c in money_cols if named_as(c.j, "balance") and c.j not in chosen.cols]
        if named_balance:
            reading.balance = named_balance[0]
    # amounts signed both ways beside a column of the words for which way they went: the signs are the file's own
    reading.signs_fixed = chosen.kind == "pair" or chosen.direction is not None or (
        not chosen.unsigned and any(said[0] != "?" for _d, said in directions) and
        any(v < 0 for v in chosen.figures if v is not None) and any(v > 0 for v in chosen.figures if v is not None))
    # amounts with no sign, and no word of the header's for them, nor CR or DR marks: which way they went is the
    # account's kind to say (a card's charges)
    reading.unsigned = chosen.unsigned and chosen.direction is None and not chosen.tie and not flags and \
        not named_as(chosen.cols[0], "amount")
    reading.direction = chosen.direction
    reading.out_values, reading.in_values = chosen.out_values, chosen.in_values
    if chosen.free and chosen.tie and None not in chosen.cols:
        reading.notes.append(_settled_by_balance(header, chosen))
    if chosen.fee is not None:
        reading.notes.append("%s is taken off its row's amount: only so do the rows lead to the balances in %s" % (
            _named(header, chosen.fee), _named(header, chosen.balance)))
    reading.used = set(reading.money_columns()) | {reading.day} | ({chosen.fee} if chosen.fee is not None else set())
    if reading.direction is not None:
        reading.used.add(reading.direction)
    reading.money = {c.j for c in money_cols}
    return reading


def _settled_by_balance(header, cand):
    if cand.kind == "pair":
        return "%s is money out and %s money in: only so do the rows lead to the balances in %s" % (
            _named(header, cand.cols[0]), _named(header, cand.cols[1]), _named(header, cand.balance))
    out = ", ".join('"%s"' % v for v in sorted(cand.out_values))
    return "%s in %s is money out: only so do the rows lead to the balances in %s" % (
        out, _named(header, cand.direction), _named(header, cand.balance))


def _moved_by(amounts, balances):
    """Whether a column of balances moves by exactly each unsigned amount, up or down, row after row as the file
    lists them or the other way round, and both ways: the balance says each row's way but the first's. Returns
    "first" or "last", the row of the table whose way it leaves open, or None."""
    rows = [(a, b) for a, b in zip(amounts, balances)]
    if len(rows) < 3 or any(a is None or b is None for a, b in rows):
        return None
    for order, open_row in ((rows, "first"), (rows[::-1], "last")):
        moves = [b1 - b0 for (_a0, b0), (_a1, b1) in zip(order, order[1:])]
        if all(abs(m) == a1 and a1 for m, (a1, _b1) in zip(moves, order[1:])) and \
                any(m > 0 for m in moves) and any(m < 0 for m in moves):
            return open_row
    return None


def _open_readings(header, top, columns):
    """The refusal for readings the file leaves equal: what each would take the amounts from."""
    singles = [c for c in top if c.kind == "single" and c.direction is None and c.unsigned]
    for a in singles:
        for b in singles:
            balances = [m.cents if m is not None else None for m in columns[b.cols[0]].money]
            open_row = _moved_by(a.figures, balances) if a is not b else None
            if open_row:
                return ("%s holds the amounts, without a sign, and %s their running balance, which says which way "
                        "each went but one: nothing in the file says which way the money of the table's %s row "
                        "went" % (_named(header, a.cols[0]), _named(header, b.cols[0]), open_row))
    pairs = [c for c in top if c.kind == "pair"]
    singles = [c for c in top if c.kind == "single"]
    directed = [c for c in singles if c.direction is not None]
    if directed and all(c.direction == directed[0].direction for c in directed) and \
            {c.cols for c in singles} == {directed[0].cols}:
        d = directed[0].direction
        values = sorted({columns[d].cells[i].strip() for i in range(len(columns[d].cells)) if columns[d].cells[i]})
        return ("%s may say which way the money went (%s), and nothing in the file says which of them is money "
                "out: a running balance would, or the person's own words for them" % (
                    _named(header, d), ", ".join('"%s"' % v for v in values[:4])))
    if pairs and not singles and len({frozenset(c.cols) for c in pairs}) == 1:
        return ("two columns could be money out and money in, and the file does not say which is which: %s" %
                ", ".join(column_name(header, j) for j in sorted(pairs[0].cols)))
    if singles and not pairs and all(c.direction is None for c in singles):
        cols = sorted({c.cols[0] for c in singles})
        count = {2: "two", 3: "three"}.get(len(cols), str(len(cols)))
        return "%s columns could be the amount: %s" % (count, ", ".join(column_name(header, j) for j in cols))
    described = []
    for c in top:
        if c.kind == "pair":
            described.append(" and ".join("money %s in %s" % (way, _named(header, j))
                                          for way, j in zip(("out", "in"), c.cols) if j is not None))
        elif c.direction is not None:
            described.append("the amount in %s signed by %s" % (_named(header, c.cols[0]), _named(header, c.direction)))
        else:
            described.append("the amount in %s" % _named(header, c.cols[0]))
    described = list(dict.fromkeys(described))
    return "the file can be read more than one way, with other amounts each way: " + "; or ".join(described[:4])
