"""One import, from the file to its reply: read it, check it, and file its new rows with its balance and record
under the data folder's lock, in one commit."""

import array
import hashlib
import os
import time
from datetime import datetime, timezone

import tavlib
from tavlib.files import _clean_cell

from .checks import balance_check, choose_account, flip_signs, guess_kind, orient, screen
from .facts import account_words, note_account_cell
from .printed_heading import note_text_heading
from .keys import row_keys
from . import reading
from .ledger import LedgerIndex, add_rows, changed_note, new_rows
from .statement import READING_AT, STATEMENT_COLUMNS, ImportFailure, decode_named, mark_unknown_held


MAX_NOTED_PROBLEMS = 5
# the longest reason of one line left out that a note quotes (a reason may quote a cell)
MAX_WHY = 120


def _already_imported(record):
    """The note for a file imported before, from its statement's record: the day it was imported written in the
    person's own form ("already imported on 16 de dez. de 2026 into Conta")."""
    stamp = record.get("imported") or ""
    try:
        moment = datetime.strptime(stamp, "%Y-%m-%dT%H:%M:%SZ").replace(tzinfo=timezone.utc).astimezone()
    except ValueError:
        moment = None
    try:
        day = tavlib.write_day((moment or datetime.strptime(stamp[:10], "%Y-%m-%d")).date(), "medium")
    except ValueError:
        day = stamp[:10] or "?"
    return "already imported on %s into %s" % (day, record.get("account") or "?")


def _read_pdf_text(pdf_text_path):
    try:
        return tavlib.read_regular_file(pdf_text_path)
    except tavlib.TavError as e:
        raise ImportFailure(str(e))
    except OSError:
        raise ImportFailure("the PDF's text file %s is missing" % os.path.basename(pdf_text_path))


def detect_and_parse(path, data, pdf_text_path, ext, text=None, encoding=None):
    """Read the file's rows (from `text` when the caller decoded `data`
    already, `encoding` naming what it was read as where not UTF-8); returns the Statement."""
    if ext == "pdf":
        from .layout import read_printed
        from .text import pdf_second_reading
        READING_AT["reader"] = "printed"
        text = None
        if pdf_text_path:
            text = _read_pdf_text(pdf_text_path).decode("utf-8", errors="replace")
        else:
            text = run_pdf_reader(path)
        second, first = pdf_second_reading(text)
        st = read_printed(second, "pdf")
        if not len(st.table) and first.strip():
            alt = read_printed(first, "pdf")
            if len(alt.table):
                st = alt
        note_text_heading(st)
        return st
    if text is None:
        text, encoding = decode_named(data)
    del data
    head = text.lstrip()[:4096].upper()
    if ext in ("ofx", "qfx", "qbo") or head.startswith("OFXHEADER") or "<OFX>" in head:
        from .ofx import parse_ofx
        READING_AT["reader"] = "ofx"
        return parse_ofx(text)
    from .delimited import parse_delimited
    READING_AT["reader"] = "delimited"
    try:
        st = parse_delimited(text, ext, encoding=encoding)
    except ImportFailure:
        if ext in ("csv", "tsv"):
            raise
        st = None   # a text statement may hold a line that looks like cells
    if st is not None:
        return st
    if ext in ("csv", "tsv"):
        from .columns import what_is_missing
        raise ImportFailure(what_is_missing(text))
    from .layout import read_printed
    READING_AT["reader"] = "printed"
    st = read_printed(text, "txt")
    note_text_heading(st)
    return st


def run_pdf_reader(path):
    import subprocess  # only a PDF without its text needs it
    app = os.environ.get("PURSLET_APP_BIN", "")
    if not app:
        raise ImportFailure("a PDF needs its text: pass --pdf-text")
    try:
        proc = subprocess.run([app, "--pdf-text", path], stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                              stderr=subprocess.DEVNULL, timeout=60)
    except (OSError, subprocess.TimeoutExpired) as e:
        raise ImportFailure("could not read the PDF's text (%s)" % e.__class__.__name__)
    if proc.returncode != 0:
        raise ImportFailure("not a readable PDF")
    return proc.stdout.decode("utf-8", errors="replace")


def _problem_note(problems):
    if not problems:
        return ""
    problems = sorted(problems)
    parts = ["line %d: %s" % (n, why if len(why) <= MAX_WHY else why[:MAX_WHY - 1] + "\u2026")
             for n, why in problems[:MAX_NOTED_PROBLEMS]]
    more = len(problems) - MAX_NOTED_PROBLEMS
    text = "%d line%s left out (%s" % (len(problems), "" if len(problems) == 1 else "s", "; ".join(parts))
    if more > 0:
        text += "; and %d more" % more
    return text + ")"


