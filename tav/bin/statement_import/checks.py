"""What the import makes sure of before it files anything: rows that cannot be real left out and the texts made
clean, every row's sign, the rows against the balances the statement prints, and the account and kind guessed."""

import itertools
import operator
import os
import re
from datetime import date

import tavlib

from .columns import fold
from .facts import account_words
from .statement import ImportFailure


def screen(st):
    """Leave out rows whose date or amount cannot be real (with their lines), forget balances that cannot be,
    make payees and memos clean text (a row without a payee takes its memo), and forget dates of the statement that
    are not plausible."""
    t = st.table
    first, last = "%04d-01-01" % tavlib.MIN_YEAR, "%04d-12-31" % (date.today().year + 1)
    bound = tavlib.MAX_AMOUNT * 100
    dates, amounts = t.date, t.cents
    if dates and not (first <= min(dates) and max(dates) <= last and
                      -bound < min(amounts) and max(amounts) < bound):
        # a delimited file's row left out keeps its rows from tying (the other readers' own rules stand)
        unfiled = st.unfiled_money if st.format in ("csv", "tsv") else []
        kept = []
        years = tavlib.date_range_text()
        for i, (d, c) in enumerate(zip(dates, amounts)):
            if not first <= d <= last:
                st.problems.append((t.line[i], "the date %s is outside %s" % (d, years)))
                unfiled.append(t.line[i])
            elif not -bound < c < bound:
                st.problems.append((t.line[i], "the amount is too large to file"))
                unfiled.append(t.line[i])
            else:
                kept.append(i)
        st.table = t = t.taken(kept)
    if t.bal is not None:
        balances = t.bal if None not in t.bal else [b for b in t.bal if b is not None]
        if balances and not -bound < min(balances) <= max(balances) < bound:
            t.bal = [b if b is None or -bound < b < bound else None for b in t.bal]
    _clean_texts(t)
    _bound_texts(st)
    for name in ("opening", "closing"):
        v = getattr(st, name)
        if v is not None and not tavlib.plausible_amount(v):
            raise ImportFailure("the statement's %s balance is too large to file" % name)
    for name in ("balance_date", "period_start", "period_end"):
        if getattr(st, name) is not None and not tavlib.plausible_date(getattr(st, name)):
            setattr(st, name, None)


def _clean_texts(t):
    """Payees and memos as the ledger keeps them (tavlib.clean_text: no control characters or runs of blanks,
    trimmed); a row left without a payee takes its memo. Rows share their texts, so each distinct text is
    looked at once."""
    for name in ("payee", "memo"):
        cells = getattr(t, name)
        texts = set(cells)
        texts.discard("")
        # Every character clean_text changes is unprintable but " ", and one
        # text ending or starting with " " shows as a run of two.
        joined = " ".join(texts)
        if "  " in joined or not joined.isprintable() or joined[:1] == " " or joined[-1:] == " ":
            clean = {text: tavlib.clean_text(text) for text in texts}
            clean[""] = ""
            setattr(t, name, list(map(clean.__getitem__, cells)))
    payees, memos = t.payee, t.memo
    if "" in payees:
        for i in itertools.compress(range(len(payees)), map(operator.not_, payees)):
            payees[i], memos[i] = memos[i], ""


# The longest payee and memo a row is filed with: a few lines of text at most, whatever a file glues into one cell.
TEXT_LIMITS = {"payee": 500, "memo": 2000}


def _bound_texts(st):
    """Cut payees and memos longer than TEXT_LIMITS, and say so in the notes."""
    t = st.table
    for name, limit in TEXT_LIMITS.items():
        cells = getattr(t, name)
        long = {text for text in set(cells) if len(text) > limit}
        if not long:
            continue
        cut = {text: text[:limit - 1].rstrip() + "\u2026" for text in long}
        n = sum(1 for text in cells if text in cut)
        setattr(t, name, [cut.get(text, text) for text in cells])
        st.notes.append("%d %s%s longer than %d characters %s cut" % (
            n, name, "" if n == 1 else "s", limit, "was" if n == 1 else "were"))


