"""The bank-feed tool against a small SimpleFIN server on 127.0.0.1."""

import base64
import http.server
import json
import os
import shutil
import socket
import stat
import subprocess
import threading
import time
import unittest

import tools_support
from tools_support import SAMPLES_DIR, last_line, needs_samples

import tavlib

TOOL = "simplefin_pull.py"
USER, PASSWORD = "feeduser", "s3cret-pass"


def accounts_reply():
    return {
        "errors": ["Connection to {Example} Bank may need attention"],
        "accounts": [
            {"org": {"name": "Example Bank", "domain": "bank.example"}, "id": "ACT-1", "name": "Everyday Checking",
             "currency": "USD", "balance": "1234.56", "available-balance": "1200.00", "balance-date": 1709900000,
             "transactions": [
                 {"id": "T1", "posted": 1709700000, "amount": "-45.10", "description": "SAFEWAY #1234"},
                 {"id": "T2", "posted": 0, "transacted_at": 1709800000, "amount": "-3.00",
                  "description": "COFFEE", "pending": True},
             ]},
            {"org": {"name": "Example Bank"}, "id": "ACT-2", "name": "Rewards Visa\u00ae",
             "currency": "USD", "balance": "-532.69", "available-balance": "4467.31", "balance-date": 1709900000,
             "transactions": [{"id": "T7", "posted": 1709750000, "amount": "-20.00", "description": "SHELL OIL"}]},
        ],
    }


class FakeBridge(http.server.BaseHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def do_POST(self):
        srv = self.server
        srv.requests.append(("POST", self.path, dict(self.headers)))
        if srv.mode == "403" or not self.path.startswith("/claim/"):
            return self._send(403, b"<html>Forbidden - SimpleFIN Bridge</html>", "text/html")
        body = ("http://%s:%s@127.0.0.1:%d/simplefin" % (USER, PASSWORD, srv.server_address[1])).encode()
        self._send(200, body, "text/plain")

    def do_GET(self):
        srv = self.server
        srv.requests.append(("GET", self.path, dict(self.headers)))
        if srv.mode == "hang":
            time.sleep(3)
        want = "Basic " + base64.b64encode(("%s:%s" % (USER, PASSWORD)).encode()).decode()
        if srv.mode == "403" or self.headers.get("Authorization") != want:
            return self._send(403, b"<html>Forbidden - SimpleFIN Bridge</html>", "text/html")
        if not self.path.startswith("/simplefin/accounts"):
            return self._send(404, b"not here", "text/plain")
        if srv.mode == "empty":
            reply = {"errors": [], "accounts": []}
        else:
            reply = srv.reply
        self._send(200, json.dumps(reply).encode(), "application/json")

    def _send(self, code, body, ctype):
        try:
            self.send_response(code)
            self.send_header("Content-Type", ctype)
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)
        except OSError:
            pass


class FeedCase(unittest.TestCase):
    def setUp(self):
        self.data = tools_support.DataFolder()
        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), FakeBridge)
        self.server.daemon_threads = True
        self.server.mode = "ok"
        self.server.reply = accounts_reply()
        self.server.requests = []
        self.thread = threading.Thread(target=self.server.serve_forever, daemon=True)
        self.thread.start()
        self.port = self.server.server_address[1]
        self.outputs = []

    def tearDown(self):
        self.server.shutdown()
        self.server.server_close()
        for out in self.outputs:
            self.assertNotIn(PASSWORD, out)
            self.assertNotIn(self.token(), out)
        self.data.cleanup()

    def token(self, url=None):
        url = url or "http://127.0.0.1:%d/claim/one-time-123" % self.port
        return base64.b64encode(url.encode()).decode()

    def run_tool(self, *args, stdin=None):
        status, out = self.data.run(TOOL, *args, stdin=stdin)
        self.outputs.append(out)
        return status, out

    def config(self, name):
        return os.path.join(self.data.home, ".config", "purslet", name)

    def link(self):
        status, out = self.run_tool("claim", "--token-stdin", stdin=self.token() + "\n")
        self.assertEqual(status, 0, out)


