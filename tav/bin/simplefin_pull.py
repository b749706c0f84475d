#!/usr/bin/env python3
"""The bank feed: a SimpleFIN Bridge link.

  simplefin_pull.py status                  "access URL: configured" or "no access URL configured"
  simplefin_pull.py claim --token-stdin     claim a setup token read from standard input
  simplefin_pull.py pull [--fresh]          pull balances and transactions into ledger/inbox/

The setup token is the base64 text of a claim address. Claiming POSTs to it
and the service answers with the access address, which carries its own
credentials. That address is kept in $HOME/.config/purslet/simplefin_access_url
(0600, folder 0700) and is never printed; neither is the token. Only https is
spoken, except to the loopback address.

A pull writes ledger/inbox/<stamp>-simplefin-balances.csv and
<stamp>-simplefin-transactions.csv, and $HOME/.config/purslet/simplefin_state.json
with "last_pull_end". Accounts that accounts.json does not name yet are
reported last: "NEW ACCOUNTS FOUND" and one JSON object {feed id: bank's name}.
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import tavlib  # noqa: E402

# The start-up status check answers before the first window, so it loads only what it reads with (cmd_status);
# claim and pull load the network modules and the rest here.
_NETWORK = __name__ != "__main__" or sys.argv[1:2] != ["status"]
if _NETWORK:
    import base64  # noqa: E402
    import binascii  # noqa: E402
    import ipaddress  # noqa: E402
    import json  # noqa: E402
    import re  # noqa: E402
    import signal  # noqa: E402
    import socket  # noqa: E402
    import threading  # noqa: E402
    import time  # noqa: E402
    import urllib.error  # noqa: E402
    import urllib.parse  # noqa: E402
    import urllib.request  # noqa: E402
    from datetime import datetime, timezone  # noqa: E402

ACCESS_FILE = "simplefin_access_url"
STATE_FILE = "simplefin_state.json"
SERVICE = "SimpleFIN Bridge"
NETWORK_TIMEOUT = 60.0
MAX_REPLY = 64 * 1024 * 1024
HISTORY_DAYS = 90          # a fresh pull, or the first one
OVERLAP_DAYS = 7           # later pulls look this far behind the last one
KEEP_BALANCE_FILES = 10


class FeedError(Exception):
    """A failure to report; its text is the tool's last line, after its code (tavlib.print_error)."""

    def __init__(self, message, code="feed-failed"):
        super().__init__(message)
        self.code = code


def access_path():
    return os.path.join(tavlib.config_dir(), ACCESS_FILE)


def state_path():
    return os.path.join(tavlib.config_dir(), STATE_FILE)


def safe_text(text):
    """A text from the bank or the network, made safe to print: one line, and
    no braces (the new-accounts report is found by its braces)."""
    s = " ".join(str(text).split())
    return s.replace("{", "(").replace("}", ")")


# ---------------------------------------------------------------------------
# Addresses


def _is_loopback(host):
    if not host:
        return False
    if host.lower() == "localhost":
        return True
    try:
        return ipaddress.ip_address(host.strip("[]")).is_loopback
    except ValueError:
        return False


def check_address(url, what):
    """Parse an address and refuse anything but https (plain http only to the
    loopback address). Returns the parsed address. Messages never quote the
    address: its path or user part is a secret."""
    if not isinstance(url, str) or re.search(r"[\x00-\x20\x7f-\x9f]", url):
        raise FeedError("error: the %s is not a valid address" % what)
    try:
        p = urllib.parse.urlsplit(url)
        host = p.hostname
        p.port  # noqa: B018 - raises on a bad port
    except ValueError:
        raise FeedError("error: the %s is not a valid address" % what)
    if not host:
        raise FeedError("error: the %s is not a valid address" % what)
    if p.scheme == "https":
        return p
    if p.scheme == "http" and _is_loopback(host):
        return p
    raise FeedError("error: the %s does not use https; refusing to send anything over it" % what)


def shown_host(parts):
    """The host of an address, without credentials, for messages."""
    host = parts.hostname or "?"
    return host if parts.port is None else "%s:%d" % (host, parts.port)


if _NETWORK:
    class _NoRedirect(urllib.request.HTTPRedirectHandler):
        """Redirects are refused: credentials must never follow one elsewhere."""

        def redirect_request(self, req, fp, code, msg, headers, newurl):
            raise urllib.error.HTTPError(req.full_url, code, "redirect refused", headers, fp)

    _OPENER = urllib.request.build_opener(_NoRedirect())


