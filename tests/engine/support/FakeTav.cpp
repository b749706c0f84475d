/*
 * Builds a throwaway tav folder in a temporary directory where every engine tool is a copy of the
 * same Python script, and lets tests steer and inspect each copy through files. add writes the
 * script to bin/<script> and then calls set, which writes fake/<script>.json; the script finds
 * that file by its own name when it runs. Each run appends one JSON line to calls.jsonl, which
 * calls parses back into FakeCall records in run order and clearCalls deletes. m_ok starts from
 * the folder setup in the constructor, and any file that fails to open turns it false; nothing
 * turns it back to true.
 */
#include "FakeTav.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

// The script reads all of standard input before anything else, so it waits until the caller closes
// stdin. The tav folder is the parent of bin, so calls.jsonl and fake/ sit beside bin. --pdf-text
// counts only when it is not the last argument, so that a value follows it. A shared non-blocking
// flock fails while another process holds an exclusive lock, which is what "held" records. A
// missing behaviour file means no output and status 0. A negative status makes the script kill
// itself, so -15 ends it by SIGTERM.
static const char* kFakeTool = R"PY(
import fcntl, json, os, sys, time
here = os.path.dirname(os.path.abspath(__file__))
tav = os.path.dirname(here)
name = os.path.basename(__file__)
data = sys.stdin.read()
seen = {}
args = sys.argv[1:]
if "--pdf-text" in args[:-1]:
    text_path = args[args.index("--pdf-text") + 1]
    try:
        with open(text_path, encoding="utf-8") as f:
            seen = {"text": f.read(), "mode": os.stat(text_path).st_mode & 0o777}
            try:
                fcntl.flock(f.fileno(), fcntl.LOCK_SH | fcntl.LOCK_NB)
                seen["held"] = False
            except OSError:
                seen["held"] = True
    except OSError:
        seen = {"missing": True}
with open(os.path.join(tav, "calls.jsonl"), "a", encoding="utf-8") as log:
    log.write(json.dumps({"script": name, "args": args, "stdin": data, "pdftext": seen,
                          "cwd": os.getcwd(), "env": dict(os.environ)}) + "\n")
try:
    with open(os.path.join(tav, "fake", name + ".json"), encoding="utf-8") as f:
        how = json.load(f)
except FileNotFoundError:
    how = {}
for rel, content in how.get("writes", {}).items():
    os.makedirs(os.path.dirname(os.path.abspath(rel)), exist_ok=True)
    with open(rel, "w", encoding="utf-8") as f:
        f.write(content)
if how.get("sleep"):
    time.sleep(how["sleep"])
sys.stdout.write(how.get("output", ""))
sys.stdout.flush()
status = how.get("status", 0)
if status < 0:
    import signal
    os.kill(os.getpid(), -status)
sys.exit(status)
)PY";

// A gen_today fake can write this as today.json so that the engine finds a summary to load.
const char* const kFakeTodayJson = R"({"generated": "2026-12-14T09:15:00", "checking_account": "Checking",
"checking": 1200.5, "effective": 900, "networth": 5000, "assets": 6000, "debts": 1000, "stale_days": 0,
"balance_date": "2026-12-14", "accounts": {"Checking": 1200.5}})";

QStringList FakeTav::allTools()
{
    // Each name becomes bin/<name> under addAll. The list holds the seven page tools plus the
    // pull, theme, ingest, import and CLI tools.
    return {"simplefin_pull.py",    "gen_today.py",      "gen_spend_calendar.py", "gen_ledger.py", "gen_cards.py",
            "gen_holdings.py",      "gen_accounts.py",   "gen_budget.py",         "theme_lib.py",  "ingest.py",
            "import_statements.py", "categorize_cli.py", "budget_cli.py"};
}

void FakeTav::addAll()
{
    for (const QString& tool : allTools())
        add(tool);
}

FakeTav::FakeTav()
{
    // bin holds the scripts and fake holds their behaviour files, so both folders must exist
    // inside a valid temporary directory.
    m_ok = m_dir.isValid() && QDir(m_dir.path()).mkpath("bin") && QDir(m_dir.path()).mkpath("fake");
}

void FakeTav::add(const QString& script, const FakeBehaviour& behaviour)
{
    QFile file(m_dir.filePath("bin/" + script));
    // When the open fails, m_ok drops to false and the steps after it still run; callers learn of
    // the failure only through isValid.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        m_ok = false;
    file.write(kFakeTool);
    file.close();
    set(script, behaviour);
}

void FakeTav::set(const QString& script, const FakeBehaviour& behaviour)
{
    QJsonObject writes;
    for (auto it = behaviour.writes.begin(); it != behaviour.writes.end(); ++it)
        writes.insert(it.key(), it.value());
    // All four keys are written every time, so set replaces a tool's whole behaviour. A field left
    // at its default (empty output, status 0, sleep 0, no writes) clears whatever an earlier set
    // gave it.
    const QJsonObject how{
        {"output", behaviour.output}, {"status", behaviour.status}, {"sleep", behaviour.sleep}, {"writes", writes}};
    QFile file(m_dir.filePath("fake/" + script + ".json"));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        m_ok = false;
    file.write(QJsonDocument(how).toJson());
}

QList<FakeCall> FakeTav::calls() const
{
    QList<FakeCall> out;
    // A missing log means nothing has run since the last clear, and gives an empty list.
    QFile file(m_dir.filePath("calls.jsonl"));
    if (!file.open(QIODevice::ReadOnly))
        return out;
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (line.trimmed().isEmpty())
            continue;
        const QJsonObject o = QJsonDocument::fromJson(line).object();
        FakeCall call;
        call.script = o.value("script").toString();
        for (const QJsonValue& a : o.value("args").toArray())
            call.args.append(a.toString());
        call.stdinText = o.value("stdin").toString();
        call.cwd = o.value("cwd").toString();
        // pdftext is an empty object when no --pdf-text was given, and holds only "missing" when
        // the file was gone. Either way the text stays empty, the mode falls to -1 and held to
        // false.
        call.pdfText = o.value("pdftext").toObject().value("text").toString();
        call.pdfTextMode = o.value("pdftext").toObject().value("mode").toInt(-1);
        call.pdfTextHeld = o.value("pdftext").toObject().value("held").toBool();
        const QJsonObject env = o.value("env").toObject();
        for (auto it = env.begin(); it != env.end(); ++it)
            call.env.insert(it.key(), it.value().toString());
        out.append(call);
    }
    return out;
}

QStringList FakeTav::scriptsCalled() const
{
    QStringList out;
    for (const FakeCall& call : calls())
        out.append(call.script);
    return out;
}

void FakeTav::clearCalls()
{
    // Deleting the log is enough, because the next tool run recreates it in append mode.
    QFile::remove(m_dir.filePath("calls.jsonl"));
}