class Linking(FeedCase):
    def test_status_claim_and_status_again(self):
        status, out = self.run_tool("status")
        self.assertIn("no access URL configured", out)
        self.assertNotIn("access URL: configured", out)
        self.link()
        self.assertEqual(self.server.requests[0][:2], ("POST", "/claim/one-time-123"))
        path = self.config("simplefin_access_url")
        self.assertEqual(stat.S_IMODE(os.stat(path).st_mode), 0o600)
        self.assertEqual(stat.S_IMODE(os.stat(os.path.dirname(path)).st_mode), 0o700)
        with open(path) as f:
            self.assertIn(PASSWORD, f.read())
        status, out = self.run_tool("status")
        self.assertIn("access URL: configured", out)
        self.assertNotIn("last pull", out)
        status, out = self.run_tool("pull")
        status, out = self.run_tool("status")
        self.assertEqual(status, 0, out)
        self.assertRegex(out, r"\Aaccess URL: configured\nlast pull: \d{4}-\d\d-\d\d \d\d:\d\d UTC\naccounts: 2\n\Z")

    def test_a_killed_claim_or_pull_leaves_nothing_after_the_next_run(self):
        # A claim killed before its rename would leave a copy of the access link, credentials and all; a pull, the
        # state's temporary file. The next run of the tool, whichever it is, clears them.
        cases = [("claim", ("claim", "--token-stdin"), "simplefin_access_url", "status"),
                 ("pull", ("pull",), "simplefin_state.json", "status"),
                 ("pull, then a claim", ("pull",), "simplefin_state.json", "claim")]
        folder = os.path.dirname(self.config("x"))
        for what, argv, target, after in cases:
            with self.subTest(what):
                if argv[0] == "pull":
                    self.link()
                status, out = self.data.run(TOOL, *argv, stdin=self.token() + "\n", kill_at=self.config(target))
                self.assertEqual(status, -9, out)
                self.assertEqual(len([n for n in os.listdir(folder) if n.endswith(".tmp")]), 1, os.listdir(folder))
                if after == "status":
                    self.run_tool("status")
                else:
                    self.link()
                self.assertEqual([n for n in os.listdir(folder) if n.startswith(".")], [])
                shutil.rmtree(folder)

    def test_status_loads_no_network_module(self):
        # It runs before the first window: what it imports is start-up time.
        network = {"socket", "ssl", "urllib.request", "http.client", "ipaddress", "threading", "hashlib"}
        for state in ("not linked", "linked and pulled"):
            with self.subTest(state):
                if state != "not linked":
                    self.link()
                    self.assertEqual(self.run_tool("pull")[0], 0)
                proc = subprocess.run(["/usr/bin/python3", "-I", "-X", "importtime",
                                       os.path.join(tools_support.BIN_DIR, TOOL), "status"],
                                      cwd=self.data.root, env=self.data.env(), stdin=subprocess.DEVNULL,
                                      stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=60)
                self.assertIn(b"access URL", proc.stdout)
                loaded = {line.rsplit("|", 1)[1].strip() for line in proc.stderr.decode().splitlines()
                          if line.startswith("import time:") and "|" in line}
                self.assertIn("tavlib", loaded)
                self.assertEqual(loaded & network, set())

    def test_claim_failures(self):
        cases = [
            ("refused token", "403", self.token(), "HTTP 403"),
            ("not base64", "ok", "%%% not a token %%%", "not a SimpleFIN setup token"),
            ("plain http off the machine", "ok", self.token("http://bridge.example.com/claim/x"), "https"),
            ("server not there", "ok", None, "fetch failed"),
        ]
        for name, mode, token, marker in cases:
            with self.subTest(name):
                self.server.mode = mode
                if token is None:
                    s = socket.socket()
                    s.bind(("127.0.0.1", 0))
                    dead = s.getsockname()[1]
                    s.close()
                    token = self.token("http://127.0.0.1:%d/claim/x" % dead)
                status, out = self.run_tool("claim", "--token-stdin", stdin=token + "\n")
                self.assertNotEqual(status, 0)
                self.assertIn(marker, last_line(out))
                self.assertFalse(os.path.exists(self.config("simplefin_access_url")))
                self.assertNotIn(token.strip(), out)

    def test_wrapped_token_is_read_whole(self):
        t = self.token()
        status, out = self.run_tool("claim", "--token-stdin", stdin=t[:20] + "\n" + t[20:] + "\n")
        self.assertEqual(status, 0, out)