def http(method, parts, timeout, auth=None, query=None):
    """One request; returns (status, body bytes). Network failures raise
    FeedError with the markers "timed out" or "fetch failed"."""
    netloc = parts.hostname if ":" not in (parts.hostname or "") else "[%s]" % parts.hostname
    if parts.port is not None:
        netloc += ":%d" % parts.port
    path = parts.path or "/"
    url = urllib.parse.urlunsplit((parts.scheme, netloc, path, query or parts.query, ""))
    headers = {"User-Agent": "purslet-feed/1", "Accept": "application/json, text/plain"}
    if auth:
        headers["Authorization"] = "Basic " + base64.b64encode(auth.encode("utf-8")).decode("ascii")
    data = b"" if method == "POST" else None
    host = shown_host(parts)
    try:
        req = urllib.request.Request(url, data=data, headers=headers, method=method)
    except ValueError:
        raise FeedError("fetch failed: the address for %s is not valid" % host, code="feed-unreachable")
    deadline = time.monotonic() + timeout
    try:
        with _overall_deadline(timeout):
            with _OPENER.open(req, timeout=timeout) as resp:
                return resp.status, _read_body(resp, deadline, host, timeout)
    except urllib.error.HTTPError as e:
        try:
            body = e.read(MAX_REPLY)
        except Exception:
            body = b""
        return e.code, body
    except (socket.timeout, TimeoutError, _Deadline):
        raise FeedError("timed out: %s did not answer within %d seconds" % (host, timeout), code="feed-timeout")
    except urllib.error.URLError as e:
        if isinstance(e.reason, (socket.timeout, TimeoutError)):
            raise FeedError("timed out: %s did not answer within %d seconds" % (host, timeout), code="feed-timeout")
        raise FeedError("fetch failed: could not reach %s (%s)" % (host, safe_text(getattr(e.reason, "strerror", None) or e.reason)),
                        code="feed-unreachable")
    except (OSError, ValueError) as e:
        raise FeedError("fetch failed: could not reach %s (%s)" % (host, safe_text(e.__class__.__name__)),
                        code="feed-unreachable")


class _Deadline(Exception):
    pass


class _overall_deadline:
    """The socket time-out bounds each read only; a server sending one byte
    now and then would keep a request going for ever. On the main thread an
    interval timer ends the whole request at its deadline (headers included);
    elsewhere the body reader checks the clock between reads."""

    def __init__(self, seconds):
        self.seconds = seconds
        self.armed = False

    def __enter__(self):
        if threading.current_thread() is threading.main_thread() and hasattr(signal, "setitimer"):
            def expire(_signum, _frame):
                raise _Deadline()
            self.old = signal.signal(signal.SIGALRM, expire)
            signal.setitimer(signal.ITIMER_REAL, max(self.seconds, 0.01))
            self.armed = True
        return self

    def __exit__(self, *exc):
        if self.armed:
            signal.setitimer(signal.ITIMER_REAL, 0)
            signal.signal(signal.SIGALRM, self.old)
        return False


def _read_body(resp, deadline, host, timeout):
    chunks, total = [], 0
    while total <= MAX_REPLY:
        if time.monotonic() > deadline:
            raise FeedError("timed out: %s did not answer within %d seconds" % (host, timeout), code="feed-timeout")
        chunk = resp.read1(65536) if hasattr(resp, "read1") else resp.read(65536)
        if not chunk:
            break
        chunks.append(chunk)
        total += len(chunk)
    return b"".join(chunks)[:MAX_REPLY]


# ---------------------------------------------------------------------------
# status


def cmd_status():
    if not os.path.exists(access_path()):
        print("no access URL configured")
        return 1
    from datetime import datetime, timezone
    print("access URL: configured")
    state = read_state()
    end = state.get("last_pull_end")
    if isinstance(end, (int, float)) and not isinstance(end, bool):
        print("last pull: %s" % datetime.fromtimestamp(end, timezone.utc).strftime("%Y-%m-%d %H:%M UTC"))
    files = tavlib.inbox_files(tavlib.BALANCES_SUFFIX)
    if files:
        n = sum(1 for r in tavlib.read_csv(files[-1]) if r.get("id") and not r["id"].startswith("#"))
        print("accounts: %d" % n)
    return 0


# The feed's own small files: a state of a few numbers, an access address.
MAX_STATE_BYTES = 1 << 20
MAX_ACCESS_BYTES = 64 * 1024


def read_state():
    import json
    try:
        data = json.loads(tavlib.read_regular_file(state_path(), MAX_STATE_BYTES).decode("utf-8"))
        return data if isinstance(data, dict) else {}
    except (OSError, ValueError, tavlib.TavError):
        return {}


