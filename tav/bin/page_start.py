"""How a page generator script (gen_today.py and the others) starts: with the reply recorded for its page when this
render drew that page already, which needs nothing but render_stamp; otherwise by drawing the page with its module
(gen_budget.py draws budget_page) through pagelib."""
import os
import sys

import render_stamp


def run():
    render_stamp.reply_if_fresh()
    import pagelib
    pagelib.run(__import__(render_stamp.module_of(os.path.basename(sys.argv[0] or ""))).main)
