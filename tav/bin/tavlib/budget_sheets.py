"""Reading the lines of a budget from an .xlsx, CSV or TSV spreadsheet, or a "Name amount" text list."""

import csv
import io
import itertools
import os
import re
import zipfile
import xml.etree.ElementTree as ET

from .amounts import cell_number
from .budget import MAX_IMPORT_BYTES, BudgetError
from .core import TavError
from .files import csv_failure
from .outside import read_regular_file, short_text

# A typed list or a CSV of the longest budget is some tens of kB; every cell of a larger text would be weighed
# as a name or an amount, a few microseconds each, past the time the application gives an import.
MAX_TEXT_BYTES = 2 * 1024 * 1024

NAME_HEADERS = ("category", "line", "item", "name", "description", "expense", "expenses", "budget item", "what")
AMOUNT_HEADERS = {"amount": 1, "budget": 1, "budgeted": 1, "monthly": 1, "per month": 1, "month": 1,
                  "planned": 1, "plan": 1, "monthly budget": 1, "cost": 1, "monthly amount": 1,
                  "yearly": 1 / 12, "annual": 1 / 12, "annually": 1 / 12, "per year": 1 / 12, "year": 1 / 12,
                  "weekly": 52 / 12, "per week": 52 / 12, "week": 52 / 12}
KIND_HEADERS = ("type", "kind", "group", "section")
PERIOD_HEADERS = ("period", "frequency", "how often", "per", "every")
SECTION_WORDS = {"income": "income", "incomes": "income", "money in": "income", "earnings": "income",
                 "expenses": "spend", "expense": "spend", "spending": "spend", "bills": "spend",
                 "outgoings": "spend", "money out": "spend", "fixed": "spend", "variable": "spend",
                 "savings": "saving", "saving": "saving", "goals": "saving"}
# A period closing an amount ("1,200 a year", "50/wk"). The words are looked for at the very end and the
# connector before them is taken off by hand: a pattern with blanks on both sides of an optional connector
# backtracks for ever on a long run of blanks.
PERIOD_END = re.compile(r"(?<![^\W\d_])(bi-?weekly|fortnightly|fortnight|mo|mth|month|monthly|yr|year|yearly|annual|"
                        r"annually|annum|wk|week|weekly|day|daily)\.?$", re.IGNORECASE)
PERIOD_CONNECTORS = ("per", "a", "an", "each", "every")
PERIOD_FACTOR = {"mo": 1, "mth": 1, "month": 1, "monthly": 1, "yr": 1 / 12, "year": 1 / 12, "yearly": 1 / 12,
                 "annual": 1 / 12, "annually": 1 / 12, "annum": 1 / 12, "wk": 52 / 12, "week": 52 / 12,
                 "weekly": 52 / 12, "biweekly": 26 / 12, "bi-weekly": 26 / 12, "fortnight": 26 / 12,
                 "fortnightly": 26 / 12, "day": 365 / 12, "daily": 365 / 12}
# The amount column's headings that name a period of their own: a period column that names another refuses the line.
PERIOD_HEADINGS = {"monthly", "per month", "month", "monthly budget", "monthly amount", "yearly", "annual", "annually",
                   "per year", "year", "weekly", "per week", "week"}
# The characters of a typed amount, currency signs among them: one inside the digits ("1,200$.50") belongs to the
# amount, which then reads as none, not to the name.
AMOUNT_CHARS = frozenset("0123456789,.' $£€")
COMMA_HINT = 'an amount with a comma must be in quotes ("1,650")'
# Built-in number formats of a spreadsheet cell that show a date or a time.
DATE_FORMATS = set(range(14, 23)) | set(range(27, 37)) | set(range(45, 48)) | set(range(50, 59))


class NotAmount:
    """A spreadsheet cell that holds no number to take: a date, TRUE or FALSE, an error, or a formula whose
    result was never saved. It is blank as a name."""

    def __init__(self, why, date=False):
        self.why = why
        self.date = date

    def __str__(self):
        return ""


def _where(unit, n, base):
    return "%s %d of %s" % (unit, n, base)


def _xml(data):
    # A declaration may follow a long comment, so the whole text is looked at.
    if b"<!DOCTYPE" in data or b"<!ENTITY" in data:
        raise BudgetError("the spreadsheet holds XML declarations it should not")
    try:
        return ET.fromstring(data)
    except ET.ParseError:
        raise
    except Exception as e:  # noqa: BLE001 - the declared encoding picks a codec: an unknown one, or one that is no
        # text encoding, raises LookupError, ValueError or its own kind
        raise BudgetError("the spreadsheet's contents could not be read (%s)" % short_text(str(e) or type(e).__name__,
                                                                                         80))


