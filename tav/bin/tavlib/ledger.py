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


def row_amount(text):
    """The amount of a ledger cell as a float rounded to cents."""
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
                "amount": row_amount(r.get("amount", "")),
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


def provisional_rows(filed, accounts=None):
    """The inbox rows not yet filed, sorted by date and key: rows whose key is not in the ledger and that do not
    repeat a filed row (DuplicateFinder). `filed`: the filed rows as columns (tavlib.filed_columns)."""
    if accounts is None:
        accounts = load_accounts()
    inbox = read_inbox_transactions(accounts)
    if not inbox:
        return []   # no feed rows: spare indexing a large ledger for nothing
    keys = set(filed.key)
    # Only a filed row with an inbox row's key, or of its account, date and amount, can be one it repeats: those
    # rows, in the ledger's own order, are all the finder needs.
    near = {(r["account"], r["date"], cents(r["amount"])) for r in inbox}
    near_keys = {r["key"] for r in inbox}
    days = {d for _a, d, _c in near}
    rows = filed.rows(cat=False)
    picked = [r for r in rows if r["key"] in near_keys or
              (r["date"] in days and (r["account"], r["date"], cents(r["amount"])) in near)]
    if filed.filed_at is not None:
        at = dict(zip(map(id, rows), filed.filed_at))
        picked.sort(key=lambda r: at[id(r)])
    finder = DuplicateFinder(picked)
    out = []
    for r in sorted(inbox, key=lambda r: (r["date"], r["key"])):
        if r["key"] in keys:
            continue
        if finder.take(r) is not None:
            continue
        out.append(r)
    return out


class RowKinds:
    """The kind of account a ledger row belongs to: "card" or "bank". A
    statement's row takes the kind recorded with its statement; a row of the
    bank feed (or of a statement no longer listed) the kind of its account.
    The built-in Refund category needs it: money in on a card is a refund."""

    def __init__(self):
        self.by_statement = {}
        for r in read_csv(statements_path()):
            kind = (r.get("kind") or "").strip().lower()
            if r.get("id") and kind in ("card", "bank"):
                self.by_statement[r["id"]] = kind
        self.by_account = {}   # the kinds asked of tav.json, by account
        self._tav = None

    def __call__(self, statement, account):
        kind = self.by_statement.get(statement) if statement else None
        if kind:
            return kind
        kind = self.by_account.get(account)
        if kind is None:
            kind = self.by_account[account] = self.of_account(account)
        return kind

    def of_account(self, account):
        """The kind tav.json and the name give the account."""
        if self._tav is None:
            try:
                self._tav = load_tav()
            except TavError:
                self._tav = {}
        return "card" if account_kind(account, "", self._tav) == "credit" else "bank"
