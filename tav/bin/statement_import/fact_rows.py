"""Lines among a delimited table's rows that are facts of the statement, not money that moved: the balance before
the rows ("Opening Balance", "Saldo anterior"), the balance after them, the balance of a day ("SALDO TOTAL
DISPONÍVEL DIA"), a total of the rows above ("Total October"). A line is a balance when its text is a balance phrase
of the words' table (the printed reader's words and the delimited reader's labels, words.py), or when its text
repeats and every line of it states exactly the running balance the rows between lead to; a total when its text is
a word for one and its amount is what the rows since the last one add up to. Such a line is never filed: it becomes
the statement's opening or closing balance, or a balance on the way that the check holds the rows to, or is named
as the total it is."""

import re

from .cells import fold
from .statement import left_out
from .words import (BALANCE_LABELS, CURRENCY_CODES, DAY_JOINERS, MONTH_NAMES, PRINTED_BALANCES,
                    PRINTED_DAILY_BALANCES, TOTAL_WORDS)

# kind -> the phrases, folded; "at" is a balance on a day, which its place among the rows tells as opening,
# closing or one on the way
_PHRASES = {
    "opening": set(PRINTED_BALANCES["opening"]) | BALANCE_LABELS["opening"],
    "closing": set(PRINTED_BALANCES["closing"]) | BALANCE_LABELS["closing"],
    "at": set(PRINTED_BALANCES["at"]) | set(PRINTED_DAILY_BALANCES),
}
_KIND = {w: kind for kind, words in _PHRASES.items() for w in words}
# the phrases by their first word, the longest first (looked up, not matched as one pattern: a pattern of them all
# takes longer to build than most files take to read)
_BY_FIRST = {}
for _w in sorted(_KIND, key=len, reverse=True):
    _BY_FIRST.setdefault(_w.split()[0], []).append(_w)
del _w
_WORD = re.compile(r"[^\W\d_]+")
# A text that starts with a word for a total ("Total", "Summe", "合计")
_TOTALS = sorted(TOTAL_WORDS, key=len, reverse=True)
# The fewest lines of one text that say, by their figures alone, that they state the running balance
REPEATS = 2


_FIRST_WORDS = frozenset(_BY_FIRST)
_TOTAL_FIRST = frozenset(w.split()[0] for w in TOTAL_WORDS)


def balance_phrase(text):
    """"opening", "closing" or "at" where a row's text is a balance phrase and nothing but a day, a currency or a
    joining word beside it ("Closing balance as of 31 October"); else None."""
    first = text.split(None, 1)
    word = first[0].lower() if first else ""
    if (word if word.isascii() else fold(word)).strip(" :*-=#") not in _FIRST_WORDS:
        return None
    folded = fold(text).strip(" :*-=#")
    phrase = _phrase_at(folded)
    if phrase is None:
        return None
    return _KIND[phrase] if _nothing_else(folded[len(phrase):]) else None


def _phrase_at(folded):
    """The balance phrase a folded text starts with, as a whole word or words; None where none."""
    for phrase in _BY_FIRST.get(folded.split(" ", 1)[0], ()):
        if folded.startswith(phrase) and not folded[len(phrase):len(phrase) + 1].isalnum():
            return phrase
    return None


def _total_at(folded):
    """The word for a total a folded text starts with (a whole word, or the start of a text in Chinese, Japanese
    or Korean, written on: "合计金额"); None where none."""
    for word in _TOTALS:
        if folded.startswith(word):
            after = folded[len(word):len(word) + 1]
            if not (after.isalnum() or after == "_") or word[:1] >= "\u2e80":
                return word
    return None


def _nothing_else(rest):
    """Whether what follows a label holds no words but a day's, a currency's or a joining one ("as of 31 October")."""
    return all(len(word) <= 2 or word in DAY_JOINERS or word in MONTH_NAMES or word.upper() in CURRENCY_CODES
               for word in _WORD.findall(rest))


