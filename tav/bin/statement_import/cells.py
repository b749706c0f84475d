"""What one cell of a bank's export holds, read as the bank printed it: an amount (whole or with cents, a currency's
code or sign on either side with or without a blank, Dr/Cr/D/C or a sign before or after, the thousands marks of
every locale, parentheses for minus), or a day (with its year or without one)."""

import re
import unicodedata
from datetime import date

import tavlib

from .words import CURRENCY_CODES

# Letters that carry no accent to drop but are written as plain letters in the words' table.
_PLAIN_LETTERS = str.maketrans({"ø": "o", "æ": "ae", "ß": "ss", "ł": "l", "đ": "d", "œ": "oe", "ı": "i"})


def fold(text):
    """Text folded for comparing with words: accents dropped, lower case, blanks made single; letters of other
    scripts kept (a Russian header folds to its words, without the marks of й and ё)."""
    s = "".join(ch for ch in unicodedata.normalize("NFKD", str(text).lower()) if not unicodedata.combining(ch))
    return " ".join(s.translate(_PLAIN_LETTERS).strip().strip('"').split())


# Characters that stand for a minus sign: the minus sign, dashes a word processor puts in its place, the full-width
# and small forms.
_MINUS = str.maketrans(dict.fromkeys("\u2212\u2013\u2012\u2010\u2011\ufe63\uff0d", "-"))
# Apostrophes of every kind, as thousands marks ("11'373.94", "1’234.50").
_APOSTROPHES = str.maketrans(dict.fromkeys("\u2019\u02bc\u2032\u00b4`", "'"))
# A currency's sign or short name, and the ISO code it stands for (None: it names no one currency).
CURRENCY_SIGNS = {
    "$": None, "¢": None, "£": "GBP", "€": "EUR", "¥": "JPY", "円": "JPY", "元": "CNY", "₹": "INR", "₩": "KRW",
    "₽": "RUB", "₺": "TRY", "₴": "UAH", "₪": "ILS", "₫": "VND", "₱": "PHP", "฿": "THB", "₦": "NGN", "₵": "GHS",
    "\\": "JPY", "R$": "BRL", "US$": "USD", "CA$": "CAD", "C$": "CAD", "A$": "AUD", "AU$": "AUD", "NZ$": "NZD",
    "HK$": "HKD", "S$": "SGD", "kr": None, "kr.": None, "zł": "PLN", "Kč": "CZK", "Ft": "HUF", "lei": "RON",
    "руб": "RUB", "руб.": "RUB", "р.": "RUB", "грн": "UAH", "лв": "BGN", "RM": "MYR", "Rp": "IDR", "Fr.": "CHF",
    "SFr.": "CHF", "K": None, "MK": "MWK", "ZK": "ZMW", "R": None, "Rs": None, "Rs.": None, "₨": None, "KSh": "KES",
    "TSh": "TZS", "USh": "UGX", "FC": "CDF", "N$": "NAD", "GH₵": "GHS",
}
# The marks of a sign written as letters: a credit or a debit.
_SIGN_WORDS = {"CR": "cr", "Cr": "cr", "cr": "cr", "C": "cr", "DR": "dr", "Dr": "dr", "dr": "dr", "D": "dr"}
_LEAD = re.compile(r"^(?:(?!KSh|TSh|USh)([A-Za-z]{3})(?![A-Za-z])|(US\$|CA\$|AU\$|NZ\$|HK\$|R\$|C\$|A\$|S\$|N\$|SFr\.|Fr\.|руб\.?|р\.|"
                   r"грн|лв|RM|Rp|Rs\.?|KSh|TSh|USh|GH₵|MK|ZK|FC|kr\.?|zł|Kč|Ft|lei|[KR](?=\s*\d))|([$¢£€¥円元₹₩₽₺₴₪₫₱฿₦₵₨\\])|(CR|Cr|cr|DR|Dr|dr|C|D)(?![A-Za-z])|"
                   r"([-+(]))\s*")
