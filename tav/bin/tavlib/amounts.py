"""Money: amounts in cents, ledger text, and reading the amounts and numbers a person or a bank wrote."""

import collections
import math
import os
import re
import unicodedata
from decimal import ROUND_HALF_UP, Decimal, InvalidOperation

from .outside import short_text, told_forms


# Money is kept as floats rounded to cents; beyond this bound a float cannot
# hold every cent exactly, and no personal account comes near it.
MAX_AMOUNT = 10 ** 13


def rounded(x, places=2):
    """`x` rounded half away from zero on the decimal value it stands for, as a person rounds it (19.995 -> 20.00,
    25.225 -> 25.23), as a Decimal: never on the binary float, which holds 19.995 a hair below and 25.225 a hair
    above. The value is the float's first 15 significant digits, which also drops the noise arithmetic leaves
    ((19.99 + 20.00) / 2 is 19.994999999999997 in binary, 19.995 by hand)."""
    try:
        return Decimal("%.15g" % float(x)).quantize(_PLACES[places], ROUND_HALF_UP)
    except (InvalidOperation, KeyError):   # not finite, or beyond what any account holds: as the float rounds
        return Decimal(repr(round(float(x), places))) if math.isfinite(float(x)) else Decimal(0)


_PLACES = {n: Decimal(1).scaleb(-n) for n in range(0, 7)}


def _round(x, places):
    """A float rounded as `rounded` does; the float's own rounding where the value is nowhere near a tie, which
    is every value but one in about a million, and costs a tenth of the decimal one."""
    scaled = abs(x) * 10 ** places
    if abs(scaled - math.floor(scaled) - 0.5) > 1e-6:
        return round(x, places)
    return float(rounded(x, places))


def money(x):
    """`x` as a float rounded to cents, half away from zero (never -0.0)."""
    v = _round(float(x) + 0.0, 2)
    return 0.0 if v == 0 else v


def cents(x):
    """`x` in whole cents (int), half a cent away from zero."""
    return int(_round(float(x) * 100, 0)) if math.isfinite(float(x)) else int(float(x))


def fmt_amount(x):
    """Money as ledger text: "-12.5" -> "-12.50"."""
    return "%.2f" % money(x)


# ---------------------------------------------------------------- the person's money forms

# The variable the application sets to the currency and number marks of the person's locale, a JSON object:
# {"code": "GBP", "symbol": "£", "decimal": ".", "group": ",", "before": true, "gap": ""}; "before" says the
# symbol stands before the digits, "gap" is what stands between them (a no-break space in fr_FR); "places", only
# for a currency without cents (0 for the yen), how many decimals an amount of it has; "groups", only where digits
# are not grouped in threes, the digits of the lowest group and of each above it ([3, 2] in India: 12,34,567).
# Without it (the command line, tests) the tools write dollars as they always have.
MONEY_VARIABLE = "PURSLET_MONEY"


class MoneyForms(collections.namedtuple("MoneyForms", "code symbol decimal group before gap places groups")):
    """How the person writes money: the currency's ISO code and symbol, the decimal and grouping marks, where
    the symbol stands, the currency's decimals (2, or fewer) and the sizes of the digit groups (lowest, higher)."""


DOLLARS = MoneyForms("USD", "$", ".", ",", True, "", 2, (3, 3))
_forms_cache = {}


def money_forms(text=None):
    """The person's money forms from PURSLET_MONEY (or `text`); DOLLARS when it is unset or not whole: a value
    that does not read as the application writes it is taken as no value, never half of one."""
    return told_forms(MONEY_VARIABLE, text, _forms_cache, _read_forms, DOLLARS)


