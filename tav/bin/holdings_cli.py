#!/usr/bin/env python3
"""The holdings tool: dated snapshots of what investment accounts hold.

  holdings_cli.py list --json
      {account: {"date": "yyyy-MM-dd", "positions": [{symbol, description, shares?, price?, value?, cost?}]}},
      the latest snapshot of every account
  holdings_cli.py positions
      {"as_of": the latest snapshot day or null, "positions": [{account, symbol, description, shares?, value}]}
  holdings_cli.py save
      reads one snapshot {"account", "date", "positions"} from standard input and stores it as typed
  holdings_cli.py remove <account>
      takes out every typed or imported snapshot of the account; the bank feed's stay
  holdings_cli.py import <file> --json [--as-of yyyy-MM-dd] [--map-to key name]... [--map key=name]... [--dry-run]
      reads a brokerage positions download (CSV, or an OFX/QFX investment statement) and answers
      {"file", "as_of", "found_date", "accounts": [{key, suggested, account, positions, total}], "error"?};
      without --dry-run the accounts are stored under the mapped names. "--map-to" takes the file's account key
      and the name as two arguments, so either may hold any character ("X=1" goes into "Roth"); "--map key=name"
      splits at the first "=" and is for keys without one

holdings.json (data folder) is {account: [snapshot, ...]}, each snapshot {"date", "source", "positions"} with
"source" "typed", "import" (with the file's "import_key") or the bank feed's. It is written whole, pretty-printed
with sorted keys, through a private temporary file, under the data folder's lock. A holdings.json that exists
but cannot be read is never overwritten.
"""

import csv
import io
import json
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import tavlib  # noqa: E402

HOLDINGS = "holdings.json"
TYPED = "typed"
IMPORTED = "import"
USAGE = ("usage: holdings_cli.py list --json | positions | save | remove ACCOUNT | "
         "import FILE --json [--as-of yyyy-MM-dd] [--map-to KEY NAME]... [--map key=name]... [--dry-run]")
MAX_FILE = 20 * 1024 * 1024
NUMBER_FIELDS = ("shares", "price", "value", "cost")


class HoldingsError(tavlib.TavError):
    """A refusal a person can read, and its code."""

    def __init__(self, message, code):
        super().__init__(message, code)


def fail(message, status=1, code=None):
    """A failure's reply: its code line and sentence; a usage reply (code None) is the sentence alone."""
    if code:
        tavlib.print_error(message, code)
    else:
        print(message)
    return status


def holdings_path():
    return os.path.join(tavlib.data_root(), HOLDINGS)


def read_store():
    """holdings.json as it stands: {} when missing; refuses a file that is there and that it cannot read whole or
    that is not as this tool writes it (tavlib.read_holdings_document: a link to nothing, broken JSON, another
    shape, a number that is not a finite number, a snapshot without a day), so a write never replaces someone's
    snapshots with nothing and a listing never passes off a broken file as no accounts."""
    try:
        return tavlib.read_holdings_document()
    except tavlib.TavError as e:
        raise HoldingsError("%s; fix it in a text editor first" % e, "holdings-unreadable")


def write_store(store):
    tavlib.write_atomic(holdings_path(), json.dumps(store, indent=2, sort_keys=True, ensure_ascii=False,
                                                    allow_nan=False) + "\n")


def clean_position(p):
    """A position as the application reads it: "symbol" and "description" always texts, each number only
    when it is a finite number."""
    out = {"symbol": p.get("symbol") if isinstance(p.get("symbol"), str) else "",
           "description": p.get("description") if isinstance(p.get("description"), str) else ""}
    for k in NUMBER_FIELDS:
        if tavlib.finite_number(p.get(k)):
            out[k] = p[k]
    return out


def put_snapshot(store, account, snapshot):
    """Adds the snapshot as the account's newest for its day: a typed or imported snapshot of the same day
    gives way to it; the bank feed's are left alone."""
    snaps = store.get(account)
    if not isinstance(snaps, list):
        snaps = []
    snaps = [s for s in snaps
             if not (isinstance(s, dict) and str(s.get("date", ""))[:10] == snapshot["date"]
                     and s.get("source") in (TYPED, IMPORTED))]
    snaps.append(snapshot)
    snaps.sort(key=lambda s: str(s.get("date", "")) if isinstance(s, dict) else "")
    store[account] = snaps