_TRAIL = re.compile(r"\s*(?:(?<![A-Za-z])([A-Za-z]{3})|(US\$|CA\$|AU\$|NZ\$|HK\$|R\$|C\$|A\$|S\$|SFr\.|Fr\.|руб\.?|"
                    r"р\.|грн|лв|RM|Rp|Rs\.?|FC|kr\.?|zł|Kč|Ft|lei)|([$¢£€¥円元₹₩₽₺₴₪₫₱฿₦₵])|(?<![A-Za-z])(CR|Cr|cr|DR|Dr|dr|C|D)|"
                    r"([-+)]))$")
_CORE = re.compile(r"\d[\d.,' ]*$|[.,]\d+$")
# A replacement character where a group mark stood: after a digit and before a group of three
_GARBLED_GROUP = re.compile(r"(?<=\d)\ufffd(?=\d{3}(?!\d))")
_PLAIN = re.compile(r"-?\d{1,12}(?:\.\d{1,2})?$")


class Money(tuple):
    """An amount read from a cell: (cents, marker, currency, decimals, past). `marker` is how its sign was written
    ("-", "+", "cr", "dr" or None); `currency` the ISO code the cell names, or None; `decimals` the digits after the
    decimal mark as written (0 for a whole number), which may be more than two; `past` whether digits past the cents
    were not all zero (the ledger rounds them away)."""
    __slots__ = ()
    cents = property(lambda self: self[0])
    marker = property(lambda self: self[1])
    currency = property(lambda self: self[2])
    decimals = property(lambda self: self[3])
    past = property(lambda self: self[4])


def read_money(text, decimal=None):
    """The Money a cell holds, or None when it holds none. `decimal` is the file's decimal mark ("." or ","); None
    guesses it from the cell alone."""
    if _PLAIN.match(text) and decimal != ",":
        whole, _dot, frac = text.partition(".")
        cents = int(whole + (frac + "00")[:2])
        return Money((cents, "-" if text[0] == "-" else None, None, len(frac), False))
    s = unicodedata.normalize("NFKC", text).translate(_MINUS).translate(_APOSTROPHES).strip()
    if not s or not any(ch.isdigit() for ch in s):
        return None
    if "\ufffd" in s:
        # a thousands mark the file's code page lost ("3\ufffd456.54"): between digit groups it is one
        s = _GARBLED_GROUP.sub("", s)
    marks = {"negative": False, "marker": None, "currency": None, "(": False, ")": False}
    # Marks before the digits and after them, in any order: a currency, a sign, a bracket, Dr or Cr.
    for _ in range(4):
        m = _LEAD.match(s)
        if not m or m.end() == 0 or not s[m.end():]:
            break
        if not _take_mark(m.groups(), marks):
            return None
        s = s[m.end():]
    for _ in range(4):
        m = _TRAIL.search(s)
        if not m or m.start() == 0:
            break
        if not _take_mark(m.groups(), marks):
            return None
        s = s[:m.start()]
    negative, marker, currency = marks["negative"], marks["marker"], marks["currency"]
    opened, closed = marks["("], marks[")"]
    if opened != closed:
        return None
    s = s.strip()
    if not _CORE.match(s):
        return None
    parsed = _number(s, decimal)
    if parsed is None:
        return None
    cents, decimals, past = parsed
    if opened:
        negative, marker = not negative, "-"
    if marker == "dr":
        negative = True
    elif marker == "cr":
        negative = False
    if negative:
        cents = -cents
        marker = marker or "-"
    return Money((cents, marker, currency, decimals, past))


def _take_mark(groups, marks):
    """Note in `marks` what one mark around an amount's digits says (a currency's code or sign, Dr or Cr, a sign, a
    bracket); False for three letters that are no currency's code ("ATM 50" is no amount)."""
    code, named, sign_mark, word, sign = groups
    if code is not None:
        if code.upper() not in CURRENCY_CODES:
            return False
        marks["currency"] = code.upper()
    elif named is not None or sign_mark is not None:
        marks["currency"] = CURRENCY_SIGNS.get(named or sign_mark) or marks["currency"]
    elif word is not None:
        marks["marker"] = _SIGN_WORDS[word]
    elif sign in "()":
        marks[sign] = True
    else:
        marks["marker"] = "-" if sign == "-" else "+"
        marks["negative"] ^= sign == "-"
    return True