def orient(st, kind):
    """Give every row its sign from the account's point of view (money out
    negative). In files that mark credits with CR, plain numbers are money
    out; card files often list charges as plain positive numbers."""
    if st.exact:
        return
    t = st.table
    if st.signs_from_balance and kind == "card":
        # What raises a card's printed balance is a charge: the balance is what is owed.
        t.cents = [-c if m == "=" else c for c, m in zip(t.cents, t.marker)]
        st.notes.append("amounts that raise the card's balance count as charges")
        return
    if st.signs_fixed:
        return
    marks = set(t.marker)
    if "+" in marks and ("-" in marks or "=" in marks) and not marks & {"cr", "dr"}:
        return  # amounts written with their signs, both of them
    if marks & {"cr", "dr", "+"}:
        t.cents = [abs(c) if m in ("cr", "+") else -abs(c) if m == "dr" or m is None else c
                   for c, m in zip(t.cents, t.marker)]
        st.notes.append("amounts without CR were taken as money out")
        return
    if kind == "card":
        # Amounts whose sign the file fixed stay as they are.
        free = t.cents if "=" not in marks else [c for c, m in zip(t.cents, t.marker) if m != "="]
        paid = _payments_sign(st) if st.format in ("csv", "tsv") else None
        if paid is not None and paid < 0 or paid is None and \
                sum(map((0).__lt__, free)) > sum(map((0).__gt__, free)):
            t.cents = list(map(operator.neg, t.cents)) if "=" not in marks else \
                [c if m == "=" else -c for c, m in zip(t.cents, t.marker)]
            st.notes.append("charges were listed as positive numbers and count as money out")


def _payments_sign(st):
    """The sign a card's file gives its payments and refunds, where the rows whose words name one ("payment",
    "还款", "refund") all have it and the others mostly the other: 1 or -1, else None (the file's words leave it open,
    and most rows, its charges, have the sign of the charges)."""
    from .words import PAYMENT_WORDS
    t = st.table
    paid, other = set(), []
    for c, p, m in zip(t.cents, t.payee, t.memo):
        text = fold(p + " " + m)
        if c and any(w in text for w in PAYMENT_WORDS):
            paid.add(c > 0)
        elif c:
            other.append(c > 0)
    if len(paid) != 1 or not other:
        return None
    sign = paid.pop()
    return (1 if sign else -1) if sum(1 for o in other if o != sign) * 2 > len(other) else None


def balance_check(st, kind, flip):
    """Compare the rows with the balances the file prints. Returns the check
    word ("exact", "tied", "unchecked", "failed") and sets opening/closing."""
    partial = _partial_balances(st.table)
    check = _balance_check(st, kind, flip)
    if check in ("tied", "unchecked") and (st.checkpoints or partial):
        broke = _checkpoint_broken(st, kind, partial)
        if broke is not None:
            line, stated, expected = broke
            st.notes.append("the balance on line %d (%s) is not what the rows before it add up to (%s)"
                            % (line, tavlib.fmt_amount(stated / 100.0), tavlib.fmt_amount(expected / 100.0)))
            st.opening = st.closing = None
            return "failed"
    return check


def _partial_balances(t):
    """The balances a statement prints on some of its rows only, where some days print none (a row moved away from
    the day it closes): each one, as a balance stated after its row, is what the rows up to it add up to.
    Returned as checkpoints (the line after the row's, the balance, the row's line), for rows that run oldest
    first; else none."""
    if not t.cents or t.bal is None or None not in t.bal or all(b is None for b in t.bal) or \
            _every_day_balanced(t) or day_order(list(t.date)) != 1:
        return []
    return [(line + 1, bal, line) for line, bal in zip(t.line, t.bal) if bal is not None]


