"""The bank-feed tool tests' SimpleFIN server, served on 127.0.0.1 for the application's own tests.

Prints the port on the first line, then serves until its standard input closes. Its first argument, when given,
is the mode ("ok", "empty", "403", "hang")."""

import http.server
import os
import sys
import threading

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tav"))

from test_simplefin_pull import FakeBridge, accounts_reply  # noqa: E402


def main():
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), FakeBridge)
    server.daemon_threads = True
    server.mode = sys.argv[1] if len(sys.argv) > 1 else "ok"
    server.reply = accounts_reply()
    server.requests = []
    threading.Thread(target=server.serve_forever, daemon=True).start()
    print(server.server_address[1], flush=True)
    sys.stdin.read()
    server.shutdown()


if __name__ == "__main__":
    main()
