"""The plan file tav.json, the bank feed's account names in accounts.json, and the kind of an account."""

import json
import os
import re

from .core import TavError, data_root
from .files import data_text

# The plan and the account names are typed or written by the application: far below this.
MAX_PLAN_BYTES = 64 * 1024 * 1024


def _json_error(name, e):
    return TavError("%s has a JSON error at line %d, column %d: %s" % (name, e.lineno, e.colno, e.msg),
                    code="plan-unreadable")


def load_tav():
    """The plan file tav.json as a dict. A missing file gives {}. Broken JSON,
    or a top level that is not an object, raises TavError with the text
    "tav.json has a JSON error" and the line and column."""
    path = os.path.join(data_root(), "tav.json")
    try:
        text = data_text(path, MAX_PLAN_BYTES)
    except FileNotFoundError:
        return {}
    except UnicodeDecodeError:
        raise TavError("tav.json has a JSON error at line 1, column 1: the file is not UTF-8 text",
                       code="plan-unreadable")
    try:
        data = json.loads(text)
    except json.JSONDecodeError as e:
        raise _json_error("tav.json", e)
    if not isinstance(data, dict):
        raise TavError("tav.json has a JSON error at line 1, column 1: the top level is not an object",
                       code="plan-unreadable")
    return data


def load_accounts():
    """accounts.json as {feed account id: short name}. The key "_comment" and
    values that are not text are skipped; a missing or broken file gives {}, one that is not a regular file raises
    TavError."""
    path = os.path.join(data_root(), "accounts.json")
    try:
        data = json.loads(data_text(path, MAX_PLAN_BYTES))
    except (FileNotFoundError, ValueError, RecursionError):
        return {}
    if not isinstance(data, dict):
        return {}
    return {k: v for k, v in data.items() if k != "_comment" and isinstance(v, str)}


def duplicate_account_names(accounts=None):
    """Short names that two or more feed accounts of accounts.json share (sorted)."""
    if accounts is None:
        accounts = load_accounts()
    seen, dup = set(), set()
    for name in accounts.values():
        n = name.strip()
        if not n:
            continue
        if n in seen:
            dup.add(n)
        seen.add(n)
    return sorted(dup)


def check_account_names(accounts=None):
    """Raise TavError("two feed accounts share the same name: ...") when two
    feed accounts carry one short name."""
    dup = duplicate_account_names(accounts)
    if dup:
        raise TavError("two feed accounts share the same name: %s — rename one under Setup → Name accounts"
                       % ", ".join(dup), code="duplicate-account-names")


def card_names(tav=None):
    """Names of the credit cards in tav.json (its "cards" list)."""
    if tav is None:
        try:
            tav = load_tav()
        except TavError:
            tav = {}
    names = set()
    for c in tav.get("cards") or []:
        if isinstance(c, dict) and isinstance(c.get("name"), str) and c["name"].strip():
            names.add(c["name"].strip())
    return names


def account_kind(name, hint="", tav=None):
    """Guess an account's kind: "credit", "savings" or "checking". `hint` may be
    "card"/"credit"/"bank"/"savings"/"checking"; tav.json's cards are credit."""
    h = (hint or "").strip().lower()
    if h in ("card", "credit"):
        return "credit"
    if h in ("savings", "checking", "investment", "loan"):
        return h
    if name in card_names(tav):
        return "credit"
    low = (name or "").lower()
    if re.search(r"visa|master ?card|amex|american express|discover|credit|card", low):
        return "credit"
    if "saving" in low:
        return "savings"
    return "checking"