def _kept_as_filed_notes(st):
    """What the ledger keeps other than the file wrote it: amounts rounded to the cent, and a currency other
    than the ledger's, whose amounts go in unconverted."""
    notes = []
    if st.past_cents:
        n = st.past_cents
        notes.append("%d amount%s had more than two decimals and %s rounded to the cent"
                     % (n, "" if n == 1 else "s", "was" if n == 1 else "were"))
    ledger = tavlib.money_forms().code   # the person's currency
    foreign = sorted(st.currencies - {ledger})
    if foreign:
        notes.append("the statement is in %s, the ledger in %s: its amounts are filed as they are, not converted"
                     % (" and ".join(foreign), ledger))
    return notes


def _needs(result, what, why, args):
    """The reply when the import needs the person first (`what`: the reply's flag): a failure, but for a dry run,
    which files nothing and so has done what it was asked."""
    result[what] = True
    result["error"] = why
    if args.get("dry_run"):
        result["ok"] = True
        return result, 0
    return result, 1


def _read_rows(args, st, file_name, result):
    """The statement's rows for the account and kind asked for (or guessed), in date order, with the reply filled
    in: (statements.csv's records, rows, account, kind, balance check), or None when no rows could be read."""
    result["format"] = st.format
    if not len(st.table) and st.closing is None:
        why = "no transactions could be read"
        if st.format == "pdf" and not st.problems:
            why += " from the PDF's text (a scanned statement has no text to read)"
        result["error"] = why + (": " + _problem_note(st.problems) if st.problems else "")
        result["rows"] = 0
        return None

    records = tavlib.read_csv(tavlib.statements_path())
    note_account_cell(st)
    account = (args.get("account") or "").strip()
    sure, question = True, None
    if not account:
        account, sure, question = choose_account(st, file_name, records)
        account = account or ""
    kind = args.get("kind") or guess_kind(st, account if sure else "", file_name, records)
    try:
        check = settle(st, kind, args.get("flip"))
    except ImportFailure as e:
        result["error"] = str(e)
        result["kind"] = kind
        return None
    st.table.bal = None  # nothing after the check reads the balances

    rows = st.table.by_date()
    dates, cents = rows.date, rows.cents
    result.update({
        "kind": kind,
        "rows": len(rows) + st.repeated,
        "check": check,
    })
    if st.repeated:
        result["repeated"] = st.repeated   # rows the file gives twice: not in the ledger before, not filed again
    # The period the statement prints is its span, and the day its closing balance is of, unless rows lie
    # outside it; only a statement that states none is spanned by its rows. (A balance dated before the last row
    # is of that row's day, as the rows after it are not in it.)
    first, last = (dates[0], dates[-1]) if len(rows) else (None, None)
    stated = st.balance_date or st.period_end
    st.balance_date = stated if stated and (last is None or stated >= last) else last
    if not len(rows) and st.balance_date is None:
        # a balance with no row and no day of its own would be filed as today's, whatever day it was of
        result["error"] = "no transactions could be read, and the balance it states says not what day it is of"
        if st.problems:
            result["error"] += ": " + _problem_note(st.problems)
        result["rows"] = 0
        return None
    start = min(filter(None, (st.period_start, first)), default=None)
    end = max(filter(None, (st.period_end or st.balance_date, last)), default=None)
    if start and end:
        result["start"], result["end"] = start, end
    if st.opening is not None:
        result["opening"] = tavlib.money(st.opening)
    if st.closing is not None:
        result["closing"] = tavlib.money(st.closing)
    if args.get("flip"):
        result["flipped"] = True
    elif any(n.startswith("signs flipped") for n in st.notes):
        result["flipped"] = True
    result["out"] = tavlib.money(-sum(filter((0).__gt__, cents)) / 100)
    result["in"] = tavlib.money(sum(filter((0).__lt__, cents)) / 100)
    if st.number:
        result["hint"] = account_words(st)
        result["account_number"] = st.number
    if st.account_name:
        result["account_name"] = st.account_name
    if account:
        result["account"] = account   # filed under, or only offered where `sure` is not
    notes = list(st.notes)
    if question:
        notes.insert(0, question)   # what the person is asked comes first
    problem_note = _problem_note(st.problems)
    if problem_note:
        notes.append(problem_note)
    notes += _kept_as_filed_notes(st)
    if notes:
        result["note"] = "; ".join(notes)
    return records, rows, account if sure else "", kind, check


