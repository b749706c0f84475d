"""The command line of import_statements.py, and the commands that list and remove imported statements and save a
balance typed by the person."""

import errno
import gc
import os

import tavlib

from .statement import READING_AT, STATEMENT_COLUMNS, UNKNOWN_HELD, mark_unknown_held


# A write that fails for want of room says so: the file was read, the ledger is as it was.
DISK_FULL = "the disk is full: the statement was read, but nothing could be filed; make room and import again"
_DISK_FULL = (errno.ENOSPC, errno.EDQUOT)


def list_statements():
    tavlib.settle_commit_if_needed()
    out = []
    for r in tavlib.read_csv(tavlib.statements_path()):
        # the keys a statement holds besides its own rows are the import's business alone
        out.append({k: str(v if v is not None else "") for k, v in r.items() if k and k != "held"})
    print(tavlib.json_dumps(out))
    return 0


def remove_statement(sid, dry_run=False):
    """Remove statement `sid`: its rows and the balance it gave leave the ledger, but for the rows another listed
    statement holds as well, which stay as that statement's. A dry run changes nothing and prints what the removal
    would do, as JSON: the statement's file and account, the rows that would leave and those that would stay, and
    whether its balance would leave."""
    sid = sid.strip()
    if dry_run:
        tavlib.settle_commit_if_needed()
        return _removal(sid, dry_run)
    with tavlib.ledger_lock():
        return _removal(sid, dry_run)


def _removal(sid, dry_run):
    records = tavlib.read_csv(tavlib.statements_path(), strict=True)
    match = [r for r in records if r.get("id") == sid]
    if not sid or not match:
        tavlib.print_error("error: no imported statement has the id %r" % sid, "no-such-statement")
        return 1
    rec = match[0]
    rest = [r for r in records if r.get("id") != sid]
    ledger = tavlib.read_csv(tavlib.transactions_path(), strict=True)
    moved, spanned = _hand_over(ledger, rec, rest)
    kept = [r for r in ledger if r.get("statement") != sid]
    removed_rows = len(ledger) - len(kept)
    balances = tavlib.read_csv(tavlib.balances_path(), strict=True)
    kept_b = [b for b in balances if b.get("source") != "statement " + sid]
    if dry_run:
        print(tavlib.json_dumps({"id": sid, "file": rec.get("file") or "", "account": rec.get("account") or "",
                                 "leave": removed_rows, "stay": moved + spanned,
                                 "balance": len(kept_b) != len(balances)}))
        return 0
    mark_unknown_held(rest)
    # The record goes last: until the commit counts, the statement stays whole.
    commit = tavlib.LedgerCommit()
    try:
        if removed_rows or moved or spanned:
            commit.replace_csv(tavlib.transactions_path(), tavlib.TRANSACTION_FIELDS, kept)
        if len(kept_b) != len(balances):
            if kept_b:
                commit.replace_csv(tavlib.balances_path(), tavlib.BALANCE_FIELDS, kept_b)
            else:
                commit.remove(tavlib.balances_path())
        if rest:
            commit.replace_csv(tavlib.statements_path(), STATEMENT_COLUMNS, rest)
        else:
            commit.remove(tavlib.statements_path())
        commit.commit()
    finally:
        commit.abandon()
    tavlib.keep_columns()
    print("removed %s from %s: %d row%s%s%s%s" % (
        rec.get("file", "?"), rec.get("account", "?"), removed_rows, "" if removed_rows == 1 else "s",
        " and its balance" if len(kept_b) != len(balances) else "",
        "; %d row%s another statement holds stayed" % (moved, "" if moved == 1 else "s") if moved else "",
        "; %d row%s within the days of another statement of the account stayed with it (the ledger does not "
        "record which rows that statement holds)" % (spanned, "" if spanned == 1 else "s") if spanned else ""))
    return 0