def _number(s, decimal):
    """(cents, decimals written, whether digits past the cents are not all zero) of digits with group and decimal marks, or None where the marks fit no one
    reading ("1.2.3", "12,34,5")."""
    grouped = s
    if decimal is None:
        decimal = guess_decimal(s)
    group_marks = " '" + ("," if decimal == "." else ".")
    whole, mark, frac = grouped.rpartition(decimal) if decimal in grouped else (grouped, "", "")
    if mark and not frac.isdigit():
        return None
    if any(ch in whole for ch in decimal):
        return None
    if not _groups_fit(whole, group_marks):
        return None
    digits = "".join(ch for ch in whole if ch.isdigit()) or "0"
    if len(digits.lstrip("0")) > 13:
        return None
    value = int(digits) * 100
    rest = ""
    if frac:
        value += int((frac + "00")[:2])
        rest = frac[2:]
        if rest and int(rest[0]) >= 5:
            value += 1   # half a cent away from zero
    return value, len(frac), bool(rest.strip("0"))


_GROUPED = re.compile(r"\d{1,3}(?:([ ',.])\d{3})+$|\d{1,2}(?:,\d{2})*,\d{3}$")


def _groups_fit(whole, group_marks):
    if whole.isdigit() or whole == "":
        return True
    m = _GROUPED.match(whole)
    if not m:
        return False
    marks = {ch for ch in whole if not ch.isdigit()}
    return len(marks) == 1 and marks <= set(group_marks)


def guess_decimal(s):
    """The decimal mark one cell's digits show on their own: the last of a point and a comma; a lone comma before
    one, two or four or more digits; "." where nothing says otherwise (a mark before exactly three digits is taken
    for a thousands mark)."""
    dot, comma = s.rfind("."), s.rfind(",")
    if dot >= 0 and comma >= 0:
        return "." if dot > comma else ","
    if comma >= 0:
        return "," if s.count(",") == 1 and len(s) - comma - 1 != 3 else "."
    if dot >= 0 and (s.count(".") > 1 or len(s) - dot - 1 == 3):
        return ","
    return "."


def decimal_evidence(text):
    """What one cell says of the file's decimal mark: ("." or ",", strong) where it writes the mark before one or two
    digits or beside the other mark, ("." or ",", False) where a mark before three digits is read as a thousands
    mark, None where it says nothing."""
    s = unicodedata.normalize("NFKC", text).translate(_APOSTROPHES)
    digits = re.search(r"\d[\d.,' ]*\d|\d", s)
    if not digits:
        return None
    s = digits.group(0)
    dot, comma = s.rfind("."), s.rfind(",")
    if dot >= 0 and comma >= 0:
        return ("." if dot > comma else ","), True
    for mark, other in ((".", ","), (",", ".")):
        at = s.rfind(mark)
        if at < 0:
            continue
        tail = len(s) - at - 1
        if s.count(mark) > 1:
            return other, True
        if s[:at].lstrip("+-") in ("0", ""):
            return mark, True   # "0.001": no thousands mark follows a lone zero
        if tail in (1, 2):
            return mark, True
        if tail == 3:
            return other, False
        return mark, True
    return None


def file_decimal(columns):
    """The decimal mark of a file's money columns (lists of cell texts): what the cells that say it say most; "."
    when none says."""
    strong = {".": 0, ",": 0}
    weak = {".": 0, ",": 0}
    for texts in columns:
        for t in texts[:2000]:
            e = decimal_evidence(t) if t else None
            if e is None:
                continue
            (strong if e[1] else weak)[e[0]] += 1
    pick = strong if strong["."] or strong[","] else weak
    return "," if pick[","] > pick["."] else "."


# ----------------------------------------------------------------------------------------------------- days