# ---------------------------------------------------------------------------
# list, positions, save, remove


def cmd_list():
    out = {}
    for account, snaps in tavlib.holdings_snapshots(read_store()).items():
        last = snaps[-1]
        out[account] = {"date": last["date"], "positions": [clean_position(p) for p in last["positions"]]}
    print(tavlib.json_dumps(out))
    return 0


def cmd_positions():
    held, as_of = [], None
    for account, snaps in sorted(tavlib.holdings_snapshots(read_store()).items()):
        last = snaps[-1]
        as_of = max(as_of or last["date"], last["date"])
        for p in last["positions"]:
            c = clean_position(p)
            row = {"account": account, "symbol": c["symbol"], "description": c["description"],
                   "value": tavlib.position_value(c)}
            if "shares" in c:
                row["shares"] = c["shares"]
            held.append(row)
    print(tavlib.json_dumps({"as_of": as_of, "positions": held}))
    return 0


def read_body(text):
    if not text.strip():
        raise HoldingsError("nothing to save: standard input held no snapshot", "bad-snapshot")
    try:
        body = json.loads(text, parse_constant=lambda c: float("nan"))
    except ValueError as e:
        raise HoldingsError("the snapshot is not JSON (%s)" % e, "bad-snapshot")
    if not isinstance(body, dict):
        raise HoldingsError("the snapshot is not a JSON object", "bad-snapshot")
    account = body.get("account")
    if not isinstance(account, str) or not account.strip():
        raise HoldingsError("the snapshot names no account", "bad-snapshot")
    day = check_day(body.get("date"), "the snapshot's date")
    if day > tavlib.today_iso():
        raise HoldingsError(after_today("the snapshot's date", day), "date-ahead")
    positions = body.get("positions")
    if not isinstance(positions, list):
        raise HoldingsError("the snapshot has no list of positions", "bad-snapshot")
    rows = []
    for n, p in enumerate(positions, 1):
        if not isinstance(p, dict) or not isinstance(p.get("symbol"), str) \
                or not isinstance(p.get("description"), str):
            raise HoldingsError("position %d needs a symbol and a description" % n, "bad-snapshot")
        for k in NUMBER_FIELDS:
            if k in p and p[k] is not None and not tavlib.finite_number(p[k]):
                raise HoldingsError("position %d: %s is not a number" % (n, k), "bad-snapshot")
            if tavlib.finite_number(p.get(k)) and not tavlib.plausible_amount(p[k]):
                raise HoldingsError("position %d: %s is too large (%s)" % (n, k, tavlib.short_text(p[k])),
                                    "bad-snapshot")
        rows.append(clean_position(p))
    return account.strip(), day, rows


def check_day(text, what):
    """A yyyy-MM-dd day in the years a balance may have (tavlib.check_day), else the refusal."""
    try:
        return tavlib.check_day(text, what)
    except ValueError as e:
        raise HoldingsError(str(e), "bad-date")


def after_today(what, day):
    return "%s %s is after today (%s): positions are what an account held on a day that has come" % (
        what, day, tavlib.today_iso())


def cmd_save():
    account, day, rows = read_body(sys.stdin.read())
    with tavlib.ledger_lock():
        store = read_store()
        put_snapshot(store, account, {"date": day, "source": TYPED, "positions": rows})
        write_store(store)
    print("Saved %s: %d position%s as of %s." % (account, len(rows), "" if len(rows) == 1 else "s", day))
    return 0


def cmd_remove(account):
    with tavlib.ledger_lock():
        store = read_store()
        snaps = store.get(account)
        if not isinstance(snaps, list):
            raise HoldingsError("there is no investment account named %s" % account, "no-such-account")
        kept = [s for s in snaps if not (isinstance(s, dict) and s.get("source") in (TYPED, IMPORTED))]
        gone = len(snaps) - len(kept)
        if not gone:
            raise HoldingsError("%s has no typed or imported positions; the bank link's stay" % account,
                                "no-typed-positions")
        if kept:
            store[account] = kept
        else:
            del store[account]
        write_store(store)
    print("Removed %s: %d snapshot%s." % (account, gone, "" if gone == 1 else "s"))
    return 0