def settle(st, kind, flip):
    """Give the rows their signs for an account of `kind` ("bank" or "card"; `flip`: the person says the signs are
    backwards) and check them against the statement's balances; returns the check's word. A line left out that
    carries an amount keeps the rows from tying: the check is "failed", so the import needs force. Raises
    ImportFailure for amounts with no sign on a bank account, where nothing in the file says which way they went."""
    if st.unsigned and kind != "card" and not flip:
        raise ImportFailure('the amounts in "%s" carry no sign, and nothing in the file says whether they are money '
                            "out or money in (a credit card's charges are money out once it is marked a credit card)"
                            % st.unsigned)
    orient(st, kind)
    if flip:
        flip_signs(st)
    check = balance_check(st, kind, flip)
    said = _totals_said(st)
    if said and check != "failed":
        st.notes.append(said)
        check = "failed"
    # (a card's summary names its payments, its refunds and its charges apart, each a part of the money)
    printed = _printed_totals(st) if kind != "card" else None
    if printed:
        st.notes.append(printed[1])
        if not printed[0]:
            check = "failed"
    if st.unfiled_money and check != "failed":
        n = len(st.unfiled_money)
        st.notes.append("%d line%s with an amount %s left out, so the rows cannot be said to add up"
                        % (n, "" if n == 1 else "s", "was" if n == 1 else "were"))
        check = "failed"
    return check


def _totals_said(st):
    """Where the statement states its totals of money out and in and its rows do not come to them: what it says
    against what they add up to; else ""."""
    if st.facts.total_out is None and st.facts.total_in is None:
        return ""
    cents = st.table.cents
    found = {"out": -sum(c for c in cents if c < 0), "in": sum(c for c in cents if c > 0)}
    for way in ("out", "in"):
        stated = getattr(st.facts, "total_" + way)
        if stated is not None and tavlib.cents(stated) != found[way]:
            return "the statement's total of money %s is %s, but its rows bring %s %s" % (
                way, tavlib.fmt_amount(stated), "in" if way == "in" else "out", tavlib.fmt_amount(found[way] / 100))
    return ""


def _printed_totals(st):
    """(whether they agree, what is said) of the totals of money in and out a printed statement states, and the rows
    it counts of each, against what its rows bring in and out; None where it states none. A way's totals agree where
    each is the rows' whole, or where they are its parts (a total per page), with or without the whole after them."""
    if not st.totals_at:
        return None
    cents = st.table.cents
    found = {"out": -sum(c for c in cents if c < 0), "in": sum(c for c in cents if c > 0),
             "count out": sum(1 for c in cents if c < 0), "count in": sum(1 for c in cents if c > 0)}
    agreed = []
    for way in ("in", "out", "count in", "count out"):
        stated = [t for t in st.totals_at if t[0] == way]
        if not stated:
            continue
        figures = [c for _w, c, _n, _l in stated]
        whole = found[way]
        told = (lambda c: "%d row%s" % (c, "" if c == 1 else "s")) if way.startswith("count") else \
            (lambda c: tavlib.fmt_amount(c / 100))
        direction = way.split()[-1]
        if all(c == whole for c in figures) or len(figures) > 1 and (
                sum(figures) == whole or figures[-1] == whole and sum(figures[:-1]) == whole):
            where = ", ".join(str(n) for _w, _c, n, _l in stated)
            agreed.append("money %s %s on line %s" % (direction, told(whole), where) if way == direction else
                          "%s of money %s on line %s" % (told(whole), direction, where))
            continue
        _w, c, n, label = next(t for t in stated if t[1] != whole)
        if way != direction:
            return False, "the statement counts %s of money %s on line %d (\u201c%s\u201d), but %s bring money %s" \
                % (told(c), direction, n, label, told(whole), direction)
        return False, "the statement's total of money %s on line %d (\u201c%s\u201d) is %s, but its rows bring %s %s" \
            % (way, n, label, told(c), way, told(whole))
    return True, "checked: the totals the statement prints agree with its rows (%s)" % "; ".join(agreed)


def read_file(data, file_name, kind=None, flip=False):
    """The statement a file's bytes hold, read and checked as an import reads them, without the ledger: (the
    Statement with its rows in the file's order, the check's word); `kind` None takes the kind the file itself
    suggests. Raises ImportFailure where the file cannot be read."""
    ext = os.path.splitext(file_name)[1].lower().lstrip(".")
    st = detect_and_parse(file_name, None, None, ext, *decode_named(data))
    screen(st)
    return st, settle(st, kind or guess_kind(st, "", file_name, []), flip)