def locale_money_forms():
    """The person's money forms for a tool run from a terminal: those the application tells (PURSLET_MONEY) where
    it tells any, else the C library's forms of the locale the environment names (LC_ALL, LC_MONETARY, LC_NUMERIC,
    LANG), else DOLLARS (the C locale, or a locale this system does not have)."""
    told = os.environ.get(MONEY_VARIABLE, "")
    if told.strip():
        return money_forms(told)
    import locale
    try:
        locale.setlocale(locale.LC_NUMERIC, "")
        locale.setlocale(locale.LC_MONETARY, "")
        conv = locale.localeconv()
    except locale.Error:
        return DOLLARS
    finally:
        for category in (locale.LC_NUMERIC, locale.LC_MONETARY):
            locale.setlocale(category, "C")
    grouping = [g for g in conv["grouping"] if 0 < g < locale.CHAR_MAX] or [3]
    places = conv["frac_digits"]
    raw = {"code": conv["int_curr_symbol"].strip(), "symbol": conv["currency_symbol"],
           "decimal": conv["decimal_point"], "group": conv["thousands_sep"], "before": bool(conv["p_cs_precedes"]),
           "gap": "\u00a0" if conv["p_sep_by_space"] else "", "places": places if 0 <= places <= 2 else 2,
           "groups": [grouping[0], grouping[1] if len(grouping) > 1 else grouping[0]]}
    return _read_forms(raw) if raw["code"] else DOLLARS


def _read_forms(raw):
    code, symbol, decimal, group, before, gap, places, groups = (raw.get(k) for k in MoneyForms._fields)
    texts = (code, symbol, decimal, group, gap)
    if not all(isinstance(t, str) for t in texts) or not isinstance(before, bool):
        return DOLLARS
    places = 2 if places is None else places
    if type(places) is not int or not 0 <= places <= 2:
        return DOLLARS
    groups = [3, 3] if groups is None else groups
    if not (isinstance(groups, list) and len(groups) == 2 and all(type(g) is int and 1 <= g <= 9 for g in groups)):
        return DOLLARS
    marks_ok = (len(decimal) == 1 and len(group) <= 1 and decimal != group
                and not any(c.isdigit() or c in "-+\u2212" for c in decimal + group))
    symbol_ok = 0 < len(symbol) <= 8 and not any(c.isdigit() or c.isspace() or c in "<>&" for c in symbol)
    gap_ok = gap == "" or (len(gap) == 1 and unicodedata.category(gap) == "Zs")
    if not (re.fullmatch(r"[A-Z]{3}", code) and marks_ok and symbol_ok and gap_ok):
        return DOLLARS
    return MoneyForms(code, symbol, decimal, group, before, gap, places, tuple(groups))


def digits_text(value, places, forms=None, keep=None):
    """A number's magnitude with `places` decimals (rounded as `rounded` does) in the person's marks: "1,234.50",
    "1.234,50". With `keep` fewer than `places`, the zeros past `keep` decimals are dropped: a price of 8.215 keeps
    its three, one of 8.2 shows 8.20."""
    forms = forms or money_forms()
    d = abs(rounded(value, places))
    if forms.groups == (3, 3):   # the common case, in one step
        whole, _, frac = "{:,f}".format(d).replace(",", "\0").partition(".")
        whole = whole.replace("\0", forms.group)
    else:
        digits, _, frac = "{:f}".format(d).partition(".")
        lowest, higher = forms.groups
        groups, end = [], len(digits)
        while end > 0:
            size = higher if groups else lowest
            groups.insert(0, digits[max(0, end - size):end])
            end -= size
        whole = forms.group.join(groups)
    if keep is not None and frac:
        frac = frac.rstrip("0").ljust(keep, "0")
    return whole + (forms.decimal + frac if frac else "")


def money_text(x, places=2, *, sign=False, keep=None, forms=None):
    """An amount in the person's currency: "$1,234.56", "−£12.00" (a true minus sign), "1.234,56 €", "￥1,235";
    `sign` writes "+" before an amount above zero; `keep` as digits_text takes it (a price of 8.215 with places=4,
    keep=2). An amount with cents (places=2) has the currency's own decimals: none for the yen."""
    forms = forms or money_forms()
    if places == 2 and keep is None:
        places = forms.places
    value = rounded(x, places)
    text = with_symbol(digits_text(x, places, forms, keep=keep), forms)
    if value < 0:
        return "\u2212" + text
    return ("+" if sign and value > 0 else "") + text


def with_symbol(body, forms=None):
    """Digits written with the currency's symbol in its place: "£12.50", "12,50 €"."""
    forms = forms or money_forms()
    return forms.symbol + forms.gap + body if forms.before else body + forms.gap + forms.symbol


