"""Investment holdings: the snapshots of holdings.json and what each position is worth."""

import math
import os

from .amounts import money
from .core import TavError, data_root
from .dates import check_day
from .outside import read_json_document, short_text


def finite_number(v):
    """True for an int or a float (not a bool) that is finite as a double."""
    if not isinstance(v, (int, float)) or isinstance(v, bool):
        return False
    try:
        return math.isfinite(v)
    except OverflowError:   # an integer past a double
        return False


def position_value(p):
    """A held position's value: its "value", else shares times price, else 0.
    Numbers that are not finite count as nothing; holdings_problem refuses a
    file in which one does."""
    if finite_number(p.get("value")):
        return float(p["value"])
    product = _product(p.get("shares"), p.get("price"))
    return product if product is not None and math.isfinite(product) else 0.0


def _product(shares, price):
    """shares times price as a double, None when either is not a finite number. Taken in doubles: two whole
    numbers would multiply exactly, past what a double holds."""
    if not (finite_number(shares) and finite_number(price)):
        return None
    return float(shares) * float(price)


HOLDINGS = "holdings.json"
NUMBER_FIELDS = ("shares", "price", "value", "cost")
TEXT_FIELDS = ("symbol", "description")


def read_holdings_document():
    """holdings.json's content as the tools write it: {account: [snapshot, ...]}, each snapshot an object with a
    yyyy-MM-dd "date" and a list of "positions", each position an object whose numbers are finite numbers. No
    file is no holdings, {}. One that is there and is not that (not a regular file, a link that leads nowhere or
    round in a loop, unreadable, too large, not JSON, of another shape, a number written as text or past a
    double, a snapshot without a day) raises TavError naming it and what is wrong: its investments are not
    known, which is not the same as none. The one reader of every tool and page."""
    path = os.path.join(data_root(), HOLDINGS)
    try:
        data = read_json_document(path, finite=False, pairs=_Object.of)
    except FileNotFoundError:
        if os.path.islink(path):
            raise TavError("%s could not be read (it is a link to nothing)" % HOLDINGS)
        return {}
    except (OSError, TavError) as e:
        why = str(e) if isinstance(e, TavError) else (e.strerror or e.__class__.__name__)
        raise TavError(why if why.startswith(HOLDINGS + " ") else "%s could not be read (%s)" % (HOLDINGS, why))
    problem = holdings_problem(data)
    if problem:
        raise TavError("%s is not as the holdings tool writes it: %s" % (HOLDINGS, problem))
    return data


class _Object(dict):
    """A JSON object as read: the last value of each key, as json keeps it, and the keys written in it more than
    once, which the file then does not settle."""

    @classmethod
    def of(cls, pairs):
        obj = cls(pairs)
        seen, obj.twice = set(), []
        for key, _ in pairs:
            if key in seen and key not in obj.twice:
                obj.twice.append(key)
            seen.add(key)
        return obj


def _twice(obj):
    """The first key written twice in a JSON object as read_holdings_document reads it, or None."""
    twice = getattr(obj, "twice", None)
    return twice[0] if twice else None


def _kind(value):
    if value is None:
        return "null"
    if isinstance(value, bool):
        return "true or false"
    if isinstance(value, (int, float)):
        if finite_number(value):
            return "a number"
        return "NaN" if isinstance(value, float) and math.isnan(value) else "infinite or past a double"
    if isinstance(value, str):
        return '"%s"' % short_text(value)
    return "a list" if isinstance(value, list) else "an object"


