"""What a statement file says of itself in its heading lines: the account it is of (its name, its number), that the
account is a credit card's, and the balance it states beside a label ("Saldo:;-1.234,56 EUR").

A label only says which line to read; what the cells beside it hold decides what they are. An IBAN is a number only
when its check digits hold; a card's number is one of 13 to 19 places, masked, or written out whole beside a card's
label and passing the Luhn check; a name is the words that are left. A balance is taken only when its line holds a label, the amount, and nothing but a day, a
currency and a direction beside it, and only where the statement states none already: a figure whose marks fit two
readings ("1.234") is not taken, and a note says so."""

import re
from collections import namedtuple

import tavlib

from .columns import fold
from .days import orders_of, read_day
from .statement import note_currency
from .words import (ACCOUNT_LABELS, BALANCE_DAY_LABELS, CARD_TITLES, CURRENCY_CODES, DAY_JOINERS, DIRECTION_IN,
                    DIRECTION_OUT, HEADING_BALANCES)

_LABEL_MARKS = re.compile(r"[.:#°º*()\-–/]+")
# a colon that ends a label: not one between digits ("12:30")
_LABEL_COLON = re.compile(r"(?<!\d):|:(?!\d)")
# a day written as numbers with its year: 31.01.2026, 2026-01-31, 01/31/2026
_DAY_TEXT = re.compile(r"(?<![\d.])(\d{4}-\d{1,2}-\d{1,2}|\d{1,2}[./-]\d{1,2}[./-](?:\d{4}|\d{2}))(?![\d])")
# an amount's number, with the sign that may stand before or after it
_AMOUNT = re.compile(r"(?P<sign>[-+\u2212]\s?)?(?P<number>\d[\d.,'\u2019 \u00a0\u202f]*\d|\d)(?P<after>-)?")
_CURRENCY_SIGNS = frozenset("$€£¥₹₩₽₺")
# what may stand before an IBAN's country code and check digits
_IBAN_START = re.compile(r"^[A-Z]{2}\d{2}[A-Z0-9]*$")
# a run of digits, masks and the blanks or dashes between them: "4930 **** **** 1234", "DE-12", "****1234"
_NUMBER_RUN = re.compile(r"(?<![\w*•])[\d*•xX](?:[\d*•xX]|[ -](?=[\d*•xX])){3,}(?![\w*•])")

_ALL_LABELS = frozenset().union(*ACCOUNT_LABELS.values(), *HEADING_BALANCES.values(), BALANCE_DAY_LABELS)
_BALANCE_LABELS = frozenset().union(*HEADING_BALANCES.values(), BALANCE_DAY_LABELS)
_LONGEST_LABEL = max(len(label.split()) for label in _ALL_LABELS)


def label(text):
    """A label as the word tables hold it: folded, its marks made blanks."""
    return " ".join(_LABEL_MARKS.sub(" ", fold(text)).split())


# A heading line read: its label (as label() leaves it), the day the label names, the cells after it, the label as
# the file writes it, and whether the file set the label apart (a cell of its own, a colon) rather than only
# starting a line of words with it.
Line = namedtuple("Line", "label day values shown apart")


class AccountFacts:
    """What the file says of its account, first said first kept: `name`, `number` (the number's last four digits),
    `number_kind` ("iban", "card" or "account"), `card` (True where the file says it is a card's)."""
    __slots__ = ("name", "fallback_name", "number", "number_kind", "card")

    def __init__(self):
        self.name = self.fallback_name = self.number = self.number_kind = None
        self.card = None


def note_heading(st, rows):
    """Read what the heading says of the statement into `st`: its account's name and number, whether it is a
    card's, and its opening and closing balances with their days. `rows`: the lines before the statement's first
    row, each a list of cells. Lines among and after the rows are not read: a description carried onto a line of
    its own ("VISA", "Card XXXX XXXX XXXX 1234") speaks of a row, not of the account."""
    facts = AccountFacts()
    filled = [r for r in map(_filled, rows) if r]
    lines = [_split(r) for r in filled]
    for line in lines:
        if line is None:
            continue
        if line.label in CARD_TITLES and not line.values:
            facts.card = True
        _account_line(facts, line)
    _apply(st, facts)
    _balances(st, lines)


def _filled(cells):
    return [c.strip() for c in cells if c and c.strip()]