# What a typed amount may hold: no more significant digits than a float keeps,
# so what is stored prints back as what was typed, and no more than a trillion.
TYPED_DIGITS = 15
TYPED_LIMIT = 10 ** 12

def typed_amount(text, forms=None):
    """An amount a person typed, or the application sent for them, read whole as the application's amount reader
    reads it in the locale whose money forms are `forms` (DOLLARS, "$1,650.50", when none are given: the form the
    application sends whatever its locale). Two forms are read: the locale's own (its decimal mark at most once, its
    group mark only between whole groups: "1,650.50" in the US, "1.650,50" in Germany, "1 650,50" in France with any
    kind of space) and a plain number with a point ("1650.5", in every locale); the locale's form first, so "1.650"
    is 1650 in Germany and 1.65 in the US. Blanks around, one sign ("-", "+", U+2212) before it, the currency's
    symbol on the side the locale writes it ("$1,650.50", "-$5", "$-5", "2.500,50 €"). Raises ValueError for
    anything else: a group mark where no whole group can stand ("0,99" in the US), two decimal marks, marks in
    another locale's order, a point before three digits or more where the point groups digits ("1.6500" in
    Germany), other text around the number ("5 $", "€5" in the US, "(5)", "12 dollars", "1e5"), more than
    TYPED_DIGITS significant digits, a magnitude beyond TYPED_LIMIT, infinities and NaN."""
    if not isinstance(text, str):
        raise ValueError("not a text")
    forms = forms or DOLLARS
    body, negative = _unsigned(text.strip(), forms)
    digits = _locale_digits(body, forms) if body else None
    if digits is None and body and not _group_mistyped(body, forms):
        digits = _plain_digits(body)
    if digits is None:
        raise ValueError("not an amount: %s" % short_text(text))
    if len(digits.replace(".", "").strip("0")) > TYPED_DIGITS:
        raise ValueError("has more than %d digits: %s" % (TYPED_DIGITS, short_text(text)))
    v = float(digits)
    if v > TYPED_LIMIT:
        raise ValueError("is too large: %s" % short_text(text))
    return -v if negative else v


_SIGNS = {"-": True, "\u2212": True, "+": False}


def _unsigned(body, forms):
    """The text without its one sign and the currency's symbol where the locale writes it, and whether it was
    negative; the sign before the symbol or after it, never both."""
    negative = signed = False
    if body[:1] in _SIGNS:
        negative, signed, body = _SIGNS[body[0]], True, body[1:]
    if forms.before and body.startswith(forms.symbol):
        body = body[len(forms.symbol):].strip()
        if not signed and body[:1] in _SIGNS:
            negative, body = _SIGNS[body[0]], body[1:]
    elif not forms.before and body.endswith(forms.symbol):
        body = body[:-len(forms.symbol)].rstrip()
    return body, negative


def _group_marks(forms):
    """The marks the locale groups digits with as a person types them: any space where it groups with a space,
    either apostrophe where it groups with one."""
    if forms.group.isspace():
        return (" ", "\u00a0", "\u202f")
    if forms.group in ("'", "\u2019"):
        return ("'", "\u2019")
    return (forms.group,) if forms.group else ()


def _canonical(whole, fraction):
    return (whole or "0") + ("." + fraction if fraction else "")


def _whole_groups(groups, least, higher):
    for i, g in enumerate(groups):
        last = i == len(groups) - 1
        if not (g.isascii() and g.isdigit()):
            return False
        if i == 0 and (len(g) > (least if last else higher) or g[0] == "0"):
            return False
        if i and len(g) != (least if last else higher):
            return False
    return True


def _locale_digits(body, forms):
    """The digits of `body` as "123.45" where it is written in the locale's own form, else None."""
    marks = _group_marks(forms)
    if forms.decimal in marks:
        return None
    whole, mark, fraction = body.partition(forms.decimal)
    if forms.decimal in fraction or not (fraction == "" or (fraction.isascii() and fraction.isdigit())) \
            or not (whole or fraction):
        return None
    for m in marks:
        whole = whole.replace(m, "|")
    groups = whole.split("|")
    if len(groups) > 1:
        if not (_whole_groups(groups, 3, 3) or _whole_groups(groups, *forms.groups)):
            return None
    elif whole and not (whole.isascii() and whole.isdigit()):
        return None
    return _canonical("".join(groups), fraction)