# ---------------------------------------------------------------------------
# claim


def decode_token(raw):
    token = "".join(raw.split())
    if not token:
        raise FeedError("error: no setup token was given")
    try:
        padded = token + "=" * (-len(token) % 4)
        text = base64.b64decode(padded.replace("-", "+").replace("_", "/"), validate=True).decode("utf-8")
    except (binascii.Error, ValueError, UnicodeDecodeError):
        raise FeedError("error: that is not a SimpleFIN setup token (copy the whole token from SimpleFIN Bridge)")
    if not text.startswith(("https://", "http://")):
        raise FeedError("error: that is not a SimpleFIN setup token (copy the whole token from SimpleFIN Bridge)")
    return text


def cmd_claim(argv, timeout=NETWORK_TIMEOUT):
    if argv != ["--token-stdin"]:
        tavlib.print_error("usage: simplefin_pull.py claim --token-stdin", "usage")
        return 2
    raw = sys.stdin.read(16384)
    claim_url = decode_token(raw)
    parts = check_address(claim_url, "setup token's claim address")
    status, body = http("POST", parts, timeout)
    if status == 403:
        raise FeedError("HTTP 403: SimpleFIN refused the setup token (it may have been used already); "
                        "make a new one and try again", code="feed-refused")
    if status != 200:
        raise FeedError("error: claiming the setup token failed (HTTP %d)" % status)
    access = body.decode("utf-8", errors="replace").strip()
    ap = check_address(access, "access address SimpleFIN sent")
    if not ap.username or ap.password is None:
        raise FeedError("error: SimpleFIN's answer holds no access credentials")
    folder = tavlib.make_private_dir(tavlib.config_dir())
    os.chmod(folder, 0o700)
    tavlib.write_atomic(access_path(), access + "\n")
    print("linked: the SimpleFIN access is saved in ~/.config/purslet (only this account can read it)")
    return 0


# ---------------------------------------------------------------------------
# pull


def read_access():
    try:
        url = tavlib.read_regular_file(access_path(), MAX_ACCESS_BYTES).decode("utf-8").strip()
    except FileNotFoundError:
        raise FeedError("no access URL configured", code="not-linked")
    except (OSError, ValueError, tavlib.TavError):
        raise FeedError("error: the access link file cannot be read")
    parts = check_address(url, "saved access address")
    if not parts.username or parts.password is None:
        raise FeedError("error: the saved access address holds no credentials; link again under Setup")
    auth = "%s:%s" % (urllib.parse.unquote(parts.username), urllib.parse.unquote(parts.password))
    host = parts.hostname if ":" not in parts.hostname else "[%s]" % parts.hostname
    base = parts._replace(netloc=host + ("" if parts.port is None else ":%d" % parts.port))
    return base, auth


def fetch_accounts(base, auth, start, timeout):
    path = base.path.rstrip("/") + "/accounts"
    query = urllib.parse.urlencode({"start-date": str(int(start)), "pending": "1"})
    status, body = http("GET", base._replace(path=path, query=""), timeout, auth=auth, query=query)
    if status == 403:
        raise FeedError("HTTP 403: SimpleFIN refused the access link; make a new setup token and link again",
                        code="feed-refused")
    if status == 402:
        raise FeedError("error: SimpleFIN Bridge asks for payment (HTTP 402)")
    if status != 200:
        raise FeedError("error: SimpleFIN answered HTTP %d" % status)
    try:
        data = tavlib.loads_json(body.decode("utf-8"))
    except (UnicodeDecodeError, ValueError):
        raise FeedError("error: SimpleFIN's reply is not valid JSON")
    if not isinstance(data, dict) or not isinstance(data.get("accounts", []), list):
        raise FeedError("error: SimpleFIN's reply has no account list")
    check_reply(data)
    return data


_TEXT = (str, type(None))
_NUMBER_OR_TEXT = (str, int, float, type(None))


