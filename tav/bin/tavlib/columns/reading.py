"""Reading transactions.csv into columns of what it holds, a slice of rows at a time."""

import array
import csv
import itertools
import operator

from ..core import TRANSACTION_FIELDS, transactions_path
from ..files import csv_failure, long_cells, open_data_file
from ..ledger import row_amount
from .frame import FILED_TEXTS, LedgerColumns

_SLICE = 1 << 10


class _Interned:
    """A text column built a slice at a time: each distinct text once in the table, each row its place."""

    def __init__(self):
        self.place = {}
        self.index = array.array("I")

    def extend(self, values):
        place = self.place
        for v in dict.fromkeys(values):
            if v not in place:
                place[v] = len(place)
        self.index.extend(map(place.__getitem__, values))

    def column(self):
        return list(self.place), self.index


def read_filed(path=None, data=None, binary=None):
    """The filed rows of transactions.csv in the file's order as columns of what it holds (the text columns
    FILED_TEXTS; the derived ones are not there yet). `data`: the file's bytes, when the caller read them;
    `binary`: the file open to be read, when the caller opened it."""
    path = path or transactions_path()
    import io
    try:
        if data is not None:
            f = io.StringIO(data.decode("utf-8", errors="replace"), newline="")
        elif binary is not None:
            f = io.TextIOWrapper(binary, encoding="utf-8", errors="replace", newline="")
        else:
            f = io.TextIOWrapper(open_data_file(path), encoding="utf-8", errors="replace", newline="")
    except FileNotFoundError:
        return _filed_columns(0, [], [], {name: _Interned() for name in FILED_TEXTS})
    try:
        with long_cells():
            return _read_filed(f)
    except csv.Error as e:
        raise csv_failure(path, e)
    finally:
        if binary is not None and data is None:
            f.detach()   # the caller's file stays open: it looks at what it read once done
        else:
            f.close()


def _read_filed(f):
    texts = {name: _Interned() for name in FILED_TEXTS}
    keys = []
    amounts = []
    amount_of = {}
    reader = csv.reader(f)
    header = next(reader, None)
    if not header:
        return _filed_columns(0, keys, amounts, texts)
    where = {}
    for i, h in enumerate(header):
        where[h.strip().lstrip("\ufeff")] = i   # a repeated name: the last one counts, as in read_csv
    n = len(header)
    # a short row is padded with "" up to the header, plus one cell for absent columns
    pick = operator.itemgetter(*[where.get(name, n) for name in TRANSACTION_FIELDS])
    pad = [""] * (n + 1)
    width = len(TRANSACTION_FIELDS)
    # the ledger as the tools write it: its cells are the fields in order
    as_written = [where.get(name) for name in TRANSACTION_FIELDS] == list(range(width))
    filed_order = (texts["date"], texts["filed_account"], texts["payee"], texts["memo"], texts["category"],
                   texts["source"], texts["statement"], texts["feed_id"])
    while True:
        rows = list(itertools.islice(reader, _SLICE))
        if not rows:
            break
        if not as_written or not all(map(width.__eq__, map(len, rows))):
            fixed = []
            for cells in rows:
                if as_written and len(cells) == width:
                    fixed.append(cells)
                    continue
                if len(cells) <= n:
                    if not cells or (len(cells) == 1 and not cells[0].strip()):
                        continue
                    cells = cells + pad[len(cells):]
                else:
                    cells = cells[:n] + pad[:1]
                fixed.append(pick(cells))
            rows = fixed
            if not rows:
                continue
        key, day, account, atext, payee, memo, category, source, statement, feed_id = zip(*rows)
        del rows
        keys += key
        for t in set(atext):
            if t not in amount_of:
                amount_of[t] = row_amount(t)
        amounts += map(amount_of.__getitem__, atext)
        for column, values in zip(filed_order, (day, account, payee, memo, category, source, statement, feed_id)):
            column.extend(values)
    return _filed_columns(len(keys), keys, amounts, texts)


def _filed_columns(n, keys, amounts, texts):
    columns = {name: texts[name].column() for name in FILED_TEXTS}
    # a row without a source came from a statement
    table, places = columns["source"]
    if "" in table:
        columns["source"] = ([s or "statement" for s in table], places)
    return LedgerColumns(n, keys, amounts, columns)