def _col_index(ref):
    letters = re.match(r"[A-Z]+", ref or "")
    if not letters:
        return None
    n = 0
    for ch in letters.group(0):
        n = n * 26 + ord(ch) - 64
    return n - 1


def _local(tag):
    return tag.rsplit("}", 1)[-1]


ZIP_METHODS = (zipfile.ZIP_STORED, zipfile.ZIP_DEFLATED, zipfile.ZIP_BZIP2, zipfile.ZIP_LZMA)


def _read_member(z, name, base):
    """A member's bytes, at most MAX_IMPORT_BYTES of them whatever its header claims."""
    info = z.getinfo(name)
    if info.flag_bits & 0x1:
        raise BudgetError("%s is protected by a password; save a copy without one and import that" % base)
    if info.compress_type not in ZIP_METHODS:
        raise BudgetError("%s is packed in a way this tool cannot read (method %d); save it again as .xlsx or CSV"
                          % (base, info.compress_type))
    if info.file_size > MAX_IMPORT_BYTES:
        raise BudgetError("the spreadsheet is too large to be a budget")
    try:
        with z.open(info) as member:
            data = member.read(MAX_IMPORT_BYTES + 1)
    except Exception as e:  # noqa: BLE001 - zipfile, zlib, bz2 and lzma each raise their own kind on damage
        raise BudgetError("could not open %s as an Excel file (it is damaged: %s)" % (base, e))
    if len(data) > MAX_IMPORT_BYTES:
        raise BudgetError("the spreadsheet is too large to be a budget")
    return data


def xlsx_rows(data, base):
    """The first sheet's rows as (row number, cells), each cell text, a float, or a NotAmount."""
    try:
        z = zipfile.ZipFile(io.BytesIO(data))
    except Exception as e:  # noqa: BLE001 - a damaged directory raises anything from BadZipFile to NotImplementedError
        raise BudgetError("could not open %s as an Excel file (%s)" % (base, e))
    with z:
        names = set(z.namelist())
        shared = []
        if "xl/sharedStrings.xml" in names:
            for si in _xml(_read_member(z, "xl/sharedStrings.xml", base)):
                if _local(si.tag) == "si":
                    shared.append("".join(t.text or "" for t in si.iter() if _local(t.tag) == "t"))
        dates = _date_styles(z, names, base)
        sheet = _first_sheet(z, names, base)
        if sheet is None:
            raise BudgetError("%s has no worksheet" % base)
        root = _xml(_read_member(z, sheet, base))
    rows = []
    for row in root.iter():
        if _local(row.tag) != "row":
            continue
        number = row.get("r", "")
        number = int(number) if number.isdigit() else (rows[-1][0] + 1 if rows else 1)
        cells = {}
        for c in row:
            if _local(c.tag) != "c":
                continue
            col = _col_index(c.get("r"))
            if col is None:
                col = max(cells) + 1 if cells else 0
            if col < 1000:
                cells[col] = _cell_value(c, shared, dates, base)
        if cells:
            rows.append((number, [cells.get(i, "") for i in range(max(cells) + 1)]))
    return rows


def _cell_value(c, shared, dates, base):
    t = c.get("t", "")
    v = next((x.text for x in c if _local(x.tag) == "v"), None)
    if v is None and any(_local(x.tag) == "f" for x in c):
        return NotAmount("a formula whose result was never saved (open the file in a spreadsheet app, save it, "
                         "and import it again)")
    if t == "s":
        try:
            i = int(v)
        except (TypeError, ValueError):
            i = -1
        if not 0 <= i < len(shared):
            raise BudgetError("%s is damaged: cell %s refers to a text that is not in the file"
                              % (base, c.get("r") or "?"))
        return shared[i]
    if t == "inlineStr":
        return "".join(x.text or "" for x in c.iter() if _local(x.tag) == "t")
    if t == "b":
        return NotAmount("%s, not an amount" % ("TRUE" if (v or "").strip() == "1" else "FALSE"))
    if t == "e":
        return NotAmount("the error %s" % short_text(v or ""))
    if t == "str":
        return v or ""
    if v is None:
        return ""
    try:
        value = float(v)
    except ValueError:
        return v
    if c.get("s", "").isdigit() and int(c.get("s")) in dates:
        return NotAmount("a date", date=True)
    return value


