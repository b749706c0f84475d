"""Reading the ledger: the filed rows, the bank feed's rows not filed yet, and the rows a new one repeats."""

import csv
import math
import operator
import os

from .amounts import cents, money, parse_amount
from .core import TRANSACTION_FIELDS, TRANSACTIONS_SUFFIX, TavError, inbox_dir, statements_path, transactions_path
from .files import csv_failure, read_csv
from .payees import payees_match
from .plan import account_kind, load_accounts, load_tav


def _row_amount(text):
    try:
        v = float(text)
    except (TypeError, ValueError):
        return parse_amount(text, default=0.0)
    # "nan" or "inf" typed into a ledger file would poison every total
    return money(v) if math.isfinite(v) else 0.0


def inbox_files(suffix):
    """Paths of the inbox files whose names end in `suffix`, oldest first (by name)."""
    try:
        names = sorted(n for n in os.listdir(inbox_dir()) if n.endswith(suffix) and not n.startswith("."))
    except OSError:
        return []
    return [os.path.join(inbox_dir(), n) for n in names]


def feed_account_name(account_id, fallback, accounts=None):
    """The short name of a feed account: accounts.json's name when given, else
    `fallback` (the bank's name), else the id."""
    if accounts is None:
        accounts = load_accounts()
    name = (accounts.get(account_id) or "").strip()
    return name or (fallback or "").strip() or account_id


class _FiledRow:
    """Only for its __dict__: every row read is the attribute dict of one of these. Such dicts share one table of
    keys (CPython keeps the keys of instances of one class together), so a row costs about a third of the memory of
    a dict of its own, and a large ledger is read in far less time. They are plain dicts in every other way; one key
    added later ("cat") still fits in the shared table."""

    def __init__(self, key, day, account, amount, payee, memo, category, source, statement, feed_id, kind):
        self.key = key
        self.date = day
        self.account = account
        self.amount = amount
        self.payee = payee
        self.memo = memo
        self.category = category
        self.source = source
        self.statement = statement
        self.feed_id = feed_id
        self.provisional = False
        self.pending = False
        self.kind = kind


def read_filed_transactions(accounts=None):
    """The filed rows of ledger/transactions.csv (see read_transactions)."""
    try:
        return _read_filed_transactions(accounts)
    except csv.Error as e:
        raise csv_failure(transactions_path(), e)


def _read_filed_transactions(accounts):
    if accounts is None:
        accounts = load_accounts()
    kinds = RowKinds()
    try:
        f = open(transactions_path(), encoding="utf-8", errors="replace", newline="")
    except FileNotFoundError:
        return []
    # A ledger has hundreds of thousands of rows over a few hundred accounts, amounts and statements: each
    # distinct text is read once, and the cells are picked by position rather than through a dict per row.
    with f:
        reader = csv.reader(f)
        header = next(reader, None)
        if not header:
            return []
        where = {}
        for i, h in enumerate(header):
            where[h.strip().lstrip("\ufeff")] = i   # a repeated name: the last one counts, as in read_csv
        n = len(header)
        missing = n   # a short row is padded with "" up to the header, plus one cell for absent columns
        pick = operator.itemgetter(*[where.get(name, missing) for name in TRANSACTION_FIELDS])
        pad = [""] * (n + 1)
        amounts = {}
        kind_of = {}
        names = {}
        # the reader makes a new string for every cell: the texts that repeat (days, accounts, payees) are kept once
        once = {}
        keep = once.setdefault
        out = []
        add = out.append
        row = _FiledRow
        # the ledger as the tools write it: its cells are the fields in order
        as_written = [where.get(name) for name in TRANSACTION_FIELDS] == list(range(len(TRANSACTION_FIELDS)))
        width = len(TRANSACTION_FIELDS)
        for cells in reader:
            if as_written and len(cells) == width:
                key, day, account, atext, payee, memo, category, source, statement, feed_id = cells
            else:
                if len(cells) <= n:
                    if not cells or (len(cells) == 1 and not cells[0].strip()):
                        continue
                    cells += pad[len(cells):]
                else:
                    cells = cells[:n] + pad[:1]
                key, day, account, atext, payee, memo, category, source, statement, feed_id = pick(cells)
            day, account, payee, statement = keep(day, day), keep(account, account), keep(payee, payee), \
                keep(statement, statement)
            if memo:
                memo = keep(memo, memo)
            if category:
                category = keep(category, category)
            if feed_id:
                feed_id = keep(feed_id, feed_id)
                shown = names.get((feed_id, account))
                if shown is None:
                    shown = names[(feed_id, account)] = feed_account_name(feed_id, account, accounts)
                account = shown
            amount = amounts.get(atext)
            if amount is None:
                amount = amounts[atext] = _row_amount(atext)
            kind = kind_of.get((statement, account))
            if kind is None:
                kind = kind_of[(statement, account)] = kinds(statement, account)
            add(row(key, day, account, amount, payee, memo, category, keep(source, source) or "statement", statement,
                    feed_id, kind).__dict__)
    return out