def _plain_digits(body):
    """The digits of a plain number: digits and a point before the fraction, no group marks."""
    whole, point, fraction = body.partition(".")
    if not all(p == "" or (p.isascii() and p.isdigit()) for p in (whole, fraction)) or not (whole or fraction):
        return None
    return _canonical(whole, fraction)


def _group_mistyped(body, forms):
    """Where the point groups digits, a point with three digits or more after it and a leading digit other than 0
    before it ("1.6500") may as well be a group mistyped: the text is no plain number there."""
    point = body.find(".")
    return "." in _group_marks(forms) and point > 0 and body[0] != "0" and len(body) - point - 1 >= 3


_RAISE = object()
# A currency's own short name written after the amount ("-25,00 kr", "12 zł") is a mark as a sign is; "kr" names
# no one currency, so it is read as a mark and notes none.
_CURRENCY = (r"[$£€¥₹₩₽₺¢]|\b(?:USD|EUR|GBP|CAD|AUD|CHF|NZD|JPY|BRL|SEK|NOK|DKK|R\$|US\$|CA\$|A\$)\b"
             r"|\b(?:kr|zł|Kč|Ft)(?!\w)")
_CURRENCY_RE = re.compile(_CURRENCY, re.IGNORECASE)
# A currency belongs before or after the digits: one inside them ("1$2.00") makes the text no amount.
_CURRENCY_EDGES = re.compile(r"^(?:%s)\s*|\s*(?:%s)$" % (_CURRENCY, _CURRENCY), re.IGNORECASE)


def parse_amount(text, default=_RAISE, decimal=None):
    """Read a money text as a float rounded to cents.

    Accepts "1,234.56", "$1,234.56", "-50", "(50)", "50-", "+ £1,100.00",
    "1.234,56" and "-8,78" (decimal comma), "11'373.94", "12.00 CR" (positive)
    and "12.00 DR" (negative), and a Unicode minus. `decimal` forces the decimal
    mark ("." or ","); by default it is guessed from the text. Raises
    ValueError, or returns `default` when one is given, for text that is not
    an amount."""
    try:
        return _parse_amount(text, decimal)
    except (ValueError, TypeError):
        if default is _RAISE:
            raise ValueError("not an amount: %r" % (text,))
        return default


def parse_number(text, decimal=None):
    """A number written as parse_amount reads money (groups, signs, currency
    marks, the decimal mark forced or guessed), neither rounded to cents nor
    bounded: shares and prices keep their places, and the caller says what is
    too large. Raises ValueError for text that is not a number."""
    if isinstance(text, (int, float)) and not isinstance(text, bool):
        return float(text)
    return _read_number(text, decimal)


_PLAIN_AMOUNT = re.compile(r"-?\d{1,12}(?:\.\d{1,2})?")


def _parse_amount(text, decimal):
    if type(text) is str and decimal != "," and _PLAIN_AMOUNT.fullmatch(text):
        return money(float(text))
    v = parse_number(text, decimal)
    if not plausible_amount(v):
        raise ValueError("not a plausible amount")
    return money(v)