# ---------------------------------------------------------------------------
# Reading a brokerage positions file


class Found:
    """What one positions file holds: accounts in file order, each with its positions."""

    def __init__(self):
        self.order = []      # keys in file order
        self.suggested = {}  # key -> a name proposed by the file
        self.rows = {}       # key -> [position]
        self.date = None     # the day the file says its positions are as of

    def add(self, key, suggested, position):
        if key not in self.rows:
            self.order.append(key)
            self.rows[key] = []
            self.suggested[key] = suggested
        elif suggested and not self.suggested[key]:
            self.suggested[key] = suggested
        if position is not None:
            self.rows[key].append(position)


def number(text, subject, decimal=None):
    """A cell as a number within the amount limits: "$1,234.50", "(12.5)", "-3", "12%", "1.234,56" read (with the
    decimal mark given, else guessed); "--", "n/a" and blanks give None. A cell written as a number that does not
    read as one, or that lies past the limits, refuses the file: `subject` names it ("line 4 of x.csv: the value
    of VTI")."""
    s = str(text or "").strip()
    try:
        return tavlib.cell_number(s[:-1] if s.endswith("%") else s, decimal)
    except ValueError as e:
        raise HoldingsError("%s %s" % (subject, e), "unreadable-file")


def decimal_mark(rows):
    """"." or ",", the decimal mark of a file's position rows (each a map of field to its cell): the mark under
    which more of the cells read, or, when both read as many ("1,500"), the one under which shares times price
    comes to the value in more rows; "." when nothing tells them apart."""
    def read(text, mark):
        try:
            return tavlib.parse_number(text[:-1] if text.endswith("%") else text, mark)
        except ValueError:
            return None

    texts = [t for fields in rows for t in fields.values() if t]
    score = {m: sum(read(t, m) is not None for t in texts) for m in ".,"}
    if score["."] != score[","]:
        return max(score, key=score.get)
    fits = {".": 0, ",": 0}
    for fields in rows:
        for m in fits:
            shares, price, value = (read(fields.get(k, ""), m) for k in ("shares", "price", "value"))
            if None not in (shares, price, value) and abs(shares * price - value) <= max(abs(value) / 100, 0.01):
                fits[m] += 1
    return "," if fits[","] > fits["."] else "."


_HEADINGS = {
    "symbol": ["symbol", "ticker", "ticker symbol", "symbol cusip", "security symbol", "sym"],
    "description": ["description", "security description", "investment name", "security name", "name",
                    "security", "investment", "fund name", "holding", "asset name"],
    "shares": ["quantity", "shares", "qty", "units", "share quantity", "shares held", "qty quantity"],
    "price": ["price", "last price", "current price", "share price", "market price", "last", "price per share",
              "closing price", "unit price"],
    "value": ["current value", "market value", "value", "total value", "mkt val", "mkt val market value",
              "marketvalue", "current market value", "ending value", "balance"],
    "cost": ["cost basis total", "cost basis", "total cost", "cost", "total cost basis", "cost basis cb"],
    "account": ["account number", "account", "account name number", "acct", "account no", "account id"],
    "account_name": ["account name", "account type", "account description"],
}
_CASH_WORDS = re.compile(r"^(cash|cash\s*&\s*cash investments|cash and cash investments|cash & money market"
                         r"|money market|core position|pending activity)\b", re.IGNORECASE)
# The day a download states it is as of, a time of day before it allowed ("as of 09:15 PM ET, 12/14/2026",
# "Date downloaded Dec-14-2026 9:15 p.m ET").
_AS_OF = re.compile(r"(?:as of|as-of|date|downloaded|generated)\D{0,40}?"
                    r"(?:\d{1,2}:\d{2}(?::\d{2})?\s*(?:[ap]\.?\s?m\b\.?)?\s*(?:[a-z]{1,4}\b\.?)?[,\s]*)?"
                    r"(\d{1,2}/\d{1,2}/\d{2,4}|\d{4}-\d{2}-\d{2}|[A-Za-z]{3,9}\.?[ -]\d{1,2},?[ -]\d{4})",
                    re.IGNORECASE)
