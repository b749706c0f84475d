#!/usr/bin/python3
"""Draw accounts.html: each account's balance with its date and source.

Its code is in the module accounts_page: Python compiles a script anew at every start but keeps a module
compiled, and most starts of a render only find their page drawn already."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

if __name__ == "__main__":
    import page_start  # the reply of a page this render drew already, or the page drawn by its module
    page_start.run()