class Pulling(FeedCase):
    def test_not_linked(self):
        status, out = self.run_tool("pull")
        self.assertNotEqual(status, 0)
        self.assertIn("no access URL configured", out)

    def test_first_pull_reports_every_account_then_names_silence_it(self):
        self.link()
        status, out = self.run_tool("pull")
        self.assertEqual(status, 0, out)
        self.assertEqual(self.new_accounts(out), {"ACT-1": "Everyday Checking", "ACT-2": "Rewards Visa\u00ae"})
        req = [r for r in self.server.requests if r[0] == "GET"][-1]
        self.assertIn("start-date=", req[1])
        self.assertIn("pending=1", req[1])

        inbox = sorted(os.listdir(self.data.path("ledger", "inbox")))
        bal = [n for n in inbox if n.endswith("-simplefin-balances.csv")]
        self.assertEqual(len(bal), 1)
        lines = [l for l in self.data.read("ledger/inbox/" + bal[0]).splitlines() if l and not l.startswith("#")]
        self.assertEqual(len(lines) - 1, 2)
        with open(self.config("simplefin_state.json")) as f:
            state = json.load(f)
        self.assertIsInstance(state["last_pull_end"], (int, float))

        os.environ["PURSLET_ROOT"] = self.data.root
        try:
            rows = {r["key"]: r for r in tavlib.read_transactions()}
            self.assertEqual(rows["sf:ACT-1:T1"]["amount"], -45.10)
            self.assertTrue(rows["sf:ACT-1:T2"]["pending"])
            self.assertEqual(tavlib.latest_balances()["Everyday Checking"]["balance"], 1234.56)
        finally:
            del os.environ["PURSLET_ROOT"]

        self.data.write("accounts.json", json.dumps({"_comment": "x", "ACT-1": "Checking", "ACT-2": "Visa"}))
        time.sleep(0.01)
        status, out = self.run_tool("pull", "--fresh")
        self.assertEqual(status, 0, out)
        self.assertNotIn("NEW ACCOUNTS FOUND", out)
        bal = sorted(n for n in os.listdir(self.data.path("ledger", "inbox")) if n.endswith("-simplefin-balances.csv"))
        self.assertEqual(len(bal), 2)
        os.environ["PURSLET_ROOT"] = self.data.root
        try:
            self.assertEqual(tavlib.latest_balances()["Visa"]["balance"], -532.69)
        finally:
            del os.environ["PURSLET_ROOT"]

    def test_two_accounts_with_one_name(self):
        self.link()
        self.data.write("accounts.json", json.dumps({"ACT-1": "Main", "ACT-2": "Main"}))
        status, out = self.run_tool("pull")
        self.assertNotEqual(status, 0)
        self.assertIn("two feed accounts share the same name", out)

    def test_pull_failures(self):
        self.link()
        for name, mode, marker in [("refused link", "403", "HTTP 403"), ("no banks", "empty", "NO banks are connected")]:
            with self.subTest(name):
                self.server.mode = mode
                status, out = self.run_tool("pull")
                self.assertNotEqual(status, 0)
                self.assertIn(marker, out)
                self.assertNotIn("NEW ACCOUNTS FOUND", out)
        self.server.mode = "ok"
        with open(self.config("simplefin_access_url"), "w") as f:
            s = socket.socket()
            s.bind(("127.0.0.1", 0))
            dead = s.getsockname()[1]
            s.close()
            f.write("http://%s:%s@127.0.0.1:%d/simplefin\n" % (USER, PASSWORD, dead))
        status, out = self.run_tool("pull")
        self.assertNotEqual(status, 0)
        self.assertIn("fetch failed", out)
        self.assertFalse(os.path.exists(self.data.path("ledger", "inbox")))

    def test_time_out(self):
        self.link()
        self.server.mode = "hang"
        os.environ["PURSLET_ROOT"] = self.data.root
        old_home = os.environ.get("HOME")
        os.environ["HOME"] = self.data.home
        try:
            import simplefin_pull
            with self.assertRaises(simplefin_pull.FeedError) as ctx:
                simplefin_pull.cmd_pull([], timeout=0.5)
            self.assertIn("timed out", str(ctx.exception))
            self.assertNotIn(PASSWORD, str(ctx.exception))
        finally:
            del os.environ["PURSLET_ROOT"]
            os.environ["HOME"] = old_home

    @needs_samples("simplefin")
    def test_real_reply_with_errors_and_eight_accounts(self):
        with open(os.path.join(SAMPLES_DIR, "simplefin", "simplefin4py-200-with-errors.json"), encoding="utf-8") as f:
            self.server.reply = json.load(f)
        self.link()
        status, out = self.run_tool("pull")
        self.assertEqual(status, 0, out)
        found = self.new_accounts(out)
        self.assertEqual(len(found), 8)
        self.assertIn("Costco Anywhere Visa\u00ae Card", found.values())
        self.assertIn("SimpleFIN says: Connection to Investments may need attention", out)

    def new_accounts(self, out):
        """The application's reading of the new-accounts report."""
        at = out.find("NEW ACCOUNTS FOUND")
        self.assertGreaterEqual(at, 0, out)
        tail = out[at:]
        start, end = tail.find("{"), tail.rfind("}")
        value = json.loads(tail[start:end + 1])
        self.assertTrue(all(isinstance(k, str) and isinstance(v, str) for k, v in value.items()))
        return value


if __name__ == "__main__":
    unittest.main()