_SECTION = re.compile(r"(?:positions for account|account)[:\s]+", re.IGNORECASE)
# Only at the start of a run of blanks: tried at every blank of a long run, "\s+" would make the search quadratic.
_SECTION_AS_OF = re.compile(r"(?<!\s)\s+as of\b", re.IGNORECASE)


def _norm(h):
    return re.sub(r"[^a-z0-9]+", " ", str(h).lower().replace("$", " ")).strip()


# A heading row names a few dozen columns; the cells of a longer row past these are not looked at as headings.
MAX_HEADING_CELLS = 256


def find_columns(cells):
    """Column index per field for a heading row, or None when the row is not one (it must name the symbol
    or the description, and the quantity or the value)."""
    normed = [_norm(c) for c in cells[:MAX_HEADING_CELLS]]
    first = {}   # each heading's first column, so that a long row is read once
    for i, h in enumerate(normed):
        first.setdefault(h, i)
    cols = {}
    for field, names in _HEADINGS.items():
        for name in names:
            if name in first and first[name] not in cols.values():
                cols[field] = first[name]
                break
    if "value" not in cols:
        for i, h in enumerate(normed):
            if "value" in h.split() and not re.search(r"change|gain|loss|percent|pct", h) \
                    and i not in cols.values():
                cols["value"] = i
                break
    if ("symbol" in cols or "description" in cols) and ("shares" in cols or "value" in cols):
        return cols
    return None


def _find_date(text):
    m = _AS_OF.search(text)
    return tavlib.parse_date(m.group(1), None) if m else None


def _section_name(line):
    """The account a heading line names ("Account: X12345678 as of 12/10/2026" gives "X12345678"), or None."""
    m = _SECTION.match(line)
    if not m:
        return None
    rest = line[m.end():]
    cut = _SECTION_AS_OF.search(rest)
    return (rest[:cut.start()] if cut else rest).strip()


def _csv_rows(reader, base):
    """The reader's rows; a line the csv module cannot read (a cell past its size limit) refuses the file."""
    try:
        yield from reader
    except csv.Error as e:
        raise HoldingsError(str(tavlib.csv_failure(base, e, reader)), "unreadable-file")


def read_csv_positions(text, fallback_key, base):
    found = Found()
    sample = text[:4096]
    delimiter = "\t" if sample.count("\t") > sample.count(",") else ","
    reader = csv.reader(io.StringIO(text), delimiter=delimiter)
    cols = None
    section = ""
    rows = []   # (line, key, suggested, symbol, description, {field: cell}) of every position, in file order
    for cells in _csv_rows(reader, base):
        cells = [c.strip() for c in cells]
        if not any(cells):
            cols = None if cols is not None and not rows else cols
            continue
        joined = " ".join(c for c in cells if c)
        head = find_columns(cells)
        if head is not None:
            cols = head
            continue
        if cols is None:
            if found.date is None:
                found.date = _find_date(joined)
            name = _section_name(joined.strip('"'))
            if name is not None and len([c for c in cells if c]) <= 2:
                section = name
            continue

        def cell(field):
            i = cols.get(field)
            return cells[i] if i is not None and i < len(cells) else ""

        symbol = cell("symbol").strip().rstrip("*").strip()
        description = cell("description")
        if re.match(r"(account total|total|grand total)\b", (symbol or description), re.IGNORECASE):
            continue
        # the numbers are read once the file's decimal mark is known
        numbers = {k: cell(k) for k in NUMBER_FIELDS if tavlib.number_like(cell(k))}
        if not symbol and not description:
            if found.date is None:
                found.date = _find_date(joined)
            continue
        if not {"shares", "value", "price"} & set(numbers):
            # A disclaimer or a note under the table.
            if found.date is None:
                found.date = _find_date(joined)
            continue
        if _CASH_WORDS.match(symbol or description) and "shares" not in numbers:
            symbol, description = "CASH", description or "Cash"
        key = cell("account") or section or fallback_key
        rows.append((reader.line_num, key, cell("account_name") or section or key, symbol.upper(), description,
                     numbers))
    mark = decimal_mark([r[5] for r in rows])
    for line, key, suggested, symbol, description, numbers in rows:
        position = {"symbol": symbol, "description": description}
        for k, text in numbers.items():
            v = number(text, "line %d of %s: the %s of %s" % (line, base, k, symbol or description), mark)
            if v is not None:
                position[k] = v
        found.add(key, suggested, position)
    return found