def _checkpoint_broken(st, kind, more=()):
    """The first balance the statement states between its rows (and of `more` such) that the rows do not reach,
    as (its line, its amount, what the rows give), in cents; None when all of them hold (or nothing to count from
    is known). A card's balance may be printed as what is owed."""
    t = st.table
    lines = list(t.line)
    if st.opening is not None:
        start, before = tavlib.cents(st.opening), True
    elif st.closing is not None:
        start, before = tavlib.cents(st.closing), False
    else:
        return None
    for limit, stated, line in list(st.checkpoints) + list(more):
        # the rows before it: those on lines before `limit`, or after -`limit` where the rows run newest first
        earlier = [(n < limit) if limit >= 0 else (n > -limit) for n in lines]
        if before:
            expected = start + sum(c for c, e in zip(t.cents, earlier) if e)
        else:
            expected = start - sum(c for c, e in zip(t.cents, earlier) if not e)
        if stated != expected and not (kind == "card" and -stated == expected):
            return line, stated, expected
    return None


# The contradictions of a bank's download its check names
MAX_CONTRADICTIONS_NAMED = 3


def _balance_check(st, kind, flip):
    if st.exact:
        # a bank's own download is exact where nothing in it contradicts its rows
        said = getattr(st, "contradictions", None)
        if not said:
            return "exact"
        st.notes.append("the file contradicts its own rows: %s%s" % (
            "; ".join(why for _line, why in said[:MAX_CONTRADICTIONS_NAMED]),
            "; and %d more" % (len(said) - MAX_CONTRADICTIONS_NAMED) if len(said) > MAX_CONTRADICTIONS_NAMED else ""))
        return "failed"
    amounts, bals = st.table.cents, st.table.bal
    if amounts and bals is not None and None not in bals:
        return _chain_check(st, kind, flip, amounts, bals)
    if amounts and bals is not None and _every_day_balanced(st.table):
        said = len(st.notes)
        if _chain_check(st, kind, flip, amounts, bals) == "tied":
            return "tied"
        del st.notes[said:]   # a balance on some rows only that does not follow them settles nothing
    if st.opening is not None and st.closing is not None:
        o, c = tavlib.cents(st.opening), tavlib.cents(st.closing)
        s = sum(amounts)
        if o + s == c:
            return "tied"
        read_o, read_c = o, c
        if kind == "card":
            # What is owed: a plain number. One marked CR or DR, or standing in a credit or debit column, was read with
            # the sign that marks it (CR in the card holder's favour), which is the other way round.
            o, c = [-v if st.balance_marks.get(name) in ("cr", "dr") else v
                    for name, v in (("opening", o), ("closing", c))]
            if (o, c) != (read_o, read_c) and o + s == c:
                # what is owed, and the rows written as what raises it: a payment "200.00-" lowers it
                flip_signs(st)
                st.opening, st.closing = -o / 100, -c / 100
                st.notes.append("the statement's balances are what is owed, and its amounts what raises it")
                return "tied"
        if o - s == c:
            if kind == "card":
                st.opening, st.closing = -o / 100, -c / 100
                st.notes.append("the statement's balances are what is owed")
                return "tied"
            if not flip and not st.signs_by_heading:
                flip_signs(st)
                st.notes.append("signs flipped so the rows add up to the statement's balances")
                return "tied"
        off = abs(read_c - read_o - s)
        if kind == "card":
            # the nearer of the two readings of a card's balances: as printed, or as what is owed
            off = min(off, abs(o - c - s))
        st.notes.append("the rows add up to %s, but the statement goes from %s%s to %s%s (off by %s)" % (
            tavlib.fmt_amount(s / 100.0), tavlib.fmt_amount(st.opening), _on_line(st, "opening"),
            tavlib.fmt_amount(st.closing), _on_line(st, "closing"), tavlib.fmt_amount(off / 100.0)))
        st.opening = st.closing = None
        return "failed"
    if st.closing is not None and kind == "card" and st.format in ("pdf", "txt") and not st.balances_signed and \
            st.balance_marks.get("closing") not in ("cr", "dr"):
        # a card's printed balance is what is owed, unless the statement writes its sign
        st.closing = -st.closing
    return "unchecked"