def check_reply(data):
    """Refuse a reply whose fields are not of the types the protocol gives
    them; nothing of a malformed reply is filed."""
    def bad(where):
        raise FeedError("error: SimpleFIN's reply is malformed (%s)" % where)
    if not isinstance(data.get("errors") or [], list):
        bad("errors is not a list")
    for a in data.get("accounts") or []:
        if not isinstance(a, dict):
            bad("an account is not an object")
        for f in ("id", "name", "currency"):
            if not isinstance(a.get(f), _TEXT):
                bad("an account's %s is not text" % f)
        for f in ("balance", "available-balance", "balance-date"):
            if isinstance(a.get(f), bool) or not isinstance(a.get(f), _NUMBER_OR_TEXT):
                bad("an account's %s is not a number" % f)
        if not isinstance(a.get("org"), (dict, type(None))):
            bad("an account's org is not an object")
        if not isinstance(a.get("transactions") or [], list):
            bad("an account's transactions is not a list")
        for t in a.get("transactions") or []:
            if not isinstance(t, dict):
                bad("a transaction is not an object")
            for f in ("description", "payee", "memo"):
                if not isinstance(t.get(f), _TEXT):
                    bad("a transaction's %s is not text" % f)
            for f in ("id", "amount", "posted", "transacted_at"):
                if isinstance(t.get(f), bool) or not isinstance(t.get(f), _NUMBER_OR_TEXT):
                    bad("a transaction's %s is not a number or text" % f)


def _epoch_date(value):
    try:
        v = float(value)
    except (TypeError, ValueError):
        return ""
    if v <= 0:
        return ""
    try:
        return datetime.fromtimestamp(v).date().isoformat()
    except (OverflowError, OSError, ValueError):
        return ""


def _amount(value):
    try:
        v = float(str(value).strip())
    except (TypeError, ValueError):
        return None
    if not tavlib.plausible_amount(v):
        return None
    return tavlib.money(v)


def cmd_pull(argv, timeout=NETWORK_TIMEOUT, now=None):
    fresh = False
    for a in argv:
        if a == "--fresh":
            fresh = True
        else:
            tavlib.print_error("usage: simplefin_pull.py pull [--fresh]", "usage")
            return 2
    base, auth = read_access()
    now = time.time() if now is None else now
    state = read_state()
    last = state.get("last_pull_end")
    if fresh or not isinstance(last, (int, float)) or isinstance(last, bool) or last <= 0:
        start = now - HISTORY_DAYS * 86400
    else:
        start = max(now - HISTORY_DAYS * 86400, min(last, now) - OVERLAP_DAYS * 86400)
    data = fetch_accounts(base, auth, start, timeout)
    for msg in data.get("errors") or []:
        if isinstance(msg, str) and msg.strip():
            print("SimpleFIN says: %s" % safe_text(msg))
    accounts_in = [a for a in data.get("accounts") or [] if isinstance(a, dict) and isinstance(a.get("id"), str)
                   and a["id"].strip()]
    if not accounts_in:
        raise FeedError("NO banks are connected at %s yet: add one on the SimpleFIN Bridge website" % SERVICE,
                        code="no-banks")

    names = tavlib.load_accounts()
    balances, txns = [], []
    new_accounts = {}
    pending_count = 0
    for a in accounts_in:
        fid = a["id"].strip()
        bank_name = safe_text(a.get("name") or "") or fid
        org = a.get("org") if isinstance(a.get("org"), dict) else {}
        org_name = org.get("name") or org.get("domain") or ""
        org_name = safe_text(org_name if isinstance(org_name, str) else "")
        short = (names.get(fid) or "").strip()
        if not short:
            new_accounts[fid] = bank_name
        balances.append({"id": fid, "account": short or bank_name, "name": bank_name, "org": org_name,
                         "balance": _fmt(_amount(a.get("balance"))),
                         "available": _fmt(_amount(a.get("available-balance"))),
                         "date": _epoch_date(a.get("balance-date")) or datetime.fromtimestamp(now).date().isoformat()})
        for t in a.get("transactions") or []:
            if not isinstance(t, dict) or t.get("id") in (None, ""):
                continue
            amt = _amount(t.get("amount"))
            pending = bool(t.get("pending"))
            d = _epoch_date(t.get("posted")) or _epoch_date(t.get("transacted_at"))
            if not d and pending:
                # Not posted yet and no date of its own: it is pending as of this pull.
                d = datetime.fromtimestamp(now).date().isoformat()
            if amt is None or not d or not tavlib.plausible_date(d):
                print("left out a transaction of %s without a readable date or amount" % bank_name)
                continue
            if pending:
                pending_count += 1
            payee = tavlib.clean_text(t.get("description") or t.get("payee") or "")
            memo = tavlib.clean_text(t.get("memo") or "")
            txns.append({"key": tavlib.feed_key(fid, str(t["id"])), "date": d, "account_id": fid,
                         "account": short or bank_name, "amount": tavlib.fmt_amount(amt), "payee": payee,
                         "memo": memo, "pending": "true" if pending else "", "feed_txn": str(t["id"])})

    stamp = datetime.fromtimestamp(now, timezone.utc).strftime("%Y%m%dT%H%M%S") + "%06dZ" % int((now % 1) * 1e6)
    with tavlib.ledger_lock():
        inbox = tavlib.make_private_dir(tavlib.inbox_dir())
        txns = merge_inbox(txns, {a["id"].strip() for a in accounts_in}, datetime.fromtimestamp(start).date().isoformat())
        tavlib.write_csv(os.path.join(inbox, stamp + tavlib.TRANSACTIONS_SUFFIX), tavlib.INBOX_TRANSACTION_FIELDS, txns)
        tavlib.write_csv(os.path.join(inbox, stamp + tavlib.BALANCES_SUFFIX), tavlib.INBOX_BALANCE_FIELDS, balances)
        prune_inbox(stamp)
    tavlib.make_private_dir(tavlib.config_dir())
    tavlib.write_atomic(state_path(), json.dumps({"last_pull_end": now, "accounts": len(accounts_in)}) + "\n")

    print("pulled %d account%s, %d transaction%s (%d pending)" % (
        len(accounts_in), "" if len(accounts_in) == 1 else "s", len(txns), "" if len(txns) == 1 else "s",
        pending_count))
    status = 0
    dup = tavlib.duplicate_account_names(names)
    if dup:
        tavlib.print_error("two feed accounts share the same name: %s" % ", ".join(safe_text(d) for d in dup),
                           "duplicate-account-names")
        status = 1
    if new_accounts:
        print(tavlib.code_line("new-accounts"))
        print("NEW ACCOUNTS FOUND")
        print(json.dumps(new_accounts, ensure_ascii=False))
    return status


