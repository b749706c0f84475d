"""What the ledger holds already of a statement's rows, and writing the new ones into transactions.csv."""

import csv
import io
import itertools
import operator
import re
import time

import tavlib
from tavlib import cache
from tavlib.files import _clean_cell
from tavlib.outside import _why

from .keys import CHANGED_DAYS, MOVED_DAYS, days_around


class LedgerIndex:
    """What an import needs to know of transactions.csv, from one pass over it
    that parses only the rows that can matter: which of the statement's keys
    are filed already, and the filed rows of the same account on the
    statement's dates (or with one of its keys) for the duplicate finder. The
    file is read strictly: one that is not UTF-8 text is not added to."""

    def __init__(self, account, rows, keys, stamp=False, period=None):
        """`rows`: the statement's Table; `keys`: their keys; `period`: (first day, last day) the statement states it
        covers, or None. With `stamp`, `stamp` becomes what the file was as it was read (a cache.FileStamp; None
        when it changed meanwhile), and `consulted` tells whether what the index holds followed another file as
        well. `changed` gets, once new_rows has looked, the filed rows a later download gives with another amount:
        {filed key: (the row's key now, day, cents)}."""
        self.path = tavlib.transactions_path()
        self.period = period
        self.changed = {}
        self.kept_later = []   # (day, cents, filed row) of rows a later download filed with another amount
        self.filed_keys = set()
        self.candidates = []
        self.appendable = False
        self.ends_with_newline = True
        self.exists = False
        self.stamp = None
        self.consulted = False
        if stamp:
            taken = time.time_ns()
            before = cache.identity(self.path)
        try:
            raw = tavlib.read_regular_file(self.path)
        except FileNotFoundError:
            if stamp and before is None:
                self.stamp = cache.stamp_of_read(self.path, None, taken, None)
            return
        except (OSError, tavlib.TavError) as e:
            raise tavlib.TavError("ledger/transactions.csv cannot be read (%s); nothing was changed" % _why(e))
        if stamp:
            self.stamp = cache.stamp_of_read(self.path, before, taken, raw)
        self.exists = bool(raw)
        self.ends_with_newline = raw.endswith(b"\n")
        if raw.isascii():
            # Plain ASCII is UTF-8 as it stands: the lines are looked for in
            # the bytes and only those taken are decoded.
            text, nl, decoded = raw, b"\n", False
        else:
            try:
                text, nl, decoded = raw.decode("utf-8"), "\n", True
            except UnicodeDecodeError as e:
                raise tavlib.TavError("ledger/transactions.csv cannot be read (%s); nothing was changed"
                                      % _why(e))
        del raw
        try:
            first = text.find(nl)
            header = text[:first] if first >= 0 else text
            header = next(csv.reader([header if decoded else header.decode("ascii")]), None)
            if not header:
                return
            header = [h.strip().lstrip("\ufeff") for h in header]
            self.appendable = header == tavlib.TRANSACTION_FIELDS
            col = {name: i for i, name in reversed(list(enumerate(header)))}
            ck, cd, ca = col.get("key"), col.get("date"), col.get("account")
            cf, camt, cp = col.get("feed_id"), col.get("amount"), col.get("payee")
            cs = col.get("statement")
            if ck is None or cd is None or ca is None:
                return
            want_keys = set(keys)
            want_keys.update(getattr(keys, "aliases", {}).values())
            dates = set(rows.date)
            # a row the bank knows by its id may have been filed on a day a few days away (days_around), with
            # another amount where the downloads cover the same days
            span = CHANGED_DAYS if period else MOVED_DAYS
            for i in getattr(keys, "ids", {}):
                dates.update(days_around(rows.date[i], span))
            width = max(ck, cd, ca)
            fast = ck == 0 and cd == 1
            rx = _line_filter(want_keys, dates, decoded) if fast else None
            if rx is not None:
                # The filter finds every line the test below could take (and
                # a few more); the test then decides, as for every line.
                picked = []
                for m in rx.finditer(text):
                    start = m.start() + 1
                    end = text.find(nl, start)
                    line = text[start:end] if end >= 0 else text[start:]
                    picked.append(line if decoded else line.decode("ascii"))
                picked = _lines_that_matter(picked, want_keys, dates)
            else:
                if not decoded:
                    text = text.decode("ascii")
                lines = text.split("\n")
                del lines[0]
                # Keys and dates never hold a comma or a quote: the first two
                # cells of a line can be cut out without a CSV reader, and
                # only the lines that can matter are read in full.
                picked = _lines_that_matter(lines, want_keys, dates) if fast else lines
            del text
            accounts = None
            for cells in csv.reader(picked):
                if len(cells) <= width:
                    continue
                key = cells[ck]
                keyed = key in want_keys
                if keyed:
                    self.filed_keys.add(key)
                if not keyed and cells[cd] not in dates:
                    continue
                name = cells[ca]
                feed_id = cells[cf] if cf is not None and cf < len(cells) else ""
                if feed_id:
                    if accounts is None:
                        accounts = tavlib.load_accounts()
                        self.consulted = True
                    name = tavlib.feed_account_name(feed_id, name, accounts)
                if name != account:
                    continue
                self.candidates.append({
                    "key": key, "account": name, "date": cells[cd],
                    "amount": tavlib.parse_amount(cells[camt] if camt is not None and camt < len(cells) else "",
                                                  default=0.0),
                    "payee": cells[cp] if cp is not None and cp < len(cells) else "",
                    "statement": cells[cs] if cs is not None and cs < len(cells) else ""})
        except csv.Error as e:
            raise tavlib.TavError("ledger/transactions.csv cannot be read (%s); nothing was changed" % e)