def _article(name):
    return "an" if name == "opening" else "a"


def _on_line(st, name):
    """" on line N" for the line that states the statement's opening or closing balance, where it is known."""
    line = st.balance_lines.get(name)
    return " on line %d" % line if line else ""


def _every_day_balanced(t):
    """Whether a balance column printed on some rows only prints one for every day (a day's end balance)."""
    days = dict.fromkeys(t.date, False)
    for d, b in zip(t.date, t.bal):
        if b is not None:
            days[d] = True
    return all(days.values())


def day_order(dates):
    """Which way a list of days runs: 1 oldest first, -1 newest first, 0 all one day, None in no one order."""
    if not dates:
        return 0
    if dates[0] == dates[-1]:
        return 0 if all(map(dates[0].__eq__, dates)) else None
    if dates[0] < dates[-1]:
        return 1 if all(map(operator.le, dates, itertools.islice(dates, 1, None))) else None
    return -1 if all(map(operator.ge, dates, itertools.islice(dates, 1, None))) else None


def out_of_order(dates):
    """The place of the row whose day stands out of the order the others run in (the first such): the one that,
    taken away, leaves the days before and after it in order."""
    way = operator.le if dates[0] <= dates[-1] else operator.ge
    for i in range(1, len(dates)):
        if not way(dates[i - 1], dates[i]):
            if i >= 2 and way(dates[i - 2], dates[i]) or i == 1 and i + 1 < len(dates) and \
                    way(dates[i], dates[i + 1]) and not way(dates[i - 1], dates[i + 1]):
                return i - 1
            return i
    return None


def _days(t, forward):
    """The rows for _chain in the file's order (`forward`) or its reverse: (amounts, balances, lines, cuts) where
    the rows cuts[k] to cuts[k+1] are the k-th day's."""
    dates, cents, bals, lines = t.date, t.cents, t.bal, t.line
    n = len(dates)
    if not forward:
        dates, cents, bals, lines = dates[::-1], cents[::-1], bals[::-1], lines[::-1]
    cuts = [0] + list(itertools.compress(range(1, n), map(operator.ne, dates, itertools.islice(dates, 1, None))))
    cuts.append(n)
    return cents, bals, lines, cuts


def _day_follows(prev, cents, bals, a, b, sign, loose_first):
    """The balance after the day of rows a to b when, from `prev`, every row that prints a balance lands on it in
    the order given (rows that print none may stand anywhere in their day, as where a day prints its balance
    once: `loose_first` puts them before the others); None where they do not. `prev` None: the first balance
    printed sets it. Returns (the opening, the balance after the day)."""
    order = range(a, b)
    if loose_first:
        order = [i for i in order if bals[i] is None] + [i for i in order if bals[i] is not None]
    opening = prev
    run = 0 if prev is None else prev
    for i in order:
        run += sign * cents[i]
        if bals[i] is None:
            continue
        if opening is None:
            opening = bals[i] - run
            run = bals[i]
        elif bals[i] != run:
            return None
    return opening, (None if opening is None else run)


def _break_in(prev, cents, bals, lines, a, b, sign):
    """(line, expected, found) of the first row of the day of rows a to b whose balance the rows do not reach, in
    the order given; from the day's first balance where `prev` is None."""
    run = prev
    for i in range(a, b):
        run = None if run is None else run + sign * cents[i]
        if bals[i] is None:
            continue
        if run is None:
            run = bals[i]
        elif bals[i] != run:
            return lines[i], run, bals[i]
    last = next((x for x in reversed(bals[a:b]) if x is not None), None)
    return lines[b - 1], (prev or 0) + sign * sum(cents[a:b]), last


