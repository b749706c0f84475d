"""The newest known balance of every account."""

from .amounts import parse_amount
from .core import BALANCES_SUFFIX, TavError, balances_path
from .dates import parse_date
from .files import read_csv
from .ledger import feed_account_name, inbox_files
from .plan import account_kind, load_accounts, load_tav


def latest_balances():
    """The newest known balance of every account:
    {account: {"balance": float, "date": "yyyy-MM-dd", "kind": "checking" |
    "savings" | "credit" | ..., "source": text}}. Read from ledger/balances.csv
    and the newest inbox *-simplefin-balances.csv (named through
    accounts.json); for one account the later date wins, and on the same date
    the feed wins."""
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
    return out