MONTH_WORDS = {
    "jan": 1, "january": 1, "janv": 1, "janvier": 1, "januar": 1, "jänner": 1, "ene": 1, "enero": 1, "gen": 1,
    "gennaio": 1, "janeiro": 1, "januari": 1, "tammi": 1,
    "feb": 2, "february": 2, "fevr": 2, "févr": 2, "fev": 2, "février": 2, "fevrier": 2, "februar": 2,
    "febrero": 2, "febbraio": 2, "fevereiro": 2, "februari": 2,
    "mar": 3, "march": 3, "mars": 3, "mär": 3, "mrz": 3, "märz": 3, "marz": 3, "marzo": 3, "março": 3, "maart": 3,
    "mrt": 3,
    "apr": 4, "april": 4, "avr": 4, "avril": 4, "abr": 4, "abril": 4, "aprile": 4,
    "may": 5, "mai": 5, "mayo": 5, "maggio": 5, "maio": 5, "mei": 5, "maj": 5,
    "jun": 6, "june": 6, "juin": 6, "juni": 6, "junio": 6, "giugno": 6, "junho": 6,
    "jul": 7, "july": 7, "juil": 7, "juillet": 7, "juli": 7, "julio": 7, "luglio": 7, "julho": 7,
    "aug": 8, "august": 8, "août": 8, "aout": 8, "ago": 8, "agosto": 8, "augustus": 8, "augusti": 8,
    "sep": 9, "sept": 9, "september": 9, "septembre": 9, "set": 9, "septiembre": 9, "settembre": 9, "setembro": 9,
    "oct": 10, "october": 10, "octobre": 10, "okt": 10, "oktober": 10, "octubre": 10, "ottobre": 10, "out": 10,
    "outubro": 10,
    "nov": 11, "november": 11, "novembre": 11, "noviembre": 11, "novembro": 11,
    "dec": 12, "december": 12, "déc": 12, "dec.": 12, "décembre": 12, "decembre": 12, "dez": 12, "dezember": 12,
    "dic": 12, "diciembre": 12, "dicembre": 12, "dezembro": 12,
}


def month_key(word):
    """A month's name as it is looked up: compatibility forms and marks taken off, case folded, without a trailing
    point (the generated table's names and the hand-written ones alike)."""
    if word.isascii():
        return word.lower().strip().rstrip(".")
    word = unicodedata.normalize("NFKD", word)
    return "".join(ch for ch in word if not unicodedata.category(ch).startswith("M")).casefold().strip().rstrip(".")


def _month_keys():
    """Every month name of the generated table of the C library's languages, and the ones written here, which win
    where the two differ."""
    from .month_table import MONTHS_BY_LANGUAGE
    keys = {}
    for names in MONTHS_BY_LANGUAGE.values():
        for written, month in names.items():
            keys.setdefault(month_key(written), month)
    keys.update((month_key(w), m) for w, m in MONTH_WORDS.items())
    return keys


MONTH_KEYS = _month_keys()
_TIME_AFTER = re.compile(r"(?:[T ]|\s+|-(?=\d{2}[.:]))\d{1,2}[:.]\d{2}(?:[:.]\d{2})?.*$|\s+[AaPp][Mm]$")
_YMD = re.compile(r"(\d{4})\s*([-/.:年])\s*(\d{1,2})\s*(?:\2|月)\s*(\d{1,2})\s*[日.]?$")
_COMPACT = re.compile(r"(\d{4})(\d{2})(\d{2})$")
_DMY_DOTS = re.compile(r"(\d{1,2})\.\s?(\d{1,2})\.\s?(\d{4}|\d{2})\.?$")
_NUMERIC = re.compile(r"(\d{1,2})([/-])(\d{1,2})\2(\d{4}|\d{2})$")
_DM_DOTS = re.compile(r"(\d{1,2})\.(\d{1,2})\.?$")
_NUMERIC_NO_YEAR = re.compile(r"(\d{1,2})/(\d{1,2})$")
_MD_HAN = re.compile(r"(\d{1,2})\s*月\s*(\d{1,2})\s*日$")
_D_MON_Y = re.compile(r"(\d{1,2})\.?[\s-]*([^\W\d_]{3,}\.?)[\s,-]*(?:(\d{4}|\d{2})\.?)?$")
_MON_D_Y = re.compile(r"([^\W\d_]{3,}\.?)[\s-]*(\d{1,2})(?:st|nd|rd|th)?(?:[\s,-]+(\d{4}|\d{2}))?$")


class Day(tuple):
    """What a day cell says: (year or None, first number, second number, orders) where `orders` is the orders the
    two numbers may be read in (True: the first is the day; a set of one where the cell settles it), or None for a
    cell that is no day."""
    __slots__ = ()


