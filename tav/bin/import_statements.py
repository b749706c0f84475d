#!/usr/bin/env python3
"""Import bank and card statements into the ledger.

  import_statements.py <path> --json [--account NAME] [--card|--bank] [--flip]
                       [--force] [--dry-run] [--pdf-text TEXTFILE]
      Read one statement (CSV/TSV, OFX/QFX/QBO, a PDF's text, plain text),
      check it against the balances it prints and, unless --dry-run, file its
      rows. Prints {"results": [ImportResult]}.
  import_statements.py --list --json      the imported statements (all values text)
  import_statements.py --remove <id>      take a statement's rows and balance out again
  import_statements.py balance <account> <amount> --as-of <yyyy-MM-dd> [--card]
      save a balance typed by the person (for a card: what is owed)

A dry run files nothing and changes no file of the ledger: it only keeps its
reading of the statement in .cache/statement-rows.bin, for the import of the
same file that follows it. Every change takes the data folder's lock and
writes through a temporary file and a rename.

The code is in the package statement_import: Python compiles a script anew at every start but keeps a module
compiled.
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

if __name__ == "__main__":
    from statement_import import commands
    sys.exit(commands.main(sys.argv[1:]))