# OFX / QFX investment statements


def read_ofx_positions(text):
    try:
        return _read_ofx_positions(text)
    except RecursionError:
        raise HoldingsError("the file is nested too deeply to be an investment statement", "unreadable-file")


def _read_ofx_positions(text):
    from statement_import.ofx import ImportFailure, ofx_tree
    try:
        root = ofx_tree(text)
    except ImportFailure as e:
        raise HoldingsError(str(e), "unreadable-file")
    found = Found()
    securities = {}
    for info in root.iter("SECINFO"):
        sec = info.find("SECID")
        uid = sec.value("UNIQUEID") if sec is not None else ""
        securities[uid] = (info.value("TICKER"), info.value("SECNAME"))
    org = ""
    for fi in root.iter("FI"):
        org = fi.value("ORG")
        break
    statements = list(root.iter("INVSTMTRS"))
    if not statements:
        raise HoldingsError("the file holds no investment statement (no INVSTMTRS)", "no-positions")
    for st in statements:
        acct = st.find("INVACCTFROM")
        acct_id = acct.value("ACCTID") if acct is not None else ""
        broker = (acct.value("BROKERID") if acct is not None else "") or org
        key = acct_id or broker or "account"
        suggested = ("%s %s" % (org or broker, ("…" + acct_id[-4:]) if acct_id else "")).strip()
        day = tavlib.parse_date(st.value("DTASOF"), None)
        if day and (found.date is None or day > found.date):
            found.date = day
        found.add(key, suggested, None)
        poslist = st.find("INVPOSLIST")
        for pos in (poslist.children if poslist is not None else []):
            inv = pos.find("INVPOS")
            if inv is None:
                continue
            sec = inv.find("SECID")
            uid = sec.value("UNIQUEID") if sec is not None else ""
            ticker, name = securities.get(uid, ("", ""))
            position = {"symbol": (ticker or uid).upper(), "description": name}
            for k, tag in (("shares", "UNITS"), ("price", "UNITPRICE"), ("value", "MKTVAL")):
                v = number(inv.value(tag), "the %s of %s" % (tag, position["symbol"] or name))
                if v is not None:
                    position[k] = v
            found.add(key, suggested, position)
        bal = st.find("INVBAL")
        cash = number(bal.value("AVAILCASH"), "the cash of %s" % key) if bal is not None else None
        if cash:
            found.add(key, suggested, {"symbol": "CASH", "description": "Cash", "value": cash})
    return found


def read_positions_file(path):
    base = os.path.basename(path)
    try:
        raw = tavlib.read_regular_file(path, MAX_FILE)
    except tavlib.TavError as e:
        raise HoldingsError("%s; choose the CSV or QFX/OFX download" % e, "unreadable-file")
    except OSError as e:
        raise HoldingsError("could not read %s (%s)" % (base, e.strerror or e), "unreadable-file")
    if b"\x00" in raw[:4096]:
        raise HoldingsError("this is not a text file; choose the CSV or QFX/OFX download", "unreadable-file")
    try:
        text = raw.decode("utf-8-sig")
    except UnicodeDecodeError:
        text = raw.decode("latin-1")
    head = text[:2048].upper()
    ext = os.path.splitext(path)[1].lower()
    if ext in (".ofx", ".qfx") or "OFXHEADER" in head or "<OFX>" in head:
        found = read_ofx_positions(text)
    else:
        found = read_csv_positions(text, os.path.splitext(base)[0], base)
    if not found.order:
        raise HoldingsError("no positions found: the file has no symbol and quantity or value columns", "no-positions")
    return found