def _year(text):
    """A year as written; one of two digits in the century it most likely is."""
    y = int(text)
    return y + (2000 if y < 70 else 1900) if len(text) == 2 else y


def _valid(year, month, day):
    try:
        date(2000 if year is None else year, month, day)
    except ValueError:
        return False
    return 1000 <= (2000 if year is None else year) <= 9999   # a year out of range is the screen's to name


def day_parts(text):
    """The Day a cell holds, or None."""
    s = unicodedata.normalize("NFKC", text).strip().strip("\"'")
    if not s or not s[:1].isalnum():
        return None
    s = _TIME_AFTER.sub("", s).strip()
    # the forms that write a day one way only: the groups of its year, month and day
    for form, year, month, day in ((_YMD, 1, 3, 4), (_COMPACT, 1, 2, 3), (_DMY_DOTS, 3, 2, 1)):
        m = form.match(s)
        if m:
            return _one_way(_year(m.group(year)), int(m.group(month)), int(m.group(day)))
    m = _NUMERIC.match(s)
    if m:
        return _either(_year(m.group(4)), int(m.group(1)), int(m.group(3)))
    m = _DM_DOTS.match(s)
    if m and s.endswith("."):
        # "13.11." (a day); "13.11" without its last point is an amount
        return _one_way(None, int(m.group(2)), int(m.group(1)))
    m = _NUMERIC_NO_YEAR.match(s)
    if m:
        return _either(None, int(m.group(1)), int(m.group(2)))
    m = _MD_HAN.match(s)
    if m:
        return _one_way(None, int(m.group(1)), int(m.group(2)))
    low = s.lower()
    # "6 May 2020", "12-Dec-2019", "30 iunie 2021", "24 lug 2024."; "Dec 12, 2019", "Mar 3": (the form, the groups
    # of its day and its month). A script that writes marks between its letters is matched without them.
    for text in (low,) if low.isascii() else (low, month_key(low)):
        for form, day, month in ((_D_MON_Y, 1, 2), (_MON_D_Y, 2, 1)):
            m = form.match(text)
            if m:
                mo = MONTH_KEYS.get(month_key(m.group(month)))
                return _one_way(_year(m.group(3)) if m.group(3) else None, mo, int(m.group(day))) if mo else None
    return None


def _one_way(year, month, day):
    """The Day of a form that writes the day one way only, or None where it is no day of the calendar."""
    return Day((year, day, month, frozenset((True,)))) if _valid(year, month, day) else None


def _either(year, a, b):
    orders = frozenset(o for o in (True, False) if _valid(year, b if o else a, a if o else b))
    return Day((year, a, b, orders)) if orders else None


def cell_at(row, j):
    """The text of a row's cell, stripped; "" for a cell that is not there, or that holds no letter or digit (a
    bank's "-", "/" or "---------" for an empty cell)."""
    if j is None or j >= len(row):
        return ""
    t = row[j].strip()
    return t if not t or any(ch.isalnum() for ch in t) else ""


def is_day_cell(text):
    return day_parts(text) is not None


def day_iso(parts, dayfirst, year=None):
    """"yyyy-MM-dd" of a Day under the order taken, with `year` for a day written without one; None where the day
    is not one under that order, or has no year."""
    y, a, b, orders = parts
    if len(orders) == 1:
        dayfirst = next(iter(orders))
    elif dayfirst not in orders:
        return None
    d, mo = (a, b) if dayfirst else (b, a)
    y = y if y is not None else year
    if y is None or not _valid(y, mo, d):
        return None
    return "%04d-%02d-%02d" % (y, mo, d)


def money_in(text, decimal=None):
    """read_money of a cell, or None for a cell that is a day (a day's numbers are no amount)."""
    if not text:
        return None
    m = read_money(text, decimal)
    if m is None:
        return None
    if m.decimals == 0 and m.marker is None and day_parts(text) is not None:
        return None
    return m


def amount_text(text):
    """Whether a cell holds an amount whatever the file's decimal mark."""
    return money_in(text) is not None


def plausible_cents(cents):
    return abs(cents) < tavlib.MAX_AMOUNT * 100