def import_one(args):
    path = args["path"]
    file_name = os.path.basename(path)
    result = {"file": file_name, "ok": False}
    ext = os.path.splitext(file_name)[1].lower().lstrip(".")
    try:
        kept = seen = None
        account = (args.get("account") or "").strip()
        if ext != "pdf" and account and args.get("kind") and not args.get("dry_run"):
            # what the dry run just before read of this file for this account and kind
            kept = reading.take(path, ext, account, args["kind"], args.get("flip"))
        if kept is None or not kept.same_file:
            taken = time.time_ns()
            before = reading.file_stat(path)
            try:
                data = tavlib.read_regular_file(path)
            except FileNotFoundError:
                if ext == "pdf" and args.get("pdf_text"):
                    data = b""
                else:
                    raise ImportFailure("no such file: %s" % file_name)
            except tavlib.TavError as e:
                raise ImportFailure(str(e))
            except OSError as e:
                raise ImportFailure("could not open %s (%s)" % (file_name, e.strerror or e))
            # the file as it was read, for the import after a dry run
            seen = (before, taken) if before is not None and reading.file_stat(path) == before else None
        if ext == "pdf":
            st = detect_and_parse(path, data, args.get("pdf_text"), ext)
            if not data:
                data = _read_pdf_text(args["pdf_text"])
            digest = hashlib.sha256(data).hexdigest()
        elif kept is not None and kept.same_file:
            digest = kept.digest   # the file has not changed since the dry run read it
        else:
            # Only the text is kept while the file is read.
            digest = hashlib.sha256(data).hexdigest()
            if kept is not None and kept.digest != digest:
                kept = None
            if kept is None:
                text, encoding = decode_named(data)
                del data
                st = detect_and_parse(path, None, None, ext, text, encoding)
                del text
        if kept is None:
            screen(st)
    except ImportFailure as e:
        result["error"] = str(e)
        return result, 1
    if kept is None:
        outcome = _read_rows(args, st, file_name, result)
        if outcome is None:
            return result, 1
        records, rows, account, kind, check = outcome
        keys = None
    else:
        records = tavlib.read_csv(tavlib.statements_path())
        st = kept   # the fields of the statement the import reads from here on
        result = dict(kept.result, file=file_name)
        rows = keys = None   # taken from `kept` only if they are needed
        check = result["check"]
        account, kind = args["account"].strip(), args["kind"]
    # the rows read, those the file holds twice among them (which are not filed)
    count = (kept.n if kept is not None else len(rows)) + st.repeated

    for r in records:
        if r.get("sha256") == digest:
            result["ok"] = True
            result["skipped"] = True
            result["note"] = _already_imported(r)
            result["added"] = 0
            return result, 0

    if not account:
        return _needs(result, "needs_account", "which account is this? type its name", args)
    if check == "failed" and not args.get("force"):
        return _needs(result, "needs_force",
                      "the rows don't add up to the statement's balances; import anyway to file them", args)

    if kept is None:
        keys = row_keys(rows, account)
    if args.get("dry_run"):
        replied = dict(result)   # the reply as the import takes it over
        index = LedgerIndex(account, rows, keys, stamp=ext != "pdf", period=_stated_period(st))
        new = new_rows(rows, keys, account, index)[0]
        _note(result, changed_note(index))
        if ext != "pdf":
            reading.keep(digest, ext, account, kind, args.get("flip"), replied, st, rows, keys,
                         index if new is rows else None, _statement_id(digest, records), seen)
        result["duplicates"] = len(rows) - len(new)
        result["ok"] = True
        return result, 0

    with tavlib.ledger_lock():
        # Read again under the lock: another import may have just finished.
        records = tavlib.read_csv(tavlib.statements_path(), strict=True)
        for r in records:
            if r.get("sha256") == digest:
                result.update({"ok": True, "skipped": True, "added": 0, "note": _already_imported(r)})
                return result, 0
        sid = _statement_id(digest, records)
        # the ledger as the dry run read it, which lacked every row: its lines are filed as it made them
        index = kept.ledger_as_read(sid) if kept is not None else None
        also_held = []   # the filed rows, of other statements, this one holds as well
        if index is not None:
            new = new_keys = None
            added = kept.n
        else:
            if kept is not None:
                rows, keys = kept.rows, kept.keys
            index = LedgerIndex(account, rows, keys, period=_stated_period(st))
            new, new_keys = new_rows(rows, keys, account, index, also_held)
            added = len(new)
            _note(result, changed_note(index))
        changed = bool(getattr(index, "changed", None))
        dups = count - st.repeated - added
        stamped = "forced" if check == "failed" else check
        result.update({"ok": True, "added": added, "duplicates": dups, "check": stamped})
        tavlib.json_dumps(result)  # the reply must be sure to print before anything counts
        # the ledger's columns as they are before the new rows, to add these to (a ledger written anew is read anew)
        try:
            held = tavlib.held_columns() if added and not changed and (index.appendable or not index.exists) \
                else None
        except Exception:  # noqa: BLE001 - the columns are a cache: they are read anew after the import
            held = None
        commit = tavlib.LedgerCommit()
        try:
            if added or changed:
                add_rows(commit, index, new, new_keys, account, sid, None if new is not None else kept.lines)
            if st.closing is not None:
                bdate = st.balance_date or tavlib.today_iso()
                balances = tavlib.read_csv(tavlib.balances_path(), strict=True)
                balances.append({"account": account, "date": bdate, "balance": tavlib.fmt_amount(st.closing),
                                 "kind": tavlib.account_kind(account, kind), "source": "statement " + sid})
                commit.replace_csv(tavlib.balances_path(), tavlib.BALANCE_FIELDS, balances)
            records.append({
                "id": sid, "file": file_name, "account": account, "kind": kind,
                "start": result.get("start", ""), "end": result.get("end", ""), "rows": str(count),
                "added": str(added), "check": stamped, "format": st.format,
                "opening": "" if st.opening is None else tavlib.fmt_amount(st.opening),
                "closing": "" if st.closing is None else tavlib.fmt_amount(st.closing),
                "sha256": digest, "imported": datetime.now(timezone.utc).strftime("%Y-%m-%dT%H:%M:%SZ"),
                "number": st.number, "note": result.get("note", ""),
                "held": " ".join(sorted(set(filter(None, also_held)))),
            })
            mark_unknown_held(records)
            commit.replace_csv(tavlib.statements_path(), STATEMENT_COLUMNS, records)
            commit.commit()
        finally:
            commit.abandon()
        if added or changed:
            # the size the ledger had where the rows were appended (a new ledger was written whole)
            base = next((step["size"] for step in commit.steps if step["op"] == "append"), 0)
            # every row the dry run read went in: its columns of them as they are
            whole = kept if kept is not None and (new is None or new is kept.rows) else None
            keep_columns(held, new, new_keys, account, sid, base, whole)
    return result, 0


