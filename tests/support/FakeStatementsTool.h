#pragma once

#include <QByteArray>

// Stands in for the statements tool: lists one card statement and notes every balance it is given in
// balances-given.txt, one line of arguments each.
inline const QByteArray kFakeStatementsTool = R"(import json, sys
if sys.argv[1:] == ["--list", "--json"]:
    print(json.dumps([{"id": "s1", "account": "Visa", "kind": "card", "file": "visa.csv", "start": "2026-04-01",
                       "end": "2026-04-30", "rows": "12", "added": "12", "check": "tied",
                       "note": "1 row repeats a transaction of the same account given before in the file"}]))
elif sys.argv[1] == "balance":
    with open("balances-given.txt", "a") as f:
        f.write(" ".join(sys.argv[2:]) + "\n")
    print("saved")
)";