def note_account_cell(st):
    """What the one value of the file's account column ("Auftragskonto") says of the account, where the heading
    said nothing of it."""
    if not st.account_cell:
        return
    facts = AccountFacts()
    _account_line(facts, Line("account", None, [st.account_cell], st.account_cell, True))
    if st.number:
        facts.number = facts.number_kind = None
    if st.account_name:
        facts.name = facts.fallback_name = None
    _apply(st, facts)


def _apply(st, facts):
    if facts.number and not st.number:
        st.number, st.number_kind = facts.number, facts.number_kind
    name = facts.name or facts.fallback_name
    if name and not st.account_name:
        st.account_name = name
    if facts.card:
        st.kind_hint = "card"


def _split(cells):
    """The Line of a heading line: the label its first cell holds (a cell "Kontoname: Girokonto" is split at its
    colon, "IBAN DE89 …" after its label's words), the day the label names ("Kontostand vom 31.01.2026") and the
    other cells; None for a line that starts with no label of the tables."""
    first, values = cells[0], cells[1:]
    colon = _LABEL_COLON.search(first)
    if colon and colon.start() > 0:
        head, rest = first[:colon.start()].strip(), first[colon.end():].strip()
        named = _label_and_day(head)
        if named is not None:
            return Line(named[0], named[1], ([rest] if rest else []) + values, head, True)
    named = _label_and_day(first)
    if named is not None:
        return Line(named[0], named[1], values, first.rstrip(":").strip(), True)
    # a label followed by its value in one cell: "IBAN DE89 3704 …", "Saldo 1.234,56 EUR"
    words = first.split()
    for k in range(min(len(words) - 1, _LONGEST_LABEL + 4), 0, -1):
        head = " ".join(words[:k])
        named = _label_and_day(head)
        if named is not None:
            return Line(named[0], named[1], [" ".join(words[k:])] + values, head, False)
    return None


def _label_and_day(text):
    """(label, day text or None) when `text` is a label of the tables, maybe naming a day ("Saldo vom
    31.01.2026"); else None."""
    day = _DAY_TEXT.search(text)
    day_text = None
    if day:
        day_text = day.group(1)
        text = (text[:day.start()] + " " + text[day.end():]).strip()
    name = label(text)
    if day_text:
        words = name.split()
        for k in (2, 1):
            if len(words) > k and " ".join(words[-k:]) in DAY_JOINERS:
                name = " ".join(words[:-k])
                break
    if name in _ALL_LABELS or name in CARD_TITLES:
        return name, day_text
    words = name.split()
    for k in (2, 1):
        # a label whose day stands in the next cell: "Saldo contabile iniziale al:;01.11.2025;111"
        if len(words) > k and " ".join(words[-k:]) in DAY_JOINERS and " ".join(words[:-k]) in _ALL_LABELS:
            return " ".join(words[:-k]), day_text
    return None


# The bare word for an account: beside it, words without a number name the account ("Account: Everyday Checking")
_ACCOUNT_WORD = frozenset(("account", "konto", "compte", "rekening", "cuenta", "conto", "conta"))


def _account_line(facts, line):
    """What one heading line says of the account. A name is taken only beside a label the file sets apart: in a
    line of words, "Account activity" names nothing."""
    is_name = line.label in ACCOUNT_LABELS["name"]
    is_card = line.label in ACCOUNT_LABELS["card"]
    card_number = is_card or line.label in ACCOUNT_LABELS["card number"]
    if not (is_name or card_number or line.label in ACCOUNT_LABELS["number"]):
        return
    if is_card:
        facts.card = True
    # a box printed beside the label's may go on on its line: a balance's label ("Closing Balance") ends the value
    values = list(line.values)
    cut = next((k for k, v in enumerate(values) if label(v) in _BALANCE_LABELS), len(values))
    text = " ".join(values[:cut]).strip()
    if not text:
        return
    number, kind, rest = _number_in(text, card_number)
    if number and facts.number is None:
        facts.number, facts.number_kind = number, kind
        if kind == "card":
            facts.card = True
    rest = " ".join(rest.strip(" ,;/|-–").split())
    if not line.apart or not re.search(r"[^\W\d_]", rest) or label(rest) in CARD_TITLES or \
            _empty_number_label(rest) or rest.upper() in CURRENCY_CODES:
        return
    if is_name:
        facts.name = facts.name or rest
    elif number or line.label in _ACCOUNT_WORD:
        # the words beside a number ("DE89 … / Girokonto") name the account where no label names it
        facts.fallback_name = facts.fallback_name or rest