def _stated_period(st):
    """(first day, last day) of the period the statement states it covers, or None where it states none."""
    start, end = getattr(st, "period_start", None), getattr(st, "period_end", None)
    return (start, end) if start and end and start <= end else None


def _note(result, note):
    if note:
        result["note"] = "; ".join(filter(None, (result.get("note"), note)))


def _statement_id(digest, records):
    """The id of the statement whose bytes have `digest`: the digest's beginning, unless a statement listed in
    `records` has it."""
    sid = digest[:12]
    taken = {r.get("id") for r in records}
    while sid in taken:
        sid = hashlib.sha256((sid + digest).encode()).hexdigest()[:12]
    return sid


def keep_columns(held, rows, keys, account, sid, base_size, kept):
    """Bring the ledger's columns up to date with the rows just filed (`held`: those of the ledger before them,
    appended after `base_size` bytes), so that the pages drawn next need not read the ledger. `kept`: the dry run's
    reading, when the rows filed are all of its rows (then `rows` and `keys` may be None). The import is done: a
    failure here only leaves the columns to be read anew."""
    if held is None:
        tavlib.keep_columns()
        return
    try:
        if kept is not None:
            texts = kept.indexed
            new = tavlib.statement_columns(
                kept.key_text, texts["date"], array.array("d", map((100).__rtruediv__, kept.cents)),
                _clean_cell(account), texts["payee"], texts["memo"], sid)
        else:
            new = tavlib.statement_columns(
                keys, rows.date, list(map((100).__rtruediv__, rows.cents)), _clean_cell(account), rows.payee,
                rows.memo, sid)
        tavlib.add_filed(held, new, base_size)
    except Exception:  # noqa: BLE001 - a reader finds the columns stale and reads the ledger
        pass
