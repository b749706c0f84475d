"""Shared helpers of the engine tools: folders, the plan and account-name files,
the ledger files, row keys, money and dates, the categorizer, the data folder's
lock and atomic writes.

Standard library only. Every tool runs as `/usr/bin/python3 -I`, so the tool's
own folder is not on sys.path: each tool inserts it before `import tavlib`.

The code lives in one module per topic (core, files, outside, commit, plan,
amounts, dates, days, payees, ledger, columns, coverage, balances, categories,
holdings), and `tavlib.<name>` finds each name in its module. The budget tool's
own modules (budget, budget_spending, budget_guess, budget_sheets) and the
caches' (cache) are imported by name. A module is loaded the first time one of
its names is asked for: every tool starts a fresh interpreter, and one that
only reads a file need not load the ledger reader or the categorizer.

The modules lie in floors. A module imports those of the floors below it and
those before it on its own, at its top (but cache, which loads files when
first needed: a generator whose page is drawn already asks it first); none
imports one that imports it back (scripts/check-imports.py fails on a circle):

  1. core, outside, amounts, dates, days, files, plan, cache, commit, coverage,
     holdings: the data folder's files, money and days, the plan, the lock
  2. categories, payees: the merchant table, the rules and a row's category;
     payees compared, and row keys
  3. ledger: the rows of the ledger and of the bank feed, the kind of a row's
     account, the rows a new one repeats
  4. columns: the filed rows as columns and the file that keeps them, and
     every row from them (read_transactions, categories_in_use)
  5. balances, shown (the ledger as the pages show it, read once for all of them) and the budget tool's modules

and no module of tavlib imports one of the other tools' (pagelib, the tools themselves), which all lie above it.
_FLOORS below holds the same floors for scripts/check-imports.py, which fails on an import that reaches up.

Ledger files (all in <data>/ledger/, UTF-8, "\\n" line ends, no line breaks
inside cells, the header written plainly so that `account` is a bare cell):

  transactions.csv   key,date,account,amount,payee,memo,category,source,statement,feed_id
                     One filed row per line. `category` is a category typed by
                     hand only; automatic categories are computed when a page is
                     drawn. `source` is "statement" or "feed"; `statement` the id
                     of the statement that brought the row; `feed_id` the bank
                     feed's account id for rows filed from the feed (their
                     account name follows accounts.json).
  statements.csv     id,file,account,kind,start,end,rows,added,check,format,
                     opening,closing,sha256,imported
                     One imported statement per line; deleted when empty.
  balances.csv       account,date,balance,kind,source
                     Known balances. kind is "checking", "savings" or "credit";
                     cards store what is owed as a negative number. source is
                     "statement <id>", "typed", ...
  .columns           the filed rows as columns with their categories, kept for
                     the next reader (see the columns package); never packed.
  inbox/<stamp>-simplefin-balances.csv       id,account,name,org,balance,available,date
  inbox/<stamp>-simplefin-transactions.csv   key,date,account_id,account,amount,payee,memo,pending,feed_txn
                     The bank feed's latest pulls; <stamp> sorts by time.

rules.json (data folder): {"rules": [{"match": "...", "category": "..."}]}.
"""


# The floors above, lowest first: a module imports only modules of its own floor or of those below.
_FLOORS = (
    ("core", "outside", "amounts", "dates", "days", "files", "plan", "cache", "commit", "coverage", "holdings"),
    ("categories", "payees"),
    ("ledger",),
    ("columns",),
    ("balances", "shown", "budget", "budget_spending", "budget_guess", "budget_sheets"),
)

# Where each public name lives.
_MODULES = {
    "amounts": ("MAX_AMOUNT", "rounded", "money", "cents", "fmt_amount", "MONEY_VARIABLE", "MoneyForms", "DOLLARS",
                "locale_money_forms", "money_forms", "digits_text", "money_text", "with_symbol", "parse_amount", "parse_number", "number_like",
                "cell_number", "plausible_amount", "typed_amount", "TYPED_DIGITS", "TYPED_LIMIT"),
    "balances": ("latest_balances",),
    "categories": ("TRANSFER", "CC_PAYMENT", "INCOME", "UNCATEGORIZED", "BUILTIN_MERCHANTS", "REFUND",
                   "BUILTIN_CATEGORIES", "load_rules", "load_rules_document", "save_rules_document", "save_rules",
                   "builtin_category", "categorize", "move_words"),
    "columns": ("LedgerColumns", "COLUMNS_NAME", "filed_columns", "ledger_columns", "refresh_columns",
                "keep_columns", "held_columns", "add_filed", "statement_columns", "kept_table",
                "read_filed_transactions", "read_transactions", "categories_in_use"),
    "commit": ("ledger_lock", "try_ledger_lock", "JOURNAL_NAME", "journal_path", "LedgerCommit", "settle_commit",
               "settle_commit_if_needed"),
    "core": ("TavError", "code_line", "print_error", "TRANSACTION_FIELDS", "STATEMENT_FIELDS", "BALANCE_FIELDS", "INBOX_BALANCE_FIELDS",
             "INBOX_TRANSACTION_FIELDS", "BALANCES_SUFFIX", "TRANSACTIONS_SUFFIX", "MAX_KEY_LEN", "data_root",
             "ledger_dir", "inbox_dir", "transactions_path", "statements_path", "balances_path", "rules_path",
             "config_dir", "setup_stdout", "json_dumps"),
    "coverage": ("plausible_day", "QUIET_DAYS", "covered_spans", "covered_months", "complete_months",
                 "AVERAGE_WINDOW", "AVERAGE_MONTHS", "window_months", "window_start", "average_months"),
    "dates": ("MIN_YEAR", "parse_date", "typed_day", "check_day", "today_iso", "plausible_date", "date_range_text"),
    "days": ("DAYS_VARIABLE", "DayForms", "PLAIN", "day_forms", "write_day", "month_name", "weekday_names"),
    "files": ("make_private_dir", "private_temp", "clear_temps", "write_atomic", "csv_text", "write_csv",
              "read_csv", "csv_failure", "read_data_file", "data_text", "written_path", "long_cells"),
    "holdings": ("finite_number", "position_value", "read_holdings", "read_holdings_document", "holdings_problem",
                 "holdings_snapshots", "holdings_totals", "net_worth_unknown"),
    "ledger": ("row_amount", "inbox_files", "feed_account_name", "read_inbox_transactions", "DuplicateFinder",
               "provisional_rows", "RowKinds"),
    "outside": ("MAX_INPUT_BYTES", "open_regular", "read_regular_file", "loads_json", "read_json_document", "clean_text",
                "short_text"),
    "payees": ("normalize_payee", "payee_words", "payee_key", "payees_match", "make_key", "feed_key"),
    "plan": ("load_tav", "load_accounts", "duplicate_account_names", "check_account_names", "card_names",
             "account_kind"),
}
_HOME = {name: module for module, names in _MODULES.items() for name in names}


def __getattr__(name):
    module = _HOME.get(name)
    if module is None:
        raise AttributeError("module %r has no attribute %r" % (__name__, name))
    value = getattr(__import__(module, globals(), None, (name,), 1), name)
    # Kept here, so that later look-ups (and a test that replaces the name) need no detour.
    globals()[name] = value
    return value


def __dir__():
    return sorted(set(globals()) | set(_HOME))