def _hand_over(ledger, rec, records):
    """Make the rows of statement `rec` that another of the listed `records` holds too that statement's rows (the
    first listed that holds each), and count them in its rows added. A statement listed before the ledger recorded
    which rows each holds keeps every row of the same account within its days. Returns how many rows were handed
    over by what the statements hold, and how many by their days."""
    sid = rec.get("id")
    holders = {}
    spans = []   # the statements of the account whose held rows are not known
    for r in records:
        held = r.get("held")
        if held is None or held.strip() == UNKNOWN_HELD:
            if r.get("account") == rec.get("account") and r.get("start") and r.get("end"):
                spans.append(r)
            continue
        for key in held.split():
            holders.setdefault(key, r)
    moved = spanned = 0
    for row in ledger:
        if row.get("statement") != sid:
            continue
        holder = holders.get(row.get("key") or "")
        if holder is not None:
            held = holder["held"].split()
            held.remove(row["key"])
            holder["held"] = " ".join(held)
            moved += 1
        else:
            day = row.get("date") or ""
            holder = next((r for r in spans if r["start"] <= day <= r["end"]), None)
            if holder is None:
                continue
            spanned += 1
        row["statement"] = holder["id"]
        try:
            holder["added"] = str(int(holder.get("added") or 0) + 1)
        except ValueError:
            pass
    return moved, spanned


def save_balance(account, amount_text, as_of, card):
    account = account.strip()
    if not account:
        tavlib.print_error("error: the account name is empty", "no-account")
        return 1
    text = amount_text.strip()
    # Read as the application reads a typed amount (it sends the plain form, "1650.5", whatever its locale): a
    # text this reader does not take whole is refused, never guessed at.
    try:
        amount = tavlib.typed_amount(text)
    except ValueError:
        tavlib.print_error("error: %r is not an amount" % text, "bad-amount")
        return 1
    if tavlib.money(amount) != amount + 0.0:
        tavlib.print_error("error: %r is not an amount in cents, as a balance is kept" % text, "bad-amount")
        return 1
    try:
        d = tavlib.check_day(as_of.strip(), "--as-of") if as_of is not None else tavlib.today_iso()
    except ValueError as e:
        tavlib.print_error("error: %s" % e, "bad-date")
        return 1
    today = tavlib.today_iso()
    if d > today:
        tavlib.print_error("error: %s is after today (%s): a balance is what the account held on a day that has come"
                           % (d, today), "date-ahead")
        return 1
    if card:
        amount = tavlib.money(-amount)
        kind = "credit"
    else:
        kind = tavlib.account_kind(account, "bank")
        if kind == "credit":
            kind = "checking"
    with tavlib.ledger_lock():
        balances = tavlib.read_csv(tavlib.balances_path(), strict=True)
        balances = [b for b in balances
                    if not (b.get("account") == account and b.get("date") == d and b.get("source") == "typed")]
        balances.append({"account": account, "date": d, "balance": tavlib.fmt_amount(amount),
                         "kind": kind, "source": "typed"})
        tavlib.write_csv(tavlib.balances_path(), tavlib.BALANCE_FIELDS, balances)
    print("saved %s's balance %s as of %s" % (account, tavlib.fmt_amount(amount), d))
    return 0


USAGE = ("usage: import_statements.py <file> [--json] [--account NAME] [--card|--bank] [--flip] [--force] "
         "[--dry-run] [--pdf-text FILE] | --list --json | --remove ID [--dry-run] | balance ACCOUNT AMOUNT --as-of DATE [--card]")


def parse_import_args(argv):
    args = {}
    i = 0
    while i < len(argv):
        a = argv[i]
        if a == "--json":
            args["json"] = True
        elif a in ("--account", "--pdf-text"):
            if i + 1 >= len(argv):
                raise ValueError("%s needs a value" % a)
            args["account" if a == "--account" else "pdf_text"] = argv[i + 1]
            i += 1
        elif a == "--card":
            args["kind"] = "card"
        elif a == "--bank":
            args["kind"] = "bank"
        elif a == "--flip":
            args["flip"] = True
        elif a == "--force":
            args["force"] = True
        elif a == "--dry-run":
            args["dry_run"] = True
        elif "path" not in args:
            args["path"] = a
        else:
            raise ValueError("unexpected argument %r" % a)
        i += 1
    if "path" not in args:
        raise ValueError("no statement file given")
    return args


# What to do instead when a reader cannot follow a file, by the kind of file it is
_INSTEAD = {
    "printed": "leave the file out and import the bank's CSV or OFX download of the same period, or enter its rows "
               "by hand",
    "delimited": "check that the file is the bank's export as it was downloaded (a copy opened and saved again in a "
                 "spreadsheet may not be), or import the bank's OFX download of the same period, or enter its rows "
                 "by hand",
    "ofx": "check that the file is the bank's OFX download as it was downloaded, or import the bank's CSV download "
           "of the same period, or enter its rows by hand",
}