# Beyond these sizes building the filter costs more than reading every line.
FILTER_MAX_KEYS = 5000
FILTER_MAX_DATES = 2000
FILTER_KEY_PREFIX = 8


def _trie_pattern(words):
    """A regular expression matching exactly `words` (a set of texts), with
    common beginnings shared so that a failing match stops early."""
    root = {}
    for w in words:
        node = root
        for ch in w:
            node = node.setdefault(ch, {})
        node[""] = None

    def walk(node):
        alts = ["" if ch == "" else re.escape(ch) + walk(sub) for ch, sub in sorted(node.items())]
        return alts[0] if len(alts) == 1 else "(?:" + "|".join(alts) + ")"
    return walk(root)


def _lines_that_matter(lines, want_keys, dates):
    """The ledger lines (key and date first) whose key is one of `want_keys`,
    whose date is one of `dates` or whose key is quoted."""
    picked = []
    for line in lines:
        head = line.split(",", 2)
        if len(head) < 3:
            continue
        key = head[0]
        if key in want_keys or head[1] in dates or key.startswith('"'):
            picked.append(line)
    return picked


def _line_filter(keys, dates, text=True):
    """A pattern whose matches in transactions.csv's text start at the line
    break before every line whose first cell is one of `keys`, whose second
    cell is one of `dates` or whose first cell is quoted (more lines may
    match: the caller tests each). None when the sets are too large for it."""
    if len(keys) > FILTER_MAX_KEYS or len(dates) > FILTER_MAX_DATES or not dates:
        return None
    alts = ['"', "[^,\n]*+,%s," % _trie_pattern(dates)]
    if keys:
        alts.append("%s[^,\n]*," % _trie_pattern({k[:FILTER_KEY_PREFIX] for k in keys}))
    pattern = "\n(?:%s)" % "|".join(alts)
    if not text:
        if not pattern.isascii():
            return None
        pattern = pattern.encode("ascii")
    return re.compile(pattern)