def _fmt(v):
    return "" if v is None else tavlib.fmt_amount(v)


def merge_inbox(new_rows, pulled_ids, window_start):
    """The new transactions file: this pull's rows, plus the older inbox rows
    not filed yet that this pull cannot have replaced (outside its window or
    of an account it did not return). Pending rows this pull no longer
    reports are dropped."""
    filed = {r.get("key") for r in tavlib.read_csv(tavlib.transactions_path())}
    have = {r["key"] for r in new_rows}
    kept = []
    for path in reversed(tavlib.inbox_files(tavlib.TRANSACTIONS_SUFFIX)):
        for r in tavlib.read_csv(path):
            key = r.get("key", "")
            if not key or key in have or key in filed:
                continue
            covered = r.get("account_id") in pulled_ids and r.get("date", "") >= window_start
            if covered:
                if str(r.get("pending", "")).lower() in ("1", "true", "yes"):
                    continue
            have.add(key)
            kept.append({f: r.get(f, "") for f in tavlib.INBOX_TRANSACTION_FIELDS})
    return sorted(new_rows + kept, key=lambda r: (r["date"], r["key"]))


def prune_inbox(stamp):
    """Older transaction files are merged into the newest; keep a few balance files."""
    for path in tavlib.inbox_files(tavlib.TRANSACTIONS_SUFFIX):
        if not os.path.basename(path).startswith(stamp):
            os.unlink(path)
    for path in tavlib.inbox_files(tavlib.BALANCES_SUFFIX)[:-KEEP_BALANCE_FILES]:
        os.unlink(path)


# ---------------------------------------------------------------------------


USAGE = "usage: simplefin_pull.py status | claim --token-stdin | pull [--fresh]"


def main(argv):
    tavlib.setup_stdout()
    if not argv:
        tavlib.print_error(USAGE, "usage")
        return 2
    cmd, rest = argv[0], argv[1:]
    if cmd in ("--help", "-h", "help"):
        print(USAGE)
        return 0
    # What a killed run left in the feed's folder: the state's temporary file, or a copy of the access link (its
    # credentials) that never became the link file.
    tavlib.clear_temps(tavlib.config_dir())
    try:
        if cmd == "status" and not rest:
            return cmd_status()
        if cmd == "claim":
            return cmd_claim(rest)
        if cmd == "pull":
            return cmd_pull(rest)
    except FeedError as e:
        tavlib.print_error(str(e), e.code)
        return 1
    except tavlib.TavError as e:
        tavlib.print_error("error: %s" % e, e.code)
        return 1
    except OSError as e:
        tavlib.print_error("error: could not write the feed's files (%s)"
                           % safe_text(e.strerror or e.__class__.__name__), "write-failed")
        return 1
    except Exception as e:  # noqa: BLE001 - its text may quote the token's address: name the kind only
        tavlib.print_error("error: the bank feed failed (%s)" % e.__class__.__name__, "feed-failed")
        return 1
    tavlib.print_error(USAGE, "usage")
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
