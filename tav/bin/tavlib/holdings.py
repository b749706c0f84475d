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


def read_holdings():
    """holdings.json read tolerantly (see holdings_snapshots); a missing or
    broken file gives {}."""
    try:
        return holdings_snapshots(read_json_document(os.path.join(data_root(), "holdings.json"), finite=False))
    except (OSError, TavError):
        return {}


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
    investment account, the total rounded to cents."""
    return {account: (money(sum(position_value(p) for p in snaps[-1]["positions"])),
                      snaps[-1]["date"], snaps[-1]["source"])
            for account, snaps in read_holdings().items()}