def _instead(name):
    """What to do instead of importing a file a reader stopped in: by the reader it was given to, else by its
    name's ending."""
    ext = os.path.splitext(name)[1].lower().lstrip(".")
    kind = READING_AT.get("reader") or ("ofx" if ext in ("ofx", "qfx", "qbo") else
                                        "delimited" if ext in ("csv", "tsv") else "printed")
    return _INSTEAD[kind]


def main(argv):
    tavlib.setup_stdout()
    with tavlib.long_cells():
        # a statement's cells and the ledger's are read whatever their length: a file is as long as it may be
        return _main(argv)


def _main(argv):
    if not argv:
        tavlib.print_error(USAGE, "usage")
        return 2
    if argv[0] in ("--help", "-h"):
        print(USAGE)
        return 0
    try:
        if argv[0] == "--list":
            return list_statements()
        if argv[0] == "--remove":
            if len(argv) < 2:
                tavlib.print_error("error: --remove needs a statement id", "usage")
                return 2
            rest = argv[2:]
            if rest not in ([], ["--dry-run"], ["--dry-run", "--json"], ["--json", "--dry-run"]):
                tavlib.print_error("error: unexpected argument %r" % rest[0], "usage")
                return 2
            return remove_statement(argv[1], dry_run=bool(rest))
        if argv[0] == "balance":
            if len(argv) < 3:
                tavlib.print_error("error: balance needs an account and an amount", "usage")
                return 2
            account, amount = argv[1], argv[2]
            as_of, card = None, False
            rest = argv[3:]
            i = 0
            while i < len(rest):
                if rest[i] == "--as-of" and i + 1 < len(rest):
                    as_of = rest[i + 1]
                    i += 1
                elif rest[i] == "--card":
                    card = True
                else:
                    tavlib.print_error("error: unexpected argument %r" % rest[i], "usage")
                    return 2
                i += 1
            return save_balance(account, amount, as_of, card)
    except tavlib.TavError as e:
        tavlib.print_error("error: %s" % e, e.code)
        return 1
    except OSError as e:
        full = e.errno in _DISK_FULL
        tavlib.print_error("error: %s" % (DISK_FULL if full else
                                          "could not change the ledger (%s)" % (e.strerror or e.__class__.__name__)),
                           "disk-full" if full else "write-failed")
        return 1
    try:
        args = parse_import_args(argv)
    except ValueError as e:
        tavlib.print_error("error: %s" % e, "usage")
        print(USAGE)
        return 2
    from .importer import import_one
    READING_AT.update(line=None, reader=None)
    # One short run that builds a few objects per statement row and leaves no
    # cycles behind: the collector's passes over them would only cost time.
    gc.disable()
    try:
        result, status = import_one(args)
    except tavlib.TavError as e:
        result, status = {"file": os.path.basename(args["path"]), "ok": False, "error": str(e)}, 1
    except OSError as e:
        if e.errno not in _DISK_FULL:
            why = "could not change the ledger (%s)" % (e.strerror or e.__class__.__name__)
        else:
            why = DISK_FULL
        result, status = {"file": os.path.basename(args["path"]), "ok": False, "error": why}, 1
    except (RecursionError, MemoryError):
        result, status = {"file": os.path.basename(args["path"]), "ok": False,
                          "error": "the file is too large or too deeply nested to read"}, 1
    except Exception:  # a sentence the sheet can show, never the reader's own error text
        name = os.path.basename(args["path"])
        where = ("at line %d of its text" % READING_AT["line"]) if READING_AT["line"] else "after reading its lines"
        result, status = {"file": name, "ok": False,
                          "error": "%s could not be read: the reader stopped %s, at a layout it does not follow; %s"
                                   % (name, where, _instead(name))}, 1
    if result.get("error") and "code" not in result:
        result["code"] = "import-failed"
    if args.get("json"):
        print(tavlib.json_dumps({"results": [result]}))
    else:
        for k, v in result.items():
            print("%s: %s" % (k, v))
    return status