def _chain(days, sign):
    """Follow the running balances in the order given, day by day: every row that prints a balance has to land on
    it, rows of one day in the order given (but those that print none). Returns (opening, closing) in cents, or
    (None, break) where break is (line, expected, found) of the first day that does not follow. The opening is the
    one before the first row, as the first balance printed gives it."""
    cents, bals, lines, cuts = days
    if None not in bals and bals and all(
            map(operator.eq, map(operator.sub, itertools.islice(bals, 1, None), bals),
                itertools.islice(cents, 1, None) if sign > 0 else map(operator.neg, itertools.islice(cents, 1, None)))):
        return bals[0] - sign * cents[0], bals[-1]   # every row follows the one before it, as given
    best_break = None
    for loose in (False, True):
        prev = None
        unset = 0
        broke = None
        for a, b in zip(cuts, cuts[1:]):
            ends = None
            for loose_day in ((loose,) if prev is None else (False, True)):
                ends = _day_follows(prev, cents, bals, a, b, sign, loose_day)
                if ends is not None:
                    break
            if ends is None:
                broke = _break_in(prev, cents, bals, lines, a, b, sign)
                break
            if prev is None and ends[0] is None:
                unset += sign * sum(cents[a:b])   # a day before the first balance printed
                continue
            if prev is None:
                start = ends[0] - unset
            prev = ends[1]
        if broke is None and prev is not None:
            return start, prev
        if broke is not None and best_break is None:
            best_break = broke
    return None, best_break