def known_names(store):
    """key -> the account its latest import went into."""
    names = {}
    latest = {}
    for account, snaps in store.items():
        if not isinstance(snaps, list):
            continue
        for s in snaps:
            if isinstance(s, dict) and s.get("source") == IMPORTED and isinstance(s.get("import_key"), str):
                day = str(s.get("date", ""))
                if s["import_key"] not in latest or day >= latest[s["import_key"]]:
                    latest[s["import_key"]], names[s["import_key"]] = day, account
    return names


def cmd_import(path, as_of, mapping, dry_run):
    reply = {"file": os.path.basename(path), "as_of": as_of or tavlib.today_iso(), "found_date": False,
             "accounts": []}
    try:
        found = read_positions_file(path)
        if found.date and not as_of:
            reply["as_of"] = check_day(found.date, "the file's day")
        reply["found_date"] = found.date is not None
        try:
            known = known_names(read_store())
        except HoldingsError as e:
            if not dry_run:
                raise
            # the preview still shows what the file holds, and says what the import will meet
            known, reply["error"], reply["code"] = {}, str(e), e.code
        for key in found.order:
            name = mapping.get(key) or known.get(key, "")
            reply["accounts"].append({
                "key": key, "suggested": found.suggested.get(key) or "", "account": name,
                "positions": len(found.rows[key]),
                "total": tavlib.money(sum(tavlib.position_value(p) for p in found.rows[key]))})
        if dry_run:
            print(tavlib.json_dumps(reply))
            return 1 if "error" in reply else 0
        missing = [a["key"] for a in reply["accounts"] if not a["account"].strip()]
        if missing:
            raise HoldingsError("no account name for %s; give one with --map-to KEY NAME" % ", ".join(missing),
                                "no-account-name")
        with tavlib.ledger_lock():
            store = read_store()
            for a in reply["accounts"]:
                put_snapshot(store, a["account"].strip(), {
                    "date": reply["as_of"], "source": IMPORTED, "import_key": a["key"],
                    "positions": found.rows[a["key"]]})
            write_store(store)
    except (HoldingsError, tavlib.TavError) as e:
        reply["error"], reply["code"] = str(e), e.code
        print(tavlib.json_dumps(reply))
        return 1
    except OSError as e:
        reply["error"], reply["code"] = "could not write holdings.json (%s)" % (e.strerror or e), "write-failed"
        print(tavlib.json_dumps(reply))
        return 1
    print(tavlib.json_dumps(reply))
    return 0


def parse_import_args(rest):
    if not rest:
        return None
    path, as_of, mapping, dry_run, json_out = rest[0], None, {}, False, False
    i = 1
    while i < len(rest):
        a = rest[i]
        if a == "--json":
            json_out = True
        elif a == "--dry-run":
            dry_run = True
        elif a == "--as-of" and i + 1 < len(rest):
            i += 1
            as_of = check_day(rest[i], "--as-of")
            if as_of > tavlib.today_iso():
                raise HoldingsError(after_today("--as-of", as_of), "date-ahead")
        elif a == "--map-to" and i + 2 < len(rest):
            key, name = rest[i + 1], rest[i + 2]
            i += 2
            if name.strip():
                mapping[key] = name
        elif a == "--map" and i + 1 < len(rest) and "=" in rest[i + 1]:
            i += 1
            key, name = rest[i].split("=", 1)
            if name.strip():
                mapping[key] = name
        else:
            return None
        i += 1
    if not json_out:
        return None
    return path, as_of, mapping, dry_run


def main(argv):
    tavlib.setup_stdout()
    if not argv:
        return fail(USAGE, 2, code=None)
    cmd, rest = argv[0], argv[1:]
    try:
        if cmd == "list" and rest == ["--json"]:
            return cmd_list()
        if cmd == "positions" and rest in ([], ["--json"]):
            return cmd_positions()
        if cmd == "save" and not rest:
            return cmd_save()
        if cmd == "remove" and len(rest) == 1:
            return cmd_remove(rest[0])
        if cmd == "import":
            parsed = parse_import_args(rest)
            if parsed:
                return cmd_import(*parsed)
    except (HoldingsError, tavlib.TavError) as e:
        return fail("error: %s" % e, code=e.code)
    except OSError as e:
        return fail("error: could not write holdings.json (%s)" % (e.strerror or e), code="write-failed")
    return fail(USAGE, 2, code=None)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