def _date_styles(z, names, base):
    """The cell styles (indexes of cellXfs in xl/styles.xml) whose number format shows a date or a time."""
    if "xl/styles.xml" not in names:
        return set()
    root = _xml(_read_member(z, "xl/styles.xml", base))
    formats = set(DATE_FORMATS)
    for fmt in root.iter():
        if _local(fmt.tag) == "numFmt" and (fmt.get("numFmtId") or "").isdigit() \
                and _shows_date(fmt.get("formatCode") or ""):
            formats.add(int(fmt.get("numFmtId")))
    out = set()
    for xfs in root:
        if _local(xfs.tag) == "cellXfs":
            for i, xf in enumerate(x for x in xfs if _local(x.tag) == "xf"):
                if (xf.get("numFmtId") or "").isdigit() and int(xf.get("numFmtId")) in formats:
                    out.add(i)
    return out


def _shows_date(code):
    # what a format shows, without its quoted texts, escaped characters and [colour] or [$€-2] sections
    shown = re.sub(r'"[^"]*"|\\.|\[[^\]]*\]', "", code).lower()
    return any(ch in shown for ch in "dmyhs")


def _first_sheet(z, names, base):
    try:
        wb = _xml(_read_member(z, "xl/workbook.xml", base))
        rels = _xml(_read_member(z, "xl/_rels/workbook.xml.rels", base))
        first = next(s for s in wb.iter() if _local(s.tag) == "sheet")
        rid = next(v for k, v in first.attrib.items() if _local(k) == "id")
        target = next(r.get("Target") for r in rels if r.get("Id") == rid)
        target = target.lstrip("/")
        path = target if target.startswith("xl/") else "xl/" + target
        if path in names:
            return path
    except (KeyError, StopIteration, ET.ParseError, AttributeError):
        pass
    sheets = sorted(n for n in names if re.fullmatch(r"xl/worksheets/sheet\d+\.xml", n))
    return sheets[0] if sheets else None