def holdings_problem(data):
    """What makes holdings.json's content `data` other than what the tools write, in words; None when nothing.
    Read by read_holdings_document, a key written twice is a problem too: json would keep only its last value
    (an account's last list of snapshots, say), and nothing says which one the person meant. So is a value that
    is not a finite number: a position's shares times its price, or what positions add up to, past a double."""
    if not isinstance(data, dict):
        return "it holds %s, not an object of accounts" % _kind(data)
    if _twice(data) is not None:
        return "the account %s is written twice" % short_text(_twice(data))
    latest = 0.0
    for account, snaps in data.items():
        if not isinstance(snaps, list):
            return "the snapshots of %s are %s, not a list" % (short_text(account), _kind(snaps))
        for n, snap in enumerate(snaps, 1):
            where = "snapshot %d of %s" % (n, short_text(account))
            if not isinstance(snap, dict):
                return "%s is %s, not an object" % (where, _kind(snap))
            if _twice(snap) is not None:
                return '%s has "%s" twice' % (where, short_text(_twice(snap)))
            try:
                check_day(snap.get("date"), "the date of " + where)
            except ValueError as e:
                return str(e)
            where = "the snapshot of %s on %s" % (short_text(account), snap["date"])
            if "source" in snap and not isinstance(snap["source"], str):
                return "the source of %s is %s, not a text" % (where, _kind(snap["source"]))
            positions = snap.get("positions")
            if not isinstance(positions, list):
                return "the positions of %s are %s, not a list" % (where, _kind(positions))
            total = 0.0
            for i, p in enumerate(positions, 1):
                if not isinstance(p, dict):
                    return "position %d of %s is %s, not an object" % (i, where, _kind(p))
                name = p.get("symbol") if isinstance(p.get("symbol"), str) and p["symbol"].strip() else \
                    "position %d" % i
                if _twice(p) is not None:
                    return '%s in %s has "%s" twice' % (short_text(name), where, short_text(_twice(p)))
                for k in TEXT_FIELDS:
                    if p.get(k) is not None and not isinstance(p[k], str):
                        return "the %s of %s in %s is %s, not a text" % (k, short_text(name), where, _kind(p[k]))
                for k in NUMBER_FIELDS:
                    if p.get(k) is not None and not finite_number(p[k]):
                        return "the %s of %s in %s is %s, not a finite number" % (k, short_text(name), where,
                                                                                   _kind(p[k]))
                product = _product(p.get("shares"), p.get("price"))
                if not finite_number(p.get("value")) and product is not None and not math.isfinite(product):
                    return "the value of %s in %s, its shares times its price, is past a double" % (
                        short_text(name), where)
                total += position_value(p)
            if not math.isfinite(total):
                return "the positions of %s add up past a double" % where
        if snaps:   # the snapshot holdings_snapshots takes as the account's latest
            latest += sum(position_value(p) for p in sorted(snaps, key=lambda s: s["date"][:10])[-1]["positions"])
    if not math.isfinite(latest):
        return "the latest snapshots of the accounts add up past a double"
    return None


def read_holdings():
    """The snapshots of holdings.json (holdings_snapshots of read_holdings_document); TavError when it is there
    and cannot be read or is not as the tools write it."""
    return holdings_snapshots(read_holdings_document())


def net_worth_unknown(problem):
    """What the pages say in place of net worth when holdings.json cannot be read (`problem`, read_holdings'
    error): (what is wrong, what to do)."""
    return ("Not known: %s." % problem,
            "Fix or remove the file in the data folder (Actions → Open Data Folder).")


def holdings_snapshots(data):
    """The snapshots of holdings.json's content as read_holdings_document reads it: {account: [snapshot, ...]}
    oldest first, each snapshot {"date": "yyyy-MM-dd", "source": text, "positions": [dict]}."""
    out = {}
    if not isinstance(data, dict):
        return out
    for account, snaps in data.items():
        if not isinstance(snaps, list):
            continue
        good = [{"date": s["date"][:10],
                 "source": s.get("source") if isinstance(s.get("source"), str) else "",
                 "positions": [p for p in s["positions"] if isinstance(p, dict)]}
                for s in snaps
                if isinstance(s, dict) and isinstance(s.get("date"), str) and isinstance(s.get("positions"), list)]
        if good:
            out[account] = sorted(good, key=lambda s: s["date"])
    return out


def holdings_totals():
    """{account: (total, date, source)} from the latest snapshot of each
    investment account, the total rounded to cents. TavError when
    holdings.json is there but cannot be read (read_holdings)."""
    return {account: (money(sum(position_value(p) for p in snaps[-1]["positions"])),
                      snaps[-1]["date"], snaps[-1]["source"])
            for account, snaps in read_holdings().items()}