def new_rows(table, keys, account, index, held=None):
    """The statement's rows that are not in the ledger yet, and their keys; `held`, a list, gets the keys of the
    filed rows the statement's other rows are. With an empty ledger nothing needs looking up."""
    if held is None:
        held = []
    if getattr(keys, "ids", None) and (index.filed_keys or index.candidates):
        keys = _filed_by_id(table, keys, account, index)
    if not index.candidates and not index.filed_keys and \
            (getattr(keys, "unique", False) or len(set(keys)) == len(keys)):
        return table, keys
    finder = tavlib.DuplicateFinder(index.candidates) if index.candidates else None
    # The finder can only take a row whose key or whose date and amount one of the filed rows has (they are all of
    # this account): every other row goes past it untouched, and most rows of a long statement are such rows.
    near = {(r["date"], tavlib.cents(r["amount"])) for r in index.candidates}
    near_keys = {r["key"] for r in index.candidates if r["key"]}
    if getattr(keys, "unique", False) or len(set(keys)) == len(keys):
        return _new_rows_keyed_once(table, keys, account, index, finder, near, near_keys, held)
    filed = index.filed_keys
    seen = set(filed)
    picked = []
    for i, (d, c, payee, key) in enumerate(zip(table.date, table.cents, table.payee, keys)):
        if finder is not None and ((d, c) in near or key in near_keys):
            row = {"key": key, "account": account, "date": d, "amount": c / 100, "payee": payee}
            if key in seen:
                finder.take(row)
                if key in filed:
                    held.append(key)
                continue
            taken = finder.take(row)
            if taken is not None:
                held.append(taken["key"])
                continue
        elif key in seen:
            if key in filed:
                held.append(key)
            continue
        seen.add(key)
        picked.append(i)
    return table.taken(picked), [keys[i] for i in picked]


def _filed_by_id(table, keys, account, index):
    """`keys` with the key of the filed row a row is, where the ledger holds it under another key of the row's id: the
    key an earlier import gave it from its id alone, or the key of its id and amount on another day (a posted row's
    day moved between two downloads). Such a filed row of the account is this row only with this row's amount and
    a day at most MOVED_DAYS away; one further away, or of another amount, is another transaction that a bank
    numbering its ids afresh gave the same id. Each filed row is one row of the statement, the nearest in days."""
    aliases, ids = getattr(keys, "aliases", {}), keys.ids
    filed = index.filed_keys
    by_cents = {}
    own = set(keys)
    for r in index.candidates:
        if r["key"].startswith("ofx:") and r["key"] not in own:
            by_cents.setdefault(tavlib.cents(r["amount"]), []).append(r)
    out = type(keys)(keys)
    taken = set()
    periods = _FiledPeriods(index.period)
    if by_cents:
        dates, cents = table.date, table.cents
        for i in sorted(ids):
            if keys[i] in filed or cents[i] not in by_cents:
                continue
            near = set(days_around(dates[i]))
            best = None
            for r in by_cents[cents[i]]:
                key = r["key"]
                if key in taken or r["date"] not in near:
                    continue
                if key == aliases.get(i) or key == tavlib.make_key("ofx", account, ids[i], r["date"], cents[i]) \
                        and (r["date"] == dates[i] or periods.same_days(r)):
                    gap = abs(_days_between(r["date"], dates[i]))
                    if best is None or gap < best[0]:
                        best = (gap, key)
            if best is not None:
                out[i] = best[1]
                taken.add(best[1])
    if index.period:
        _changed_amounts(table, out, ids, account, index, by_cents, taken, periods)
    # a key of the row's id alone that is no row of this statement says nothing of it
    index.filed_keys = (filed - (set(aliases.values()) - taken)) | taken
    return out


class _FiledPeriods:
    """The periods of the filed statements, read from statements.csv when first asked, against the period
    `period` the statement being imported states."""

    def __init__(self, period):
        self.period = period
        self.spans = None

    def of(self, r):
        if self.spans is None:
            self.spans = {rec.get("id"): (rec.get("start") or "", rec.get("end") or "")
                          for rec in tavlib.read_csv(tavlib.statements_path())}
        span = self.spans.get(r.get("statement"))
        return span if span and span[0] and span[1] else None

    def same_days(self, r, stated=False):
        """Whether the filed row `r`'s statement covers days the statement being imported does; where either
        period is not known, whether `stated` is false."""
        span = self.of(r) if self.period else None
        if span is None:
            return not stated
        return span[0] <= self.period[1] and self.period[0] <= span[1]