def _chain_check(st, kind, flip, amounts, bals):
    n = len(amounts)
    if n == 1:
        # one row and its balance: they tie with the opening balance the statement states, if it states one; a
        # balance it states elsewhere than they lead (a card's either way, as what is owed or not) contradicts them
        opening, closing = bals[0] - amounts[0], bals[0]
        leads = {"opening": {opening}, "closing": {closing}}
        if kind == "card":
            leads = {"opening": {opening, -opening, bals[0] + amounts[0], -bals[0] - amounts[0]},
                     "closing": {closing, -closing}}
        for name in ("opening", "closing"):
            value = getattr(st, name)
            if value is not None and tavlib.cents(value) not in leads[name]:
                st.notes.append("the row on line %d and its balance %s lead from %s, but the statement states %s %s "
                                "balance of %s%s" % (st.table.line[0], tavlib.fmt_amount(closing / 100.0),
                                                     tavlib.fmt_amount(opening / 100.0), _article(name), name,
                                                     tavlib.fmt_amount(value), _on_line(st, name)))
                st.opening = st.closing = None
                return "failed"
        ties = st.opening is not None and tavlib.cents(st.opening) == opening
        st.opening, st.closing = tavlib.money(opening / 100.0), tavlib.money(closing / 100.0)
        if kind == "card":
            st.opening, st.closing = -st.opening, -st.closing
        return "tied" if ties else "unchecked"
    t = st.table
    way = day_order(t.date)
    if way is None:
        way = st.booked_order   # the order of another column of the rows' days, which the file lists them in
    if way is None:
        i = out_of_order(t.date)
        st.notes.append("the day of line %d (%s) stands out of the order of the days around it: the balance column "
                        "proves the rows only in the order of their days" % (t.line[i], t.date[i]))
        return "failed"
    found = []
    broke = None
    for forward in (True, False) if way == 0 else (way > 0,):
        days = _days(t, forward)
        after = None
        for sign in (1, -1):
            o, c = _chain(days, sign)
            if o is None:
                broke = broke or c
                continue
            after = (forward, sign, o, c, False)
            break
        cents, row_bals, lines, cuts = days
        if None not in row_bals and len(cents) >= 3 and after is None:
            # a bank that prints each row's balance before it ("saldo voor mutatie"): the balance after a row is the
            # next row's. A running balance is the one after its row unless that fails (so a file whose amounts are
            # all the same, which both fit, reads as the usual one). Only with the money (or against it, for what a
            # card owes): the other way, it is the reverse order read after each row, which the days decide
            sign = -1 if kind == "card" and _owed(row_bals) else 1
            o, c = _chain((cents, row_bals[1:] + [None], lines, cuts), sign)
            if o is not None:
                found.append((forward, sign, o, c, True))
        if after is not None:
            found.append(after)
    if not found:
        line, want, got = broke
        said = "line %d: %s expected, the file says %s" % (line, tavlib.fmt_amount(want / 100.0),
                                                          tavlib.fmt_amount(got / 100.0))
        gap = _unread_before(st, line, way >= 0)
        if gap is not None:
            # the rows did not fail the balance: a line between them that could not be read did
            st.notes.append("line %d could not be read (%s), so the balance column cannot be followed past it (%s)"
                            % (gap[0], gap[1], said))
        else:
            st.notes.append("the balance column does not follow the rows (%s)" % said)
        return "failed"
    if len({f[1:4] for f in found}) > 1:
        said = []
        for forward, sign, o, c, before in found:
            said.append("%s%s, from %s to %s%s" % (
                "as the file lists the rows" if forward else "the other way round",
                ", each balance before its row" if before else "", tavlib.fmt_amount(o / 100.0),
                tavlib.fmt_amount(c / 100.0), ", the signs flipped" if sign < 0 and kind != "card" else ""))
        st.notes.append("the balance column follows the rows more than one way (%s): which is meant is left open"
                        % "; and ".join(said))
        return "failed"
    _forward, sign, opening, closing, before = found[0]
    if before:
        st.notes.append("the balance column is each row's balance before it")
    negated = sign < 0
    stated = [(name, tavlib.cents(v)) for name, v in (("opening", st.opening), ("closing", st.closing))
              if v is not None]
    for name, value in stated:
        found = opening if name == "opening" else closing
        if value != found and not (negated and value == -found):
            st.notes.append("the balance column runs from %s to %s, but the statement states %s %s balance of %s%s"
                            % (tavlib.fmt_amount(opening / 100.0), tavlib.fmt_amount(closing / 100.0),
                               _article(name), name, tavlib.fmt_amount(value / 100.0), _on_line(st, name)))
            return "failed"
    st.opening, st.closing = tavlib.money(opening / 100.0), tavlib.money(closing / 100.0)
    if kind == "card" and _owed(bals) and not negated:
        # a card's balance of what is owed rises with its charges: the rows that raise it are charges
        flip_signs(st)
        st.opening, st.closing = -st.opening, -st.closing
        st.notes.append("the balance column shows what is owed: the rows that raise it are charges")
    elif negated:
        if kind == "card" and _owed(bals):
            st.opening, st.closing = -st.opening, -st.closing
            st.notes.append("the balance column shows what is owed")
        elif st.signs_by_heading:
            # the columns' headings say which way their money went: the balance column running the other way
            # contradicts them
            st.notes.append("the balance column runs from %s to %s only with every row turned the other way than "
                            "its column's heading says" % (tavlib.fmt_amount(st.opening), tavlib.fmt_amount(st.closing)))
            st.opening = st.closing = None
            return "failed"
        else:
            flip_signs(st)
            st.notes.append("signs flipped to follow the balance column")
    return "tied"


def _unread_before(st, line, forward):
    """(line, why) of a line left out with an amount between the row of `line` and the row before it in the
    balance's order, or None."""
    lines = sorted(st.table.line)
    at = lines.index(line) if line in lines else None
    if at is None:
        return None
    other = lines[at - 1] if forward and at else lines[at + 1] if not forward and at + 1 < len(lines) else None
    if other is None:
        return None
    low, high = min(other, line), max(other, line)
    why = dict(st.problems)
    gaps = [n for n in st.unfiled_money if low < n < high]
    return (gaps[0], why.get(gaps[0], "left out")) if gaps else None


