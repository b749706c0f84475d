"""The balance of every account: its newest stated balance and the rows filed after it."""

from .amounts import cents, money, parse_amount
from .columns import ledger_columns
from .core import BALANCES_SUFFIX, TavError, balances_path
from .coverage import plausible_day
from .dates import parse_date, today_iso
from .files import read_csv
from .ledger import feed_account_name, inbox_files
from .plan import account_kind, load_accounts, load_tav


def latest_balances(columns=None, today=None):
    """The balance of every account:
    {account: {"balance": float, "date": "yyyy-MM-dd", "kind": "checking" |
    "savings" | "credit" | ..., "source": text}}. The newest stated balance,
    read from ledger/balances.csv and the newest inbox
    *-simplefin-balances.csv (named through accounts.json); for one account
    the later date wins, and on the same date the feed wins. Then the rows of
    the account dated after it, up to `today`, are added and the date moves
    to the latest of them (rows_after). `columns`: the ledger's columns
    (tavlib.ledger_columns), read here when not given."""
    try:
        tav = load_tav()
    except TavError:
        tav = {}
    out = {}
    for r in read_csv(balances_path()):
        name = r.get("account", "")
        d = parse_date(r.get("date", ""), default=None)
        bal = parse_amount(r.get("balance", ""), default=None)
        if not name or d is None or bal is None:
            continue
        prev = out.get(name)
        if prev is None or d >= prev["date"]:
            out[name] = {"balance": bal, "date": d,
                         "kind": account_kind(name, r.get("kind", ""), tav),
                         "source": r.get("source", "") or "typed"}
    files = inbox_files(BALANCES_SUFFIX)
    if files:
        accounts = load_accounts()
        for r in read_csv(files[-1]):
            fid = r.get("id", "")
            if not fid or fid.startswith("#"):
                continue
            name = feed_account_name(fid, r.get("name", "") or r.get("account", ""), accounts)
            d = parse_date(r.get("date", ""), default=None) or ""
            bal = parse_amount(r.get("balance", ""), default=None)
            if bal is None:
                continue
            prev = out.get(name)
            if prev is None or d >= prev["date"]:
                out[name] = {"balance": bal, "date": d,
                             "kind": account_kind(name, "", tav), "source": "feed"}
    if out:
        rows_after(out, columns, today)
    return out


def rows_after(balances, columns=None, today=None):
    """Add to each of `balances` (as latest_balances gives them) the rows of its account dated after its date and
    not after `today`, and move its date to the latest of them. A stated balance holds every row of its account up
    to its own date (a statement's closing balance is dated the end of the period it covers), so only the rows
    after it are added: a statement without a balance, or the bank feed's rows, filed after the last one.
    `columns`: the ledger's columns in date order (tavlib.ledger_columns)."""
    dated = [b["date"] for b in balances.values() if b.get("date")]
    if not dated:
        return
    if columns is None:
        columns = ledger_columns(True)
    if today is None:
        today = today_iso()
    earliest = min(dated)
    days, day_at = columns.texts["date"]
    names, name_at = columns.texts["account"]
    amounts = columns.amount
    added = {}
    # the rows come in date order: only those at the end, after the oldest balance, can be later than one
    i = columns.n - 1
    while i >= 0:
        day = days[day_at[i]]
        if day <= earliest:
            break
        name = names[name_at[i]]
        b = balances.get(name)
        if b is not None and b.get("date") and b["date"] < day <= today and plausible_day(day, today):
            total, last = added.get(name, (0, day))
            added[name] = (total + cents(amounts[i]), max(last, day))
        i -= 1
    for name, (total, last) in added.items():
        b = balances[name]
        b["balance"] = money((cents(b["balance"]) + total) / 100)
        b["date"] = last