def _changed_amounts(table, keys, ids, account, index, by_cents, taken, periods):
    """The rows that a filed row of the same id and payee from a download covering the same days gives with another
    amount on a day near it (pending there, posted here): one row. Where this statement's period ends later, the
    filed row takes this row's key, day and amount (index.changed); else the filed row stands. Either way the row
    is held as filed."""
    filed = index.filed_keys
    dates, cents, payees = table.date, table.cents, table.payee
    for i in sorted(ids):
        if keys[i] in filed or keys[i] in taken:
            continue
        near = set(days_around(dates[i], CHANGED_DAYS))
        for c, rows in by_cents.items():
            if c == cents[i]:
                continue
            r = next((r for r in rows if r["key"] not in taken and r["date"] in near and
                      r["key"] == tavlib.make_key("ofx", account, ids[i], r["date"], c) and
                      periods.same_days(r, stated=True) and tavlib.payees_match(r["payee"], payees[i])), None)
            if r is None:
                continue
            taken.add(r["key"])
            if periods.of(r)[1] <= index.period[1]:
                index.changed[r["key"]] = (keys[i], dates[i], cents[i], r)
                taken.add(keys[i])
            else:
                keys[i] = r["key"]
                index.kept_later.append((dates[i], cents[i], r))
            break


def _days_between(a, b):
    """The days from `b` to `a`, two "yyyy-MM-dd" days."""
    from datetime import date
    return (date.fromisoformat(a) - date.fromisoformat(b)).days


def _new_rows_keyed_once(table, keys, account, index, finder, near, near_keys, held):
    """new_rows for a statement whose keys are all different: a row the finder does not look at is new unless its
    key is filed, which is asked of all of them at once; the finder takes the others one by one, in order."""
    filed = index.filed_keys
    n = len(keys)
    keep = list(map(operator.not_, map(filed.__contains__, keys))) if filed else [True] * n
    taken_keys = {}
    if finder is not None:
        # the rows on a day of a filed row come first, then those whose date and amount one has
        dates, cents = table.date, table.cents
        days = {d for d, _c in near}
        looked_at = {i for i in itertools.compress(range(n), map(days.__contains__, dates))
                     if (dates[i], cents[i]) in near}
        looked_at.update(itertools.compress(range(n), map(near_keys.__contains__, keys)))
        for i in sorted(looked_at):
            key = keys[i]
            row = {"key": key, "account": account, "date": table.date[i], "amount": table.cents[i] / 100,
                   "payee": table.payee[i]}
            taken = finder.take(row)
            keep[i] = taken is None and key not in filed
            if taken is not None:
                taken_keys[i] = taken["key"]
    picked = list(itertools.compress(range(n), keep))
    if len(picked) == n:
        return table, keys
    held.extend(taken_keys.get(i, keys[i]) for i in itertools.compress(range(n), map(operator.not_, keep)))
    return table.taken(picked), [keys[i] for i in picked]


def changed_note(index):
    """What the reply says of the filed rows whose amounts a later download changed; "" for none."""
    changed = getattr(index, "changed", None)
    later = getattr(index, "kept_later", None)
    if not changed:
        if not later:
            return ""
        n = len(later)
        day, c, r = later[0]
        return ("%d row%s of this download %s another amount in the ledger, filed from a later download (%s: %s on %s "
                "here, %s on %s there)%s: the later download's day and amount are kept" % (
                    n, "" if n == 1 else "s", "has" if n == 1 else "have", tavlib.short_text(r["payee"]),
                    _amount_text(c), day, tavlib.fmt_amount(r["amount"]), r["date"], "" if n == 1 else " and others"))
    n = len(changed)
    _key, day, c, r = next(iter(changed.values()))
    return ("%d row%s filed from an earlier download %s another amount in this one (%s: %s on %s, now %s on %s)%s: "
            "the later download's day and amount are kept" % (
                n, "" if n == 1 else "s", "has" if n == 1 else "have", tavlib.short_text(r["payee"]),
                tavlib.fmt_amount(r["amount"]), r["date"], _amount_text(c), day, "" if n == 1 else " and others"))