def text_of(raw, base):
    if b"\x00" in raw[:4096]:
        raise BudgetError("%s is not a spreadsheet or a text list this tool can read" % base)
    if len(raw) > MAX_TEXT_BYTES:
        raise BudgetError("%s is too large to be a budget (a text of more than %d MiB)"
                          % (base, MAX_TEXT_BYTES // (1024 * 1024)))
    for enc in ("utf-8-sig", "cp1252", "latin-1"):
        try:
            return raw.decode(enc)
        except UnicodeDecodeError:
            continue
    return raw.decode("latin-1")


def delimited_rows(text, delimiter, base):
    """(line number, cells) of a CSV or TSV text; a line the csv module cannot read is refused by number."""
    reader = csv.reader(io.StringIO(text), delimiter=delimiter)
    rows = []
    try:
        for cells in reader:
            rows.append((reader.line_num, cells))
    except csv.Error as e:
        raise csv_failure(base, e, reader)
    return rows


def split_period(text):
    """(the text before a closing period, the period's factor to a month): "1,200 a year" gives ("1,200", 1/12).
    A text without a period, or with nothing numeric before it, is (text, 1)."""
    s = text.rstrip()
    m = PERIOD_END.search(s)
    if not m:
        return text, 1
    head = s[:m.start()].rstrip()
    if head.endswith("/"):
        head = head[:-1].rstrip()
    else:
        i = len(head)
        while i > 0 and head[i - 1].isalpha():
            i -= 1
        if head[i:].lower() in PERIOD_CONNECTORS:
            head = head[:i].rstrip()
    if not any(ch.isdigit() for ch in head):
        return text, 1
    return head, PERIOD_FACTOR[m.group(1).lower()]


def _amount_text(value):
    """(the text of an amount cell without its closing period, the period's factor to a month or None when the
    cell names no period)."""
    if isinstance(value, float):
        return value, None
    s = str(value).strip()
    head, factor = split_period(s)
    return (head, factor) if head != s else (s, None)


def _cell_amount(value, name, where, decimal=None):
    """(amount, factor or None) of the cell that holds a line's amount, or (None, None) for a blank or a word; a
    cell that holds no number to take, that was meant as a number but does not read as one, that holds digits
    among words no period reads ("400 a quarter"), or that lies beyond the amount limits refuses the line. The
    factor is None when the cell names no period of its own. `decimal`: the file's decimal mark, when known."""
    if isinstance(value, NotAmount):
        raise BudgetError("%s: the amount of %s is %s" % (where, name, value.why))
    s, factor = _amount_text(value)
    try:
        amount = cell_number(s, decimal)
    except ValueError as e:
        raise BudgetError("%s: the amount of %s %s" % (where, name, e))
    if amount is None and _has_digit(s):
        raise _unread_amount(where, name, value)
    return (abs(amount), factor) if amount is not None else (None, None)


def _has_digit(value):
    return not isinstance(value, (float, NotAmount)) and any(ch.isdigit() for ch in str(value))


def _unread_amount(where, name, value):
    return BudgetError('%s: the amount of %s is "%s", which does not read as an amount a month, a year, a week, '
                       'two weeks or a day' % (where, name, short_text(str(value).strip())))


def period_factor(value):
    """The factor to a month of a cell that names a period ("yearly", "a week", "per month", "Monthly"), None for
    any other cell."""
    if isinstance(value, (float, NotAmount)):
        return None
    s = str(value).strip().casefold().rstrip(".").lstrip("/").strip()
    word, _, rest = s.partition(" ")
    if rest and word in PERIOD_CONNECTORS:
        s = rest.strip()
    return PERIOD_FACTOR.get(s)


def _period_cell(value, name, where):
    """The factor of a line's cell in the period column: None when it is blank; a cell that names no period the
    lines can have refuses the line, as reading it as a month would misstate the amount."""
    if isinstance(value, NotAmount) or (isinstance(value, str) and not value.strip()):
        return None
    factor = period_factor(value)
    if factor is None:
        shown = "%g" % value if isinstance(value, float) else short_text(value)
        raise BudgetError('%s: the period of %s is "%s"; give it as a month, a year or a week' % (where, name, shown))
    return factor


def _two_periods(where, name, amount_cell, period_cell):
    """The refusal of a line whose amount names one period and whose period cell another: which is meant cannot be
    told, and either reading misstates the amount."""
    return BudgetError('%s: the amount of %s is "%s" but its period is "%s"; give the line one period'
                       % (where, name, short_text(str(amount_cell).strip()), short_text(str(period_cell).strip())))


def _header_map(row, decimal=None):
    """(name column, amount column, factor, kind column, period column, the amount column's heading when it names
    a period) when `row` reads as a header, else None."""
    if any(_holds_number(c, decimal) for c in row):
        return None   # a line, such as "Holiday, 2400, yearly", whatever its words
    heads = [str(c).strip().casefold() if not isinstance(c, float) else "" for c in row]
    name_col = next((i for i, h in enumerate(heads) if h in NAME_HEADERS), None)
    amount_col = next((i for i, h in enumerate(heads) if h in AMOUNT_HEADERS), None)
    if amount_col is None:
        return None
    period_col = next((i for i, h in enumerate(heads) if h in PERIOD_HEADERS and i != name_col), None)
    if name_col is None:
        name_col = next((i for i, h in enumerate(heads) if h and i not in (amount_col, period_col)), None)
        if name_col is None:
            return None
    kind_col = next((i for i, h in enumerate(heads) if h in KIND_HEADERS), None)
    named = str(row[amount_col]).strip() if heads[amount_col] in PERIOD_HEADINGS else None
    return name_col, amount_col, AMOUNT_HEADERS[heads[amount_col]], kind_col, period_col, named


def _holds_number(value, decimal=None):
    if isinstance(value, float):
        return True
    if isinstance(value, NotAmount):
        return False
    try:
        return cell_number(_amount_text(value)[0], decimal) is not None
    except ValueError:
        return True


def _kind_word(text):
    return SECTION_WORDS.get(str(text).strip().casefold().rstrip(":"))


def _plain_name(value):
    return " ".join(str(value).split()) if not isinstance(value, float) else ""


def _headed_line(row, header, width, where, decimal=None):
    """(name, (amount, factor), kind) of a row under a header; (None, …) for a row without a name or a total.
    The amount's period is the one its cell names, else the one of the period column, else the one of the amount
    column's heading ("Yearly"); a cell, or an amount column's heading, that names one period in a row whose period
    column names another refuses the line."""
    name_col, amount_col, factor, kind_col, period_col, named = header
    name = _plain_name(row[name_col] if name_col < len(row) else "")
    if not name or name.casefold().startswith("total"):
        return None, (None, 1), None
    if width is not None and len(row) > width and any(str(c).strip() for c in row[width:]):
        raise BudgetError("%s has %d cells but the header has %d: %s" % (where, len(row), width, COMMA_HINT))
    amount, own = _cell_amount(row[amount_col] if amount_col < len(row) else "", name, where, decimal)
    kind = _kind_word(row[kind_col]) if kind_col is not None and kind_col < len(row) else None
    given = _period_cell(row[period_col], name, where) if period_col is not None and period_col < len(row) \
        and amount is not None else None
    if own is not None:
        if given is not None and given != own:
            raise _two_periods(where, name, row[amount_col], row[period_col])
        return name, (amount, own), kind
    if given is not None and named is not None and given != factor:
        raise BudgetError('%s: the amount of %s is in the column "%s" but its period is "%s"; give the line one '
                          'period' % (where, name, short_text(named), short_text(str(row[period_col]).strip())))
    return name, (amount, given if given is not None else factor), kind


def _bare_line(row, where, decimal=None):
    """(name, (amount, factor), None) of a row without a header: its first text that is not an amount, and its
    one amount, in the period its cell or a later cell of a period alone ("yearly") names. Two amounts in a row
    ("Rent,1,650" without quotes, a date column) cannot tell which is meant, nor can an amount that names one
    period in a row whose period cell names another."""
    name, found, held, bad, period, period_at, unread = "", [], None, None, None, None, None
    for i, c in enumerate(row):
        if isinstance(c, NotAmount):
            held = held or (None if c.date else c)
            continue
        text, factor = _amount_text(c)
        try:
            amount = cell_number(text, decimal)
        except ValueError as e:
            bad = bad or str(e)
            continue
        if amount is not None:
            found.append((i, amount, factor))
        elif not name and str(c).strip():
            name = c
        elif period is None:
            period, period_at = period_factor(c), i
            if period is None and _has_digit(c):
                unread = unread or c
        elif _has_digit(c):
            unread = unread or c
    if not name:
        texts = [(i, c) for i, c in enumerate(row) if not isinstance(c, (float, NotAmount)) and str(c).strip()]
        if texts:
            name = texts[0][1]
            found = [x for x in found if x[0] != texts[0][0]]
    name = _plain_name(name)
    if not name or name.casefold().startswith("total"):
        return None, (None, 1), None
    if bad is not None:
        raise BudgetError("%s: the amount of %s %s" % (where, name, bad))
    if len(found) > 1:
        shown = [c if not isinstance(c, float) else "%g" % c for c in (row[found[0][0]], row[found[1][0]])]
        raise BudgetError("%s has more than one amount for %s (%s and %s): give the table a header row naming "
                          "its amount column; %s" % (where, name, shown[0], shown[1], COMMA_HINT))
    if not found:
        if held is not None:
            raise BudgetError("%s: the amount of %s is %s" % (where, name, held.why))
        if unread is not None:   # not a section's heading: digits no reading takes
            raise _unread_amount(where, name, unread)
        return name, (None, 1), None
    own = found[0][2]
    if own is not None and period is not None and own != period:
        raise _two_periods(where, name, row[found[0][0]], row[period_at])
    return name, (abs(found[0][1]), own if own is not None else period if period is not None else 1), None


def table_lines(rows, base, unit="line", width_checked=False, decimal=None):
    """[(name, monthly, kind or None)] from spreadsheet rows (each a row number and its cells): under a header
    row when there is one (a name column and an amount column), else the first text and the one amount of each
    row. A row with a name and no amount that names a section ("Income", "Expenses", "Savings") sets the kind of
    the rows below it; rows named "Total…" are left out. In a delimited text (`width_checked`) a row with more
    cells than its header is refused: an unquoted "1,650" splits in two. `decimal`: the decimal mark of the
    amounts, when the file tells it (decimal_mark)."""
    header = None
    width = None
    start = 0
    for i, (_n, row) in enumerate(rows[:20]):
        h = _header_map(row, decimal)
        if h:
            header, start = h, i + 1
            width = len(row) if width_checked else None
            break
    out = []
    section = None
    for n, row in rows[start:]:
        where = _where(unit, n, base)
        if header:
            name, (amount, factor), kind = _headed_line(row, header, width, where, decimal)
        else:
            name, (amount, factor), kind = _bare_line(row, where, decimal)
        if not name:
            continue
        if amount is None:
            section = _kind_word(name) or section
            continue
        if _kind_word(name):
            continue
        out.append((name, amount * factor, kind or section))
    return out


DECIMAL_COMMA = re.compile(r"\d,\d{1,2}(?![\d.,])")
DECIMAL_POINT = re.compile(r"\d\.\d{1,2}(?![\d.,])")


def decimal_mark(rows, usual):
    """The decimal mark of a delimited file's amounts: "," when a cell writes cents after a comma ("12,50") and
    none after a point, "." for the other way round, else `usual` (a file split by ";" writes amounts the
    European way, "1.650" for 1,650), None when nothing tells."""
    comma = point = False
    for _n, cells in rows:
        for c in cells:
            comma = comma or bool(DECIMAL_COMMA.search(c))
            point = point or bool(DECIMAL_POINT.search(c))
    if comma != point:
        return "," if comma else "."
    return usual


def split_list_line(s):
    """(name, amount text, factor) of a typed line "Name amount" ("Rent: $1,650", "Groceries 600 a month"), or
    None when it has no amount at its end or no name before it. Read by hand, right to left, so that a line of
    any length takes one pass."""
    if s[:1] in "-*•":
        s = s[1:].lstrip()
    core, factor = split_period(s)
    core = core.rstrip()
    j = len(core) - 1 if core.endswith(")") else len(core)
    k = j
    while k > 0 and core[k - 1] in AMOUNT_CHARS:
        k -= 1
    # the amount begins at the run's first digit or, when no separator comes before that one, at a digit after a
    # blank inside the run
    first = next((i for i in range(k, j) if core[i].isdigit()), None)
    if first is None:
        return None
    later = (i for i in range(first + 1, j) if core[i].isdigit() and core[i - 1] == " ")
    for a in itertools.chain([first], later):
        p = q = a
        while q > 0 and core[q - 1].isspace():
            q -= 1
        if q > 0 and core[q - 1] in "$£€":
            p = q = q - 1
            while q > 0 and core[q - 1].isspace():
                q -= 1
        if q > 0 and core[q - 1] in "-+(":
            p = q - 1
        before = core[:p]
        name = before.rstrip()
        if name.endswith((":", "=")):
            name = name[:-1]
        elif len(name) == len(before):
            continue
        if name.strip():
            return name, core[p:], factor
        return None
    return None


def list_lines(text, base):
    """[(name, monthly, kind or None)] from a typed list, one "Name amount" a line ("Groceries 650",
    "Rent: $1,650", "Car insurance 1,200 a year"). Lines of a name alone name a section; others are skipped."""
    out = []
    section = None
    for n, raw in enumerate(text.splitlines(), 1):
        s = raw.strip()
        if not s or s.startswith("#"):
            continue
        found = split_list_line(s)
        if found is None:
            section = _kind_word(s) or section
            continue
        name = " ".join(found[0].split()).rstrip(":-–—").strip()
        if not name or name.casefold().startswith("total"):
            continue
        amount = _cell_amount(found[1], name, _where("line", n, base))[0]
        if amount is None:
            continue
        out.append((name, amount * found[2], section))
    return out


def read_import(path):
    base = os.path.basename(path)
    low = base.lower()
    try:
        raw = read_regular_file(path, MAX_IMPORT_BYTES)
    except FileNotFoundError:
        raise BudgetError("no such file: %s" % base)
    except TavError as e:
        raise BudgetError("%s; choose a spreadsheet, a CSV or a text list" % e)
    except OSError as e:
        raise BudgetError("could not read %s (%s)" % (base, e.strerror or e))
    try:
        return _lines_of(raw, base, low)
    except (BudgetError, TavError, ET.ParseError):
        raise
    except Exception as e:  # noqa: BLE001 - whatever else a damaged file sets off is named, never a traceback
        raise BudgetError("could not read %s (%s: %s)" % (base, type(e).__name__, short_text(str(e), 80)))


def _lines_of(raw, base, low):
    if low.endswith((".xlsx", ".xlsm")) or raw[:4] == b"PK\x03\x04":
        return table_lines(xlsx_rows(raw, base), base, "row")
    if low.endswith(".xls") or raw[:4] == b"\xd0\xcf\x11\xe0":
        raise BudgetError("%s is an old Excel file; save it as .xlsx or CSV and import that" % base)
    text = text_of(raw, base)
    if low.endswith(".tsv") or (not low.endswith(".csv") and "\t" in text):
        rows = delimited_rows(text, "\t", base)
        return table_lines(rows, base, width_checked=True, decimal=decimal_mark(rows, None))
    if low.endswith(".csv"):
        delimiter = ";" if text.count(";") > text.count(",") else ","
        rows = delimited_rows(text, delimiter, base)
        return table_lines(rows, base, width_checked=True, decimal=decimal_mark(rows, "," if delimiter == ";" else None))
    return list_lines(text, base)