def read_inbox_transactions(accounts=None):
    """The bank feed's rows in the inbox, newest pull first winning per key,
    as transaction dicts with provisional True and `pending` set."""
    if accounts is None:
        accounts = load_accounts()
    kinds = RowKinds()
    by_key = {}
    for path in inbox_files(TRANSACTIONS_SUFFIX):
        for r in read_csv(path):
            key = r.get("key", "")
            if not key:
                continue
            name = feed_account_name(r.get("account_id", ""), r.get("account", ""), accounts)
            by_key[key] = {
                "key": key,
                "date": r.get("date", ""),
                "account": name,
                "amount": _row_amount(r.get("amount", "")),
                "payee": r.get("payee", ""),
                "memo": r.get("memo", ""),
                "category": "",
                "source": "feed",
                "statement": "",
                "feed_id": r.get("account_id", ""),
                "provisional": True,
                "pending": str(r.get("pending", "")).lower() in ("1", "true", "yes"),
                "kind": kinds("", name),
            }
    return list(by_key.values())


class DuplicateFinder:
    """Finds rows already in a ledger. Each ledger row can stand for at most one
    new row, so two equal purchases on one day stay two rows. A new row matches
    a ledger row of the same account, date and amount whose payee may be the
    same (payees_match)."""

    def __init__(self, rows):
        self._pool = {}
        self._by_key = {}
        for r in rows:
            self._pool.setdefault((r["account"], r["date"], cents(r["amount"])), []).append(r)
            if r.get("key"):
                self._by_key[r["key"]] = r

    def take(self, row):
        """Return the ledger row `row` duplicates (and use it up), or None. A
        ledger row with the same key is the duplicate whatever it says."""
        same = self._by_key.pop(row.get("key") or "", None) if row.get("key") else None
        if same is not None:
            self._remove(same)
            return same
        bucket = self._pool.get((row["account"], row["date"], cents(row["amount"])))
        if not bucket:
            return None
        for i, cand in enumerate(bucket):
            if payees_match(cand.get("payee", ""), row.get("payee", "")):
                self._by_key.pop(cand.get("key") or "", None)
                return bucket.pop(i)
        return None

    def _remove(self, r):
        bucket = self._pool.get((r["account"], r["date"], cents(r["amount"])), [])
        for i, cand in enumerate(bucket):
            if cand is r:
                del bucket[i]
                return


def provisional_rows(filed=None, accounts=None):
    """The inbox rows not yet filed: rows whose key is not in the ledger and that
    do not repeat a filed row (DuplicateFinder)."""
    if accounts is None:
        accounts = load_accounts()
    inbox = read_inbox_transactions(accounts)
    if not inbox:
        return []   # no feed rows: spare indexing a large ledger for nothing
    if filed is None:
        filed = read_filed_transactions(accounts)
    keys = {r["key"] for r in filed}
    finder = DuplicateFinder(filed)
    out = []
    for r in sorted(inbox, key=lambda r: (r["date"], r["key"])):
        if r["key"] in keys:
            continue
        if finder.take(r) is not None:
            continue
        out.append(r)
    return out


def read_transactions(include_provisional=True):
    """Every ledger row as a list of dicts sorted by date (stable), each with:
    key, date ("yyyy-MM-dd"), account, amount (float, money out negative),
    payee, memo, category (the hand category or ""), source ("statement",
    "feed"), statement (id or ""), feed_id, provisional (bool: a feed row not
    yet filed), pending (bool). With include_provisional the feed inbox's rows
    that are not filed yet are included."""
    accounts = load_accounts()
    rows = read_filed_transactions(accounts)
    if include_provisional:
        rows = rows + provisional_rows(rows, accounts)
    rows.sort(key=operator.itemgetter("date"))
    return rows


class RowKinds:
    """The kind of account a ledger row belongs to: "card" or "bank". A
    statement's row takes the kind recorded with its statement; a row of the
    bank feed (or of a statement no longer listed) the kind of its account.
    The built-in Refund category needs it: money in on a card is a refund."""

    def __init__(self):
        self._by_statement = {}
        for r in read_csv(statements_path()):
            kind = (r.get("kind") or "").strip().lower()
            if r.get("id") and kind in ("card", "bank"):
                self._by_statement[r["id"]] = kind
        self._by_account = {}
        self._tav = None

    def __call__(self, statement, account):
        kind = self._by_statement.get(statement) if statement else None
        if kind:
            return kind
        kind = self._by_account.get(account)
        if kind is None:
            if self._tav is None:
                try:
                    self._tav = load_tav()
                except TavError:
                    self._tav = {}
            kind = self._by_account[account] = "card" if account_kind(account, "", self._tav) == "credit" else "bank"
        return kind
