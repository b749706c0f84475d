"""Payees compared and turned into rule words, and the keys of ledger rows."""

import re
import unicodedata

from .categories import _MERCHANT_PATTERNS, _match_text
from .core import MAX_KEY_LEN


_NOISE_PREFIXES = re.compile(
    r"^(?:(?:pos|debit card|debit|check card|checkcard|visa|purchase|card purchase|recurring|"
    r"ach|ach debit|ach credit|pos purchase|pos debit|point of sale|dbt|pmt|web|online|"
    r"preauthorized|pre-auth|authorized|withdrawal|deposit|sq|tst|sp|pp|paypal|py|in|bt|dd|"
    r"purchase authorized on \d\d/\d\d)\s*[*#:]?\s+)+", re.IGNORECASE)


def normalize_payee(payee):
    """A payee text folded for comparing: lower case, accents kept, runs of
    blanks and punctuation made one blank."""
    s = unicodedata.normalize("NFKC", str(payee or "")).casefold()
    s = re.sub(r"[^\w&'@.+-]+", " ", s)
    return " ".join(s.split())


def payee_words(payee):
    """The meaningful words of a payee: noise prefixes ("SQ *", "POS", ...) and
    words holding digits, '#' or '*' left out."""
    s = unicodedata.normalize("NFKC", str(payee or "")).strip()
    s = re.sub(r"^(?:sq|tst|sp|pp|py|bt|dd)\s*\*\s*", "", s, flags=re.IGNORECASE)
    s = _NOISE_PREFIXES.sub("", s)
    words = []
    for w in re.split(r"[\s,;/|*]+", s):
        w = w.strip(".-_:*'\"()[]")
        if not w or re.search(r"[\d#*@]", w) or "." in w.strip("."):
            if w and re.fullmatch(r"[A-Za-z]+\.(?:com|net|org|co|io)(?:\.\w+)?", w, re.IGNORECASE):
                words.append(w.casefold())
            continue
        words.append(w.casefold())
    return words


def payee_key(payee):
    """The words a new rule for `payee` should match: a known merchant's
    pattern when the payee starts with it ("SAFEWAY #1234 OAKLAND" ->
    "safeway"), else its first one or two meaningful words, else the payee
    lower-cased."""
    words = payee_words(payee)
    lead = _match_text(" ".join(words))
    for pattern, _cat in _MERCHANT_PATTERNS:
        if lead.startswith(pattern):
            return pattern.strip()
    if not words:
        return str(payee or "").strip().casefold()
    if len(words) == 1 or len(words[0]) >= 8:
        return words[0]
    return " ".join(words[:2])


def payees_match(a, b):
    """True when two payee texts may name the same charge: either is empty,
    they are equal once folded, or, unless they carry different reference
    numbers (check numbers and the like), one contains the other or they
    share a word of three letters or more."""
    na, nb = normalize_payee(a), normalize_payee(b)
    if not na or not nb or na == nb:
        return True
    nums_a, nums_b = set(re.findall(r"\d{3,}", na)), set(re.findall(r"\d{3,}", nb))
    if nums_a and nums_b and not (nums_a & nums_b):
        return False
    if na in nb or nb in na:
        return True
    wa = {w for w in payee_words(a) if len(w) >= 3}
    wb = {w for w in payee_words(b) if len(w) >= 3}
    return bool(wa & wb)


def make_key(prefix, *parts):
    """A stable row key: `prefix` ":" and a short hash of the parts."""
    import hashlib  # loads OpenSSL: only the tools that make keys pay for it, not every start of a tool
    h = hashlib.sha256("\x1f".join(str(p) for p in parts).encode("utf-8")).hexdigest()[:20]
    return ("%s:%s" % (prefix, h))[:MAX_KEY_LEN]


def feed_key(account_id, txn_id):
    """The row key of a bank-feed transaction (kept when it is filed)."""
    key = "sf:%s:%s" % (account_id, txn_id)
    if len(key) > MAX_KEY_LEN or any(c in key for c in "\r\n,\""):
        return make_key("sf", account_id, txn_id)
    return key
