"""Investment holdings: the snapshots of holdings.json and what each position is worth."""

import math
import os

from .amounts import money
from .core import TavError, data_root
from .outside import read_json_document


def _number(v):
    return isinstance(v, (int, float)) and not isinstance(v, bool) and math.isfinite(v)


def position_value(p):
    """A held position's value: its "value", else shares times price, else 0.
    Numbers that are not finite count as nothing."""
    if _number(p.get("value")):
        return float(p["value"])
    shares, price = p.get("shares"), p.get("price")
    if _number(shares) and _number(price) and math.isfinite(shares * price):
        return float(shares * price)
    return 0.0


HOLDINGS = "holdings.json"


def read_holdings():
    """holdings.json read tolerantly (see holdings_snapshots); no file is no
    holdings, {}. One that is there but cannot be read (not a regular file, a
    link that leads nowhere or round in a loop, unreadable, too large, not
    JSON) raises TavError naming it: its investments are not known, which is
    not the same as none."""
    path = os.path.join(data_root(), HOLDINGS)
    try:
        return holdings_snapshots(read_json_document(path, finite=False))
    except FileNotFoundError:
        if os.path.islink(path):
            raise TavError("%s could not be read (it is a link to nothing)" % HOLDINGS)
        return {}
    except (OSError, TavError) as e:
        why = str(e) if isinstance(e, TavError) else (e.strerror or e.__class__.__name__)
        raise TavError(why if why.startswith(HOLDINGS + " ") else "%s could not be read (%s)" % (HOLDINGS, why))


def net_worth_unknown(problem):
    """What the pages say in place of net worth when holdings.json cannot be read (`problem`, read_holdings'
    error): (what is wrong, what to do)."""
    return ("Not known: %s." % problem,
            "Fix or remove the file in the data folder (Actions → Open Data Folder).")


def holdings_snapshots(data):
    """The snapshots of holdings.json's content: {account: [snapshot, ...]}
    oldest first, each snapshot {"date": "yyyy-MM-dd", "source": text,
    "positions": [dict]}. Snapshots without a date or a positions list, and
    positions that are not objects, are left out."""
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
