"""holdings_cli.py: snapshots typed and imported, the replies the application reads strictly, and brokerage
position files (CSV with several accounts, OFX/QFX investment statements)."""

import json
import os
import stat
import unittest

from tools_support import FIXTURES, DataFolder, rule_a

TOOL = "holdings_cli.py"


def import_reply(output):
    """The application's reading of an import: from the first "{" to the end, whatever the status."""
    i = output.find("{")
    return json.loads(output[i:]) if i >= 0 else None


def fixture(name):
    return os.path.join(FIXTURES, name)


class Folder(DataFolder):
    """A data folder whose tools take a fixed day for today."""
    today = "2026-12-15"

    def env(self):
        return dict(super().env(), PURSLET_TODAY=self.today)


class HoldingsTest(unittest.TestCase):
    def setUp(self):
        self.d = Folder()

    def tearDown(self):
        self.d.cleanup()

    def run_tool(self, *args, stdin=None):
        return self.d.run(TOOL, *args, stdin=stdin)

    def save(self, account, day, positions):
        return self.run_tool("save", stdin=json.dumps({"account": account, "date": day, "positions": positions}))

    def store(self):
        return json.loads(self.d.read("holdings.json"))

    def test_save_list_positions_round_trip(self):
        rows = [{"symbol": "VTI", "description": "Total market", "shares": 2, "price": 250, "value": 500,
                 "cost": 410.5},
                {"symbol": "", "description": "Old 401k fund", "value": 100.5},
                {"symbol": "CASH", "description": "Cash"}]
        status, out = self.save("Fidelity IRA", "2026-12-01", rows)
        self.assertEqual((status, out.strip().splitlines()[-1]),
                         (0, "Saved Fidelity IRA: 3 positions as of 2026-12-01."))
        # A later day is a new snapshot; the same day again replaces that day's.
        self.save("Fidelity IRA", "2026-12-05", rows[:1])
        self.save("Fidelity IRA", "2026-12-05", rows[:2])
        self.assertEqual([s["date"] for s in self.store()["Fidelity IRA"]], ["2026-12-01", "2026-12-05"])
        self.assertEqual(stat.S_IMODE(os.stat(self.d.path("holdings.json")).st_mode), 0o600)

        listed = rule_a(*self.run_tool("list", "--json"))
        self.assertEqual(listed, {"Fidelity IRA": {"date": "2026-12-05", "positions": rows[:2]}})
        held = rule_a(*self.run_tool("positions"))
        self.assertEqual(held, {"as_of": "2026-12-05", "positions": [
            {"account": "Fidelity IRA", "symbol": "VTI", "description": "Total market", "shares": 2,
             "value": 500},
            {"account": "Fidelity IRA", "symbol": "", "description": "Old 401k fund", "value": 100.5}]})

    def test_a_snapshot_after_today_is_refused(self):
        # Positions are what an account held on a day that has come: typed or imported, a later day is refused with
        # a message and holdings.json stays as it was.
        self.save("Kept", "2026-12-01", [{"symbol": "VTI", "description": "Total market", "shares": 1}])
        before = self.d.read("holdings.json")
        rows = [{"symbol": "FXAIX", "description": "Index", "shares": 2}]
        cases = [  # (name, the run, refused)
            ("typed today", lambda: self.save("Typed", "2026-12-15", rows), False),
            ("typed tomorrow", lambda: self.save("Typed", "2026-12-16", rows), True),
            ("typed next year", lambda: self.save("Typed", "2027-06-01", rows), True),
            ("imported as of tomorrow", lambda: self.run_tool(
                "import", fixture("positions_two_accounts.csv"), "--json", "--as-of", "2026-12-16",
                "--map", "X12345678=Joint", "--map", "Z98765432=Roth"), True),
            ("imported as of next year, a dry run", lambda: self.run_tool(
                "import", fixture("positions_two_accounts.csv"), "--json", "--dry-run", "--as-of", "2027-01-02"), True),
        ]
        for name, run, refused in cases:
            with self.subTest(name):
                status, out = run()
                if refused:
                    self.assertEqual(status, 1, out)
                    self.assertIn("is after today (2026-12-15)", out)
                    self.assertIsNone(rule_a(status, out))
                    self.assertEqual(self.d.read("holdings.json"), before)
                else:
                    self.assertEqual(status, 0, out)
                    before = self.d.read("holdings.json")

    def test_listing_keeps_the_application_reading_strict_keys(self):
        # A hand-edited snapshot with missing texts still lists as the application reads it.
        self.d.write("holdings.json", json.dumps({"Old": [{"date": "2026-01-02", "source": "typed", "positions": [
            {"symbol": "AAPL", "shares": None, "price": 3}]}]}))
        self.assertEqual(rule_a(*self.run_tool("list", "--json")),
                         {"Old": {"date": "2026-01-02", "positions": [
                             {"symbol": "AAPL", "description": "", "price": 3}]}})
        held = rule_a(*self.run_tool("positions"))
        self.assertEqual(held["positions"][0]["value"], 0)

    def test_a_file_not_as_written_is_refused_by_every_command(self):
        """A holdings.json of another shape, with a number that is not a finite number or a snapshot without a
        day, is not read as fewer accounts: every command refuses it with the reason, and none writes over it."""
        with open(fixture("holdings_not_as_written.json"), encoding="utf-8") as f:
            cases = json.load(f)["cases"]
        commands = [
            ("list", lambda: self.run_tool("list", "--json")),
            ("positions", lambda: self.run_tool("positions")),
            ("save", lambda: self.save("Brokerage", "2026-12-02", [{"symbol": "X", "description": ""}])),
            ("remove", lambda: self.run_tool("remove", "Brokerage")),
            ("import", lambda: self.run_tool("import", fixture("positions_no_date.csv"), "--json", "--map",
                                             "positions_no_date=Brokerage")),
            ("import preview", lambda: self.run_tool("import", fixture("positions_no_date.csv"), "--json",
                                                     "--dry-run")),
        ]
        for case in cases:
            self.d.write("holdings.json", case["file"])
            for name, run in commands:
                with self.subTest(case["case"], command=name):
                    status, out = run()
                    self.assertEqual(status, 1, out)
                    said = import_reply(out)["error"] if name.startswith("import") else out.strip()
                    self.assertIn("holdings.json is not as the holdings tool writes it: " + case["reason"], said)
                    self.assertEqual(self.d.read("holdings.json"), case["file"])

    def test_a_link_to_nothing_is_refused_and_kept(self):
        """holdings.json linking to a file that is not there (a drive unplugged) is not an empty store: every
        command refuses it, and no save or import puts a file in the link's place."""
        os.symlink(self.d.path("elsewhere", "holdings.json"), self.d.path("holdings.json"))
        target = os.readlink(self.d.path("holdings.json"))
        for args, stdin in ((["list", "--json"], None), (["positions"], None), (["remove", "A"], None),
                            (["save"], json.dumps({"account": "A", "date": "2026-12-01", "positions": []})),
                            (["import", fixture("positions_no_date.csv"), "--json", "--map",
                              "positions_no_date=A"], None)):
            with self.subTest(args[0]):
                status, out = self.run_tool(*args, stdin=stdin)
                self.assertEqual(status, 1, out)
                self.assertIn("holdings.json could not be read (it is a link to nothing)", out)
                self.assertEqual(os.readlink(self.d.path("holdings.json")), target)
                self.assertFalse(os.path.exists(self.d.path("holdings.json")))

    def test_save_refusals_write_nothing(self):
        cases = [
            ("", "nothing to save"),
            ("not json", "not JSON"),
            (json.dumps({"account": "  ", "date": "2026-12-01", "positions": []}), "names no account"),
            (json.dumps({"account": "A", "date": "12/01/2026", "positions": []}), "yyyy-MM-dd"),
            # the days a balance may have: none before 1900
            (json.dumps({"account": "A", "date": "0001-01-01", "positions": []}), "0001-01-01 is outside 1900 to"),
            (json.dumps({"account": "A", "date": "1899-12-31", "positions": []}), "1899-12-31 is outside 1900 to"),
            (json.dumps({"account": "A", "date": "2026-12-01", "positions": [{"symbol": "X"}]}),
             "symbol and a description"),
            (json.dumps({"account": "A", "date": "2026-12-01",
                         "positions": [{"symbol": "X", "description": "", "shares": "2"}]}), "not a number"),
            ('{"account": "A", "date": "2026-12-01", "positions": [{"symbol": "X", "description": "", '
             '"value": NaN}]}', "not a number"),
        ]
        for body, words in cases:
            with self.subTest(body=body):
                status, out = self.run_tool("save", stdin=body)
                self.assertEqual(status, 1)
                self.assertIn(words, out.strip().splitlines()[-1])
                self.assertNotIn("Traceback", out)
                self.assertFalse(self.d.exists("holdings.json"))

    def test_unreadable_store_is_never_overwritten(self):
        self.d.write("holdings.json", "{broken")
        status, out = self.save("A", "2026-12-01", [{"symbol": "X", "description": ""}])
        self.assertEqual(status, 1)
        self.assertIn("could not be read", out)
        self.assertEqual(self.d.read("holdings.json"), "{broken")
        status, out = self.run_tool("import", fixture("positions_no_date.csv"), "--json", "--map",
                                    "positions_no_date=A")
        self.assertEqual(status, 1)
        self.assertIn("could not be read", import_reply(out)["error"])
        self.assertEqual(self.d.read("holdings.json"), "{broken")

    def test_remove_takes_typed_and_imported_keeps_bank_feed(self):
        self.d.write("holdings.json", json.dumps({
            "Brokerage": [{"date": "2026-11-01", "source": "simplefin", "positions": []},
                          {"date": "2026-12-01", "source": "typed", "positions": []},
                          {"date": "2026-12-02", "source": "import", "positions": []}],
            "Old": [{"date": "2026-10-01", "source": "typed", "positions": []}],
            "Linked": [{"date": "2026-10-01", "source": "simplefin", "positions": []}]}))
        cases = [("Brokerage", 0, "Removed Brokerage: 2 snapshots."),
                 ("Old", 0, "Removed Old: 1 snapshot."),
                 ("Linked", 1, "error: Linked has no typed or imported positions; the bank link's stay"),
                 ("Nobody", 1, "error: there is no investment account named Nobody")]
        for account, status, last in cases:
            with self.subTest(account=account):
                got_status, out = self.run_tool("remove", account)
                self.assertEqual((got_status, out.strip().splitlines()[-1]), (status, last))
        store = self.store()
        self.assertEqual(sorted(store), ["Brokerage", "Linked"])
        self.assertEqual([s["source"] for s in store["Brokerage"]], ["simplefin"])

    def test_csv_with_two_accounts(self):
        status, out = self.run_tool("import", fixture("positions_two_accounts.csv"), "--json", "--dry-run")
        self.assertEqual(status, 0, out)
        self.assertEqual(rule_a(status, out), {
            "file": "positions_two_accounts.csv", "as_of": "2026-12-10", "found_date": True,
            "accounts": [
                {"key": "X12345678", "suggested": "Individual", "account": "", "positions": 2,
                 "total": 2620.55},
                {"key": "Z98765432", "suggested": "ROTH IRA", "account": "", "positions": 2, "total": 1530.5}]})
        self.assertFalse(self.d.exists("holdings.json"))

        status, out = self.run_tool("import", fixture("positions_two_accounts.csv"), "--json",
                                    "--as-of", "2026-12-11", "--map", "X12345678=Joint brokerage",
                                    "--map", "Z98765432= Roth ")
        reply = rule_a(status, out)
        self.assertEqual([(a["key"], a["account"]) for a in reply["accounts"]],
                         [("X12345678", "Joint brokerage"), ("Z98765432", " Roth ")])
        self.assertEqual(reply["as_of"], "2026-12-11")
        listed = rule_a(*self.run_tool("list", "--json"))
        self.assertEqual(sorted(listed), ["Joint brokerage", "Roth"])
        self.assertEqual(listed["Roth"]["positions"], [
            {"symbol": "FXAIX", "description": "FIDELITY 500 INDEX FUND", "shares": 3.5, "price": 180.0,
             "value": 630.0, "cost": 500.0},
            {"symbol": "BRK.B", "description": "BERKSHIRE HATHAWAY INC CL B", "shares": 2.0, "price": 450.25,
             "value": 900.5, "cost": 700.0}])
        self.assertEqual(listed["Joint brokerage"]["positions"][1],
                         {"symbol": "SPAXX", "description": "HELD IN MONEY MARKET", "value": 120.55})
        # The next preview of the same file knows where each account went.
        again = rule_a(*self.run_tool("import", fixture("positions_two_accounts.csv"), "--json", "--dry-run"))
        self.assertEqual([a["account"] for a in again["accounts"]], ["Joint brokerage", "Roth"])

    def test_map_to_keeps_every_character_of_key_and_name(self):
        # Account keys and names as a file and a person may write them: each goes into the name given for it, "="
        # and a leading "-" included, where "--map key=name" would split "X=1=Roth" at its first "=".
        pairs = [("X=1", "Roth"), ("Y", "A=B"), ("Z", "--dry-run"), ("=W", " Joint ")]
        rows = "".join("%s,Name,VTI,Fund,1,$10.00,,$10.00,,,Cash,\n" % key for key, _ in pairs)
        path = self.d.write("keys.csv", "Account Number,Account Name,Symbol,Description,Quantity,Last Price,"
                                        "Last Price Change,Current Value,Today's Gain/Loss Dollar,"
                                        "Cost Basis Total,Type\n" + rows)
        args = [a for key, name in pairs for a in ("--map-to", key, name)]
        reply = rule_a(*self.run_tool("import", path, "--json", "--as-of", "2026-12-11", *args))
        self.assertEqual([(a["key"], a["account"]) for a in reply["accounts"]], pairs)
        listed = rule_a(*self.run_tool("list", "--json"))
        self.assertEqual(sorted(listed), sorted(["Roth", "A=B", "--dry-run", "Joint"]))
        # A blank name gives no pair; "--map-to" short of its two values is refused, not half read.
        status, out = self.run_tool("import", path, "--json", "--dry-run", "--map-to", "X=1", "  ")
        self.assertEqual(rule_a(status, out)["accounts"][0]["account"], "Roth")
        status, out = self.run_tool("import", path, "--json", "--map-to", "X=1")
        self.assertEqual(status, 2, out)

    def test_ofx_investment_statement(self):
        status, out = self.run_tool("import", fixture("positions_invstmt.qfx"), "--json", "--map",
                                    "88887777=Vanguard IRA")
        reply = rule_a(status, out)
        self.assertEqual(reply, {"file": "positions_invstmt.qfx", "as_of": "2026-12-09", "found_date": True,
                                 "accounts": [{"key": "88887777", "suggested": "Vanguard …7777",
                                               "account": "Vanguard IRA", "positions": 3, "total": 4586.35}]})
        self.assertEqual(self.store()["Vanguard IRA"][0]["positions"], [
            {"symbol": "VTSAX", "description": "Vanguard Total Stock Market Index Admiral", "shares": 12.5,
             "price": 300.1, "value": 3751.25},
            {"symbol": "AAPL", "description": "Apple Inc.", "shares": 4.0, "price": 195.0, "value": 780.0},
            {"symbol": "CASH", "description": "Cash", "value": 55.1}])

    def test_file_without_a_date_uses_today_and_says_so(self):
        status, out = self.run_tool("import", fixture("positions_no_date.csv"), "--json", "--dry-run")
        reply = rule_a(status, out)
        self.assertFalse(reply["found_date"])
        self.assertRegex(reply["as_of"], r"^\d{4}-\d{2}-\d{2}$")
        self.assertEqual(reply["accounts"][0]["key"], "positions_no_date")

    def test_the_day_a_download_states(self):
        cases = [
            ("Positions as of 09:15 PM ET, 12/14/2026", "2026-12-14"),
            ("Date downloaded Dec-14-2026 9:15 p.m ET", "2026-12-14"),
            ("As of Dec 3, 2026 4:00 PM ET", "2026-12-03"),
            ("Generated 2026-12-01T10:15:00", "2026-12-01"),
        ]
        for line, day in cases:
            with self.subTest(line):
                path = self.d.path("positions.csv")
                with open(path, "w", encoding="utf-8") as f:
                    f.write('"%s"\nSymbol,Description,Quantity,Price,Value\nVTI,Total,2,250,500\n' % line)
                reply = rule_a(*self.run_tool("import", path, "--json", "--dry-run"))
                self.assertEqual((reply["found_date"], reply["as_of"]), (True, day))
        for args in (["--as-of", "1899-12-31"], ["--as-of", "0001-01-01"]):
            with self.subTest(args):
                status, out = self.run_tool("import", fixture("positions_no_date.csv"), "--json", "--map",
                                            "positions_no_date=A", *args)
                self.assertEqual(status, 1, out)
                self.assertIn("is outside 1900 to", out)
                self.assertFalse(self.d.exists("holdings.json"))

    def test_bad_files_and_arguments(self):
        missing = self.d.path("nope.csv")
        binary = self.d.path("binary.csv")
        with open(binary, "wb") as f:
            f.write(b"\x00\x01\x02")
        cases = [
            ([fixture("positions_unreadable.csv"), "--json", "--dry-run"], "no positions found"),
            ([fixture("broken.qfx"), "--json", "--dry-run"], ""),
            ([fixture("bank_sgml.ofx"), "--json", "--dry-run"], "no investment statement"),
            ([missing, "--json", "--dry-run"], "could not read nope.csv"),
            ([binary, "--json", "--dry-run"], "not a text file"),
            ([fixture("positions_no_date.csv"), "--json"], "no account name for positions_no_date"),
        ]
        for args, words in cases:
            with self.subTest(args=args[0]):
                status, out = self.run_tool("import", *args)
                self.assertEqual(status, 1)
                reply = import_reply(out)
                self.assertIn(words, reply["error"])
                self.assertEqual(reply["accounts"], [] if "no account name" not in words else reply["accounts"])
                self.assertFalse(self.d.exists("holdings.json"))
        for args in (["import", fixture("positions_no_date.csv")], ["import", "x", "--json", "--as-of", "12/1"],
                     ["list"], ["remove"], ["bogus"], []):
            with self.subTest(args=args):
                status, out = self.run_tool(*args)
                self.assertNotEqual(status, 0)
                self.assertNotIn("Traceback", out)
                self.assertIsNone(rule_a(status, out))


if __name__ == "__main__":
    unittest.main()