def _amount_text(c):
    return "-%d.%02d" % divmod(-c, 100) if c < 0 else "%d.%02d" % divmod(c, 100)


def _ledger_cells(table, keys, account, sid):
    """New rows as lists of cells in the ledger's column order."""
    account_cell = _clean_cell(account)
    return [[key, d, account_cell, _amount_text(c), payee, memo, "", "statement", sid, ""]
            for key, d, c, payee, memo in zip(keys, table.date, table.cents, table.payee, table.memo)]


def _csv_lines(rows):
    """CSV lines of rows of cells, written as tavlib.csv_text writes them."""
    out = io.StringIO()
    csv.writer(out, lineterminator="\n").writerows(rows)
    return out.getvalue()


def _quoted(text):
    """A cell holding a comma or a quote as the CSV writer writes it."""
    return _csv_lines([[text]])[:-1]


# New ledger lines are written this many at a time.
LINES_SLICE = 8192


def ledger_lines(table, keys, account, sid):
    """The CSV lines of new rows, a slice of rows at a time, a column at a time, as tavlib.csv_text writes them.
    Keys, dates, amounts and statement ids never need quotes, and no cell holds a line break (payees and memos were
    made clean text, the account is made so here): only a text with a comma or a quote is quoted, and such texts
    are few."""
    account_cell = _clean_cell(account)
    if "," in account_cell or '"' in account_cell:
        account_cell = _quoted(account_cell)
    line = "%s,%s," + account_cell.replace("%", "%%") + ",%s%d.%02d,%s,%s,,statement," + sid.replace("%", "%%") + ",\n"
    payees, memos = table.payee, table.memo
    quoted = {t: _quoted(t) for t in itertools.chain(set(payees), set(memos)) if "," in t or '"' in t}
    dates, cents = table.date, table.cents
    repeat = itertools.repeat
    for start in range(0, len(keys), LINES_SLICE):
        part = slice(start, start + LINES_SLICE)
        c = cents[part]
        size = list(map(abs, c))
        p, m = payees[part], memos[part]
        if quoted:
            p = [quoted.get(t, t) for t in p]
            m = [quoted.get(t, t) for t in m]
        yield "".join(map(line.__mod__, zip(keys[part], dates[part], map(("", "-").__getitem__, map((0).__gt__, c)),
                                            map(operator.floordiv, size, repeat(100)),
                                            map(operator.mod, size, repeat(100)), p, m)))


def add_rows(commit, index, table, keys, account, sid, lines=None):
    """Add rows to transactions.csv in `commit`: appended when the file has
    today's header, written with the header when there is no ledger yet, else
    the whole file written anew. `lines`: the rows' ledger lines as UTF-8, when
    they were made before (then `table` and `keys` may be None)."""
    path = tavlib.transactions_path()
    fields = tavlib.TRANSACTION_FIELDS
    body = [lines] if lines is not None else None
    if getattr(index, "changed", None):
        # filed rows a later download gives with another amount take its day and amount: the file is written anew
        ledger = tavlib.read_csv(path, strict=True)
        for row in ledger:
            now = index.changed.get(row.get("key"))
            if now is not None:
                row.update({"key": now[0], "date": now[1], "amount": _amount_text(now[2])})
        new = [dict(zip(fields, cells)) for cells in _ledger_cells(table, keys, account, sid)] if table else []
        commit.replace_csv(path, fields, ledger + new)
        return
    if index.exists and index.appendable:
        body = body or ledger_lines(table, keys, account, sid)
        commit.append(path, body if index.ends_with_newline else itertools.chain(["\n"], body))
    elif not index.exists:
        commit.replace(path, itertools.chain([_csv_lines([fields])], body or ledger_lines(table, keys, account, sid)))
    else:
        ledger = tavlib.read_csv(path, strict=True)
        commit.replace_csv(path, fields, ledger + [dict(zip(fields, cells))
                                                   for cells in _ledger_cells(table, keys, account, sid)])