# The words of a label that asks for a number
_NUMBER_WORDS = re.compile(r"\b(?:iban|bic|swift|number|no|nr|nummer|numero)\b")


def _empty_number_label(text):
    """Whether `text` is a label of a number left empty ("Numero carta  533317******9706  IBAN -"): no name."""
    folded = label(text)
    return folded in _ALL_LABELS and _NUMBER_WORDS.search(folded) is not None


def _number_in(text, card_label=False):
    """(the last four digits of the account number `text` holds, what the number is: "iban", "card" or "account",
    the text left around it); (None, None, text) where it holds none. An IBAN whose check digits fail is no number,
    nor are its digits read as another; a card's number written out whole counts as one beside a card's label
    (`card_label`), as a bank account's number of as many places may pass the Luhn check too."""
    tokens = text.split()
    for i, token in enumerate(tokens):
        first = token.strip(",;/|").upper()
        if not _IBAN_START.match(first):
            continue
        joined, best, last = "", None, i
        for j in range(i, len(tokens)):
            part = tokens[j].strip(",;/|").upper()
            if not re.fullmatch(r"[A-Z0-9]+", part) or len(joined + part) > 34:
                break
            joined, last = joined + part, j
            if len(joined) >= 15 and _iban_holds(joined):
                best = j
        if best is not None:
            digits = re.sub(r"\D", "", "".join(tokens[i:best + 1]))
            return digits[-4:], "iban", " ".join(tokens[:i] + tokens[best + 1:])
        if len(joined) >= 15:
            # written as an IBAN, but its check digits fail: none of it is the account's number or name
            return None, None, " ".join(tokens[:i] + tokens[last + 1:])
    # a day is no number ("seit 01.01.2026")
    undated = _DAY_TEXT.sub(lambda m: " " * len(m.group(0)), text)
    for m in _NUMBER_RUN.finditer(undated):
        run = m.group(0)
        digits = re.sub(r"\D", "", run)
        places = re.sub(r"[ -]", "", run)
        masked = len(places) != len(digits)
        # a number's last four places are digits; four digits alone may be a year, a masked four are a number's tail
        if not places[-4:].isdigit() or len(digits) < (4 if masked else 5):
            continue
        card = 13 <= len(places) <= 19 and (masked and places[0] in "3456*•xX" or
                                            not masked and card_label and _luhn(digits))
        return digits[-4:], "card" if card else "account", text[:m.start()] + " " + text[m.end():]
    return None, None, text


def _iban_holds(iban):
    """Whether an IBAN's check digits hold (ISO 13616: mod 97 of the rearranged number is 1)."""
    moved = iban[4:] + iban[:4]
    try:
        return int("".join(str(int(ch, 36)) for ch in moved)) % 97 == 1
    except ValueError:
        return False


def _luhn(digits):
    total = 0
    for i, ch in enumerate(reversed(digits)):
        d = int(ch)
        if i % 2:
            d = d * 2 - 9 if d > 4 else d * 2
        total += d
    return total % 10 == 0


def account_words(st):
    """The file's account as a person tells it: "account with IBAN ending 3000", "card ending 1234"; "" where it
    names no number."""
    if not st.number:
        return ""
    kind = st.number_kind or "account"
    return {"iban": "account with IBAN", "card": "card", "account": "account"}[kind] + " ending " + st.number


# ---- the balances a heading states ----

