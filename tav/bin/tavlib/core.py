"""What every tool needs: the error a person reads and its code, the data folder and the names of its ledger files,
UTF-8 output and compact JSON replies."""

import json
import os


class TavError(Exception):
    """A failure a person can read, and its code; tools print both with print_error, str(error) as the last line."""

    def __init__(self, message="", code="failed"):
        super().__init__(message)
        self.code = code


def code_line(code):
    """The line "code: <code>" by which the application tells a reply apart: a code stays the same whatever the
    sentence beside it says. It holds no bracket, so a failing reply still holds no JSON."""
    return "code: " + code


def print_error(sentence, code):
    """A failure as every tool replies it: its code line, then the sentence a person reads, as the last line. A
    JSON reply carries the same code beside its "error" as "code"."""
    print(code_line(code), flush=True)
    print(sentence, flush=True)


TRANSACTION_FIELDS = ["key", "date", "account", "amount", "payee", "memo",
                      "category", "source", "statement", "feed_id"]
STATEMENT_FIELDS = ["id", "file", "account", "kind", "start", "end", "rows",
                    "added", "check", "format", "opening", "closing", "sha256",
                    "imported"]
BALANCE_FIELDS = ["account", "date", "balance", "kind", "source"]
INBOX_BALANCE_FIELDS = ["id", "account", "name", "org", "balance", "available", "date"]
INBOX_TRANSACTION_FIELDS = ["key", "date", "account_id", "account", "amount",
                            "payee", "memo", "pending", "feed_txn"]
BALANCES_SUFFIX = "-simplefin-balances.csv"
TRANSACTIONS_SUFFIX = "-simplefin-transactions.csv"

# Row keys are opaque to the application but must stay within this length.
MAX_KEY_LEN = 499


def data_root():
    """The data folder: $PURSLET_ROOT when set and not empty, else the working directory."""
    root = os.environ.get("PURSLET_ROOT", "")
    return os.path.abspath(root) if root else os.getcwd()


def ledger_dir():
    """<data>/ledger (not created here)."""
    return os.path.join(data_root(), "ledger")


def inbox_dir():
    """<data>/ledger/inbox, where the bank feed's pulls land."""
    return os.path.join(ledger_dir(), "inbox")


def transactions_path():
    """<data>/ledger/transactions.csv"""
    return os.path.join(ledger_dir(), "transactions.csv")


def statements_path():
    """<data>/ledger/statements.csv"""
    return os.path.join(ledger_dir(), "statements.csv")


def balances_path():
    """<data>/ledger/balances.csv"""
    return os.path.join(ledger_dir(), "balances.csv")


def rules_path():
    """<data>/rules.json, the person's categorization rules."""
    return os.path.join(data_root(), "rules.json")


def config_dir():
    """$HOME/.config/purslet, the bank-feed tool's private folder (not created here)."""
    home = os.environ.get("HOME") or os.path.expanduser("~")
    return os.path.join(home, ".config", "purslet")


def setup_stdout():
    """Make standard output and error UTF-8 whatever the locale says."""
    import sys
    for stream in (sys.stdout, sys.stderr):
        try:
            stream.reconfigure(encoding="utf-8", errors="replace")
        except (AttributeError, ValueError):
            pass


def json_dumps(value):
    """Compact JSON for tool replies: UTF-8 text, no NaN or Infinity."""
    return json.dumps(value, ensure_ascii=False, allow_nan=False)