def _read_number(text, decimal):
    s = str(text).strip().replace("\u2212", "-").replace("\u00a0", "").replace("\u202f", "")
    if not s:
        raise ValueError("empty")
    neg = False
    up = s.upper()
    if up.endswith("CR"):
        s = s[:-2].strip()
    elif up.endswith("DR"):
        s = s[:-2].strip()
        neg = True
    if s.startswith("(") and s.endswith(")"):
        neg = not neg
        s = s[1:-1].strip()
    s = _CURRENCY_EDGES.sub("", s).strip()
    if s.endswith("-"):
        neg = not neg
        s = s[:-1].strip()
    if s.startswith("-"):
        neg = not neg
        s = s[1:].strip()
    elif s.startswith("+"):
        s = s[1:].strip()
    s = _CURRENCY_EDGES.sub("", s).strip()
    grouped = s.replace("\u2019", "'")
    s = s.replace(" ", "").replace("'", "").replace("\u2019", "")
    if not s or not re.fullmatch(r"[0-9.,]+", s) or not re.search(r"[0-9]", s):
        raise ValueError("bad amount")
    if decimal is None:
        last_dot, last_comma = s.rfind("."), s.rfind(",")
        if last_dot >= 0 and last_comma >= 0:
            decimal = "." if last_dot > last_comma else ","
        elif last_comma >= 0:
            # "1,234" is a thousands mark; "8,78" or "1234,5" a decimal comma.
            tail = s[last_comma + 1:]
            decimal = "," if (s.count(",") == 1 and len(tail) != 3) else "."
        else:
            tail = s[last_dot + 1:] if last_dot >= 0 else ""
            decimal = "," if (s.count(".") > 1 or (last_dot >= 0 and len(tail) == 3 and s.count(".") > 1)) else "."
    _check_grouping(grouped, decimal)
    if decimal == ",":
        s = s.replace(".", "").replace(",", ".")
    else:
        s = s.replace(",", "")
    if s.count(".") > 1:
        raise ValueError("bad amount")
    v = float(s)
    return -v if neg else v


_GROUPS = re.compile(r"\d{1,3}(?:[.,' ]\d{3})*|\d{1,2}(?:,\d{2})*,\d{3}")


def _check_grouping(text, decimal):
    """Refuse an amount whose digit groups fit no single reading: "1.2.3",
    "1.234.5", "12,34,5", or "-12,34" where the decimal mark is ".". The part
    before the decimal mark is plain digits, or groups of three after a first
    group of one to three (lakh grouping, 1,23,456, is read too); after the
    mark only digits may follow."""
    whole, mark, frac = text.partition(decimal)
    if mark and not frac.isdigit():
        raise ValueError("bad amount")
    if whole.isdigit() or (mark and whole == ""):
        return
    if not _GROUPS.fullmatch(whole) or len(set(re.sub(r"\d", "", whole))) > 1:
        raise ValueError("bad amount")


_NUMBER_MARKS = frozenset("0123456789.,'\u2019 \u00a0\u202f")


def number_like(text):
    """True for a text that a person wrote as a number, whether or not it
    reads as one: digits with group and decimal marks and blanks, an exponent,
    signs, parentheses, a per cent sign and currency marks around them
    ("1.2.3", "1e300", "(12,34,5)"), but not "n/a", "TBD" or "401k plan"."""
    s = _CURRENCY_RE.sub("", str(text)).strip(" +-()%\u2212\u00a0\u202f")
    mantissa, e, exponent = s.partition("e") if "e" in s else s.partition("E")
    if e and not exponent.lstrip("+-").isdigit():
        return False
    return any(ch.isdigit() for ch in mantissa) and all(ch in _NUMBER_MARKS for ch in mantissa)


_DIGIT = re.compile(r"\d")


def cell_number(value, decimal=None):
    """The number a cell of outside input holds, within the amount limits: None
    for a blank or a word ("n/a", "--"). A cell written as a number that does
    not read as one ("1.2.3"), or that lies beyond the limits (1e300, NaN, 400
    digits), raises ValueError with the rest of a sentence: "is too large
    (1e+300)"."""
    s = value if isinstance(value, (int, float)) and not isinstance(value, bool) else str(value).strip()
    if type(s) is str and not _DIGIT.search(s):
        return None   # a word, at once: a row may hold thousands of them
    try:
        v = parse_number(s, decimal)
    except ValueError:
        if number_like(s):
            raise ValueError("does not read as a number (%s)" % short_text(s))
        return None
    if v != v:
        raise ValueError("is not a number (%s)" % short_text(s))
    if not plausible_amount(v):
        raise ValueError("is too large (%s)" % short_text(s))
    return v


def plausible_amount(value):
    """True for a finite amount below MAX_AMOUNT in size."""
    return isinstance(value, (int, float)) and not isinstance(value, bool) and math.isfinite(value) \
        and abs(value) < MAX_AMOUNT