def _balances(st, lines):
    """Take the opening and closing balances the heading states, where the statement has none of its own. Two
    lines that state different balances under labels of one kind ("Saldo vom 01.01.2026", "Saldo vom 31.01.2026")
    leave open which is which: neither is taken, and a note says so."""
    days = [d for line in lines if line is not None for d in [line.day] + _days_in(line.values) if d]
    stated = {}   # "opening"/"closing" -> [(amount, its text, day text, the label as written)]
    for i, line in enumerate(lines):
        if line is None or not line.values:
            continue
        which = next((k for k, words in HEADING_BALANCES.items() if line.label in words), None)
        read = _stated_amount(" ".join(line.values)) if which else None
        if read is None:
            continue
        amount, text, day_in_value, signed = read
        if amount is None:
            st.notes.append("the balance %s beside %s could be read as a whole number or with decimals: it is not "
                            "taken" % (_quoted(text), _quoted(line.shown)))
            continue
        stated.setdefault(which, []).append((amount, text, line.day or day_in_value or _day_beside(lines, i),
                                             line.shown, signed))
    for which, found in stated.items():
        if getattr(st, which) is not None:
            continue
        if len({amount for amount, *_rest in found}) > 1:
            st.notes.append("the heading states %s: which is the %s balance is left open, and neither is taken"
                            % (" and ".join("%s %s" % (_quoted(shown), text) for _a, text, _d, shown, _s in found),
                               which))
            continue
        amount, text, day_text, _shown, signed = found[0]
        setattr(st, which, amount)
        if signed:
            st.balances_signed = True
        if which == "closing" and day_text:
            st.balance_date = _read_day(day_text, days)
        for word in re.findall(r"[A-Za-z]{3}", text):
            if word.upper() in CURRENCY_CODES:
                note_currency(st, word)
        for ch in text:
            if ch in _CURRENCY_SIGNS:
                note_currency(st, ch)


def _quoted(text):
    return "\u201c%s\u201d" % text


def _days_in(values):
    return [m.group(1) for v in values for m in _DAY_TEXT.finditer(v)]


def _day_beside(lines, i):
    """The day a line of its own gives next to the balance on line i ("Datum:;31.01.2026")."""
    for j in (i + 1, i - 1):
        line = lines[j] if 0 <= j < len(lines) else None
        if line is not None and line.label in BALANCE_DAY_LABELS and not line.day:
            found = _days_in(line.values)
            if len(found) == 1 and " ".join(line.values).strip() == found[0]:
                return found[0]
    return None


def _read_day(text, others):
    """A heading's day under the one order its days allow; None where they allow both (the rows' days are not
    known yet, and the balance then counts as of the statement's end)."""
    orders = orders_of(text)
    if orders is None:
        return read_day(text, True)
    if len(orders) == 1:
        return read_day(text, next(iter(orders)))
    for other in others:
        theirs = orders_of(other)
        if theirs is not None and len(theirs) == 1:
            return read_day(text, next(iter(theirs)))
    first, second = re.split(r"[/-]", text)[:2]
    return read_day(text, True) if int(first) == int(second) else None


def _stated_amount(text):
    """(amount, the value's text without its day, the day it names, whether the text gives the sign) of a balance's
    value: "-1.234,56 EUR", "1.234,56 H", "€ 512.30", "1 234,56 € au 31/01/2026"; the amount is None where its
    marks fit two readings. None for a value that holds anything else."""
    day = _DAY_TEXT.search(text)
    day_text = day.group(1) if day else None
    rest = text if day is None else text[:day.start()] + " " + text[day.end():]
    m = _AMOUNT.search(rest)
    if m is None:
        return None
    around = (rest[:m.start()] + " " + rest[m.end():]).replace("(", " ").replace(")", " ")
    negative = bool(m.group("sign") and m.group("sign").strip() in "-\u2212") != bool(m.group("after"))
    signed = bool(m.group("sign") or m.group("after"))
    for word in around.split():
        w = fold(word).strip(".:")
        if w in DAY_JOINERS or word.upper() in CURRENCY_CODES or all(ch in _CURRENCY_SIGNS for ch in word):
            continue
        if w in ("s", "soll", "dr", "debit", "d") and w in DIRECTION_OUT:
            negative = signed = True
            continue
        if w in ("h", "haben", "cr", "credit", "c") and w in DIRECTION_IN:
            signed = True
            continue
        return None
    number = m.group("number").strip()
    decimal = _decimal_of(number)
    shown = " ".join(rest.split())
    if decimal == "?":
        return None, shown, day_text, signed
    value = tavlib.parse_amount(number, default=None, decimal=decimal)
    if value is None:
        return None
    return (-value if negative else value), shown, day_text, signed


def _decimal_of(number):
    """The decimal mark of a stated figure: the last of two marks; one mark before one or two digits; none for
    groups of three alone ("1.234.567"); "?" for one mark before three digits, which fits both readings."""
    marks = [ch for ch in number if ch in ".,"]
    if not marks:
        return "."
    if len(set(marks)) == 2:
        return marks[-1]
    mark = marks[0]
    tail = number[number.rfind(mark) + 1:]
    if len(marks) > 1:
        return "," if mark == "." else "."
    if len(tail) in (1, 2):
        return mark
    return "?"