def take_fact_rows(st, direction):
    """Take the lines of st.table that are balances or totals out of it: the first balance before the rows is the
    opening, the last after them the closing, the others balances on the way (st.checkpoints); each is named.
    `direction`: 1 where the rows run oldest first, -1 newest first, 0 where that is not known (the file's order is
    taken)."""
    t = st.table
    n = len(t)
    if n < 2:
        return
    # a phrase starts the row's text: its payee's, or its memo's where it has no payee (rows share their texts, so
    # each is looked at once, and only the rows of a text that starts with one are looked at further)
    folded = _candidates(set(t.payee) | set(t.memo))
    starts = {text for text, f in folded.items() if _phrase_at(f.strip(" :*-=#"))}
    kinds = {}
    if starts:
        for i, (p, m) in enumerate(zip(t.payee, t.memo)):
            if (p or m) in starts:
                kind = balance_phrase((p + " " + m).strip())
                if kind is not None:
                    kinds[i] = kind
    kinds.update(_totals(t, kinds, direction, {text for text, f in folded.items()
                                                          if _total_at(f) and _nothing_else(f[len(_total_at(f)):])}))
    if kinds or st.opening is not None:
        # balances of the day by their figures alone, where a balance the rows lead on from is known
        kinds.update(_by_figures(t, [(p + " " + m).strip() for p, m in zip(t.payee, t.memo)], kinds, direction))
    if not kinds or len(kinds) == n:
        return
    order = list(range(n)) if direction >= 0 else list(range(n - 1, -1, -1))
    rows = [i for i in order if i not in kinds]
    first, last = order.index(rows[0]), order.index(rows[-1])
    for i in sorted(kinds, key=order.index):
        at = order.index(i)
        value = t.bal[i] if t.bal is not None and t.bal[i] is not None else t.cents[i]
        if kinds[i] == "total":
            said = "a total of the rows above it"
        elif at < first and kinds[i] != "closing" and st.opening is None:
            st.opening = value / 100
            said = "the opening balance"
        elif at > last and kinds[i] != "opening" and st.closing is None:
            st.closing = value / 100
            said = "the closing balance"
        else:
            # the rows before it in the order of their days lead to it
            st.checkpoints.append((t.line[i] if direction >= 0 else -t.line[i], value, t.line[i]))
            said = "a balance on the way"
        left_out(st, t.line[i], "%s (%s), checked against the rows" % (said, _money(value)))
    st.table = t.taken([i for i in range(n) if i not in kinds])


def _candidates(texts):
    """{text: its folded form} of the texts whose first word may start a balance phrase or a total: the others are
    not folded at all (a file's distinct texts may be thousands)."""
    out = {}
    for text in texts:
        first = text.split(None, 1)
        if not first:
            continue
        word = first[0].lower()
        if not word.isascii() or word.strip(" :*-=#") in _FIRST_WORDS or word in _TOTAL_FIRST:
            out[text] = fold(text)
    return out


def _totals(t, known, direction, starts):
    """{place: "total"} of the rows among the others whose text starts with a word for a total and whose amount is
    what the rows since the last such line (or the first row) add up to, or their money out or in ("Total
    October"): a subtotal, checked by being that sum and never filed. (A total on the table's last line is the
    statement's own, which the reading takes apart.)"""
    if not starts:
        return {}
    n = len(t)
    order = list(range(n)) if direction >= 0 else list(range(n - 1, -1, -1))
    found = {}
    run = out = into = since = 0
    for at, i in enumerate(order):
        if i in known:
            continue
        c = t.cents[i]
        text = t.payee[i] or t.memo[i]
        if text in starts and at < n - 1 and c and abs(c) in (abs(run), -out, into) and since >= 2:
            found[i] = "total"
            run = out = into = since = 0
            continue
        since += 1
        run += c
        out += min(c, 0)
        into += max(c, 0)
    return found


def _money(cents):
    sign = "-" if cents < 0 else ""
    return "%s%d.%02d" % (sign, abs(cents) // 100, abs(cents) % 100)


def _by_figures(t, texts, known, direction):
    """{place: "at"} of the rows of a text written on REPEATS lines or more, none of them a phrase, each of whose
    amounts is exactly the running balance the rows between them lead to: balances of the day that name
    themselves in no words the table holds. (Each pair of such lines in a row is checked against the sum of the
    rows between them: one pass over the rows, whatever their count.)"""
    n = len(t)
    order = list(range(n)) if direction >= 0 else list(range(n - 1, -1, -1))
    cents = t.cents
    prefix = [0]
    for i in order:
        prefix.append(prefix[-1] + (0 if i in known else cents[i]))
    groups = {}
    for at, i in enumerate(order):
        if i not in known and texts[i]:
            groups.setdefault(texts[i], []).append(at)
    found = {}
    for places in groups.values():
        if len(places) < REPEATS or len(places) * 2 > n:
            continue
        amounts = [cents[order[at]] for at in places]
        if len(set(amounts)) < len(amounts):
            continue   # the balance moves between two balances of the day: a figure written twice is a row's
        if all(b > a + 1 and amounts[k + 1] == amounts[k] + prefix[b] - prefix[a + 1]
               for k, (a, b) in enumerate(zip(places, places[1:]))):
            found.update((order[at], "at") for at in places)
    return found