def _owed(bals):
    """Whether a card's column of balances is what is owed: more of them above nothing than below."""
    values = [b for b in bals if b]
    return sum(1 for b in values if b > 0) > sum(1 for b in values if b < 0)


def flip_signs(st):
    st.table.cents = list(map(operator.neg, st.table.cents))


def known_accounts():
    names = set()
    for path in (tavlib.balances_path(), tavlib.statements_path()):
        for r in tavlib.read_csv(path):
            if r.get("account"):
                names.add(r["account"])
    names.update(v for v in tavlib.load_accounts().values() if v.strip())
    return names


def choose_account(st, file_name, records):
    """The account a statement goes to when the person named none: (account, sure, question). `sure`: the ledger
    tells it, as the account its statements of the file's number went to, the known account the file names, or the
    known account the file's own name carries. Otherwise `account` is only offered (the name the file gives its
    account, or None) and `question` says what is open; nothing is filed under a guess, least of all under the
    account a statement of the same digits went to last."""
    numbers = {}   # account -> the numbers of its statements
    for r in records:
        if r.get("account"):
            numbers.setdefault(r["account"], set()).add(r.get("number") or "")
    told = account_words(st)
    if st.number:
        same = [a for a, held in numbers.items() if st.number in held]
        if len(same) > 1 and st.kind_hint:
            # of the accounts with these digits, those of the kind the file says it is
            kinds = {}
            for r in records:
                if r.get("account") in same and r.get("number") == st.number:
                    kinds.setdefault(r["account"], set()).add(r.get("kind"))
            same = [a for a in same if st.kind_hint in kinds.get(a, ())] or same
        if len(same) > 1 and st.account_name:
            same = [a for a in same if fold(a) == fold(st.account_name)] or same
        if len(same) == 1:
            return same[0], True, None
        if same:
            return None, False, "statements ending %s went to %s: which account is this one?" % (
                st.number, " and ".join(sorted(same)))

    def other_number(name):
        """Whether the ledger files statements of another number under `name`."""
        held = numbers.get(name, set()) - {""}
        return bool(st.number and held and st.number not in held)

    known = known_accounts()
    if st.account_name:
        same = sorted(n for n in known if fold(n) == fold(st.account_name))
        if same and not other_number(same[0]):
            return same[0], True, None
        if same:
            return None, False, "the ledger's %s holds statements ending %s, but this file is of the %s: which " \
                                "account is it?" % (same[0], ", ".join(sorted(numbers[same[0]] - {""})), told)
    stem = fold(os.path.splitext(file_name)[0]).replace("_", " ").replace("-", " ")
    best = None
    for name in known:
        f = fold(name)
        if len(f) >= 3 and re.search(r"(?<![a-z0-9])" + re.escape(f) + r"(?![a-z0-9])", stem):
            if best is None or len(name) > len(best):
                best = name
    if best and not other_number(best):
        return best, True, None
    if st.number:
        named = [name for name in known if st.number in name and not other_number(name)]
        if len(named) == 1:
            return named[0], True, None
    if st.account_name:
        return st.account_name, False, "a new account? the file names it %s%s, and no statement in the ledger is " \
                                       "of it" % (st.account_name, " (%s)" % told if told else "")
    if told:
        return None, False, "the file is of the %s, and no statement in the ledger is: which account is it?" % told
    return None, False, None


def guess_kind(st, account, file_name, records):
    if st.kind_hint == "card":
        return "card"
    if account:
        for r in reversed(records):
            if r.get("account") == account and r.get("kind") in ("card", "bank"):
                return r["kind"]
        if account in tavlib.card_names():
            return "card"
        if tavlib.account_kind(account) == "credit":
            return "card"
    if st.kind_hint == "bank":
        return "bank"
    if st.card_words:
        return "card"
    stem = fold(file_name)
    if re.search(r"visa|mastercard|amex|american express|discover|credit ?card|\bcard\b", stem):
        return "card"
    return "bank"
