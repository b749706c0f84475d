/*
 * Exercises `Engine::run` and the Python helpers built on it, using `/bin/sh -c` scripts as
 * children. `initTestCase` builds one temporary root with `home` and `tav/bin` folders and a
 * settings file, then one engine with the user defaults attached that every slot but the lifetime
 * test shares. Statuses follow two conventions the tests fix: -1 when the program cannot start, -2
 * when the run was cut short by the time-out or a signal, each with a note in the output. Beyond
 * that they cover stdout and stderr merged in write order, lossy UTF-8 decoding, a fixed
 * environment, the data folder as working directory, standard input, process-group termination,
 * large output, concurrent runs, engine lifetime and Python isolation.
 */
#include "engine/Engine.h"
#include "platform/Queues.h"
#include "platform/UserDefaults.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <sys/types.h>

namespace {
// True while the process runs; a zombie waiting for its reaper counts as ended.
bool running(pid_t pid)
{
    // A pid with no `/proc` entry counts as ended.
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
    // The command name in parentheses may itself contain `)`, so the last one is taken. The state
    // letter sits two characters later, after a space.
    const qsizetype close = line.lastIndexOf(')');
    return close > 0 && close + 2 < line.size() && line.at(close + 2) != 'Z' && line.at(close + 2) != 'X';
}
} // namespace

// The runner's fake children are small shell commands chosen per case: they crash, hang, ignore SIGTERM, leave a
// grandchild holding the pipe, write to both streams or write a lot.
class TstRunner : public QObject
{
    Q_OBJECT

    QTemporaryDir m_root;
    std::unique_ptr<UserDefaults> m_defaults;
    std::unique_ptr<Engine> m_engine;

    // Wraps `run` so a test passes just a shell script. It keeps the default 10-second time-out,
    // no extra environment and no standard input.
    Engine::Result sh(const QString& script, double timeout = 10, const QMap<QString, QString>& env = {},
                      const std::optional<QByteArray>& input = std::nullopt)
    {
        return m_engine->run(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), script}, timeout, env, input);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_root.isValid());
        QDir(m_root.path()).mkpath("home");
        QDir(m_root.path()).mkpath("tav/bin");
        m_defaults = std::make_unique<UserDefaults>(m_root.filePath("settings.ini"));
        // The engine gets separate home, data and tav paths; later slots check these in `HOME`,
        // `PURSLET_ROOT`, the working directory and the Python script path.
        m_engine = std::make_unique<Engine>(m_root.filePath("home"), m_root.filePath("data"), m_root.filePath("tav"));
        m_engine->setUserDefaults(m_defaults.get());
    }

    void missingProgramCannotStart()
    {
        const auto r = m_engine->run("/no/such/tool", {"x"}, 5);
        QCOMPARE(r.status, -1);
        // The output combines the program path with the system's error text for a missing file.
        QCOMPARE(r.output, QStringLiteral("could not start /no/such/tool: No such file or directory"));
    }

    void exitStatusPassedThrough()
    {
        const auto r = sh("echo nope; exit 3");
        QCOMPARE(r.status, 3);
        QCOMPARE(r.output, QStringLiteral("nope\n"));
    }

    void timeOutNoteTruncatesSeconds()
    {
        QElapsedTimer t;
        t.start();
        // A time-out of 0.5 s shows as `0s`: the seconds in the note are truncated, not rounded.
        // The output gets a line feed and then the note.
        const auto r = sh("echo started; sleep 20", 0.5);
        // The limit is far below the 20-second sleep, proving the child was stopped at the
        // time-out.
        QVERIFY(t.elapsed() < 5000);
        QCOMPARE(r.status, -2);
        QCOMPARE(r.output, QStringLiteral("started\n\n(timed out after 0s)"));
    }

    void deathBySignalFromElsewhereCountsAsTimeOut()
    {
        // The shell kills itself, yet the result matches a time-out: status -2, with the note
        // giving the full 10-second limit.
        const auto r = sh("kill -9 $$", 10);
        QCOMPARE(r.status, -2);
        QCOMPARE(r.output, QStringLiteral("\n(timed out after 10s)"));
    }

    void stdoutAndStderrKeepTheirOrder()
    {
        const auto r = sh("echo one; echo two >&2; echo three; echo four >&2");
        QCOMPARE(r.status, 0);
        // Both streams reach one output in the order the child wrote them.
        QCOMPARE(r.output, QStringLiteral("one\ntwo\nthree\nfour\n"));
    }

    void stderrOnly()
    {
        const auto r = sh("echo 'only here' >&2; exit 1");
        QCOMPARE(r.status, 1);
        QCOMPARE(r.output, QStringLiteral("only here\n"));
    }

    void invalidUtf8BecomesReplacementCharacter()
    {
        const auto r = sh("printf 'caf\\303\\251 \\377ok'");
        // The valid two-byte sequence decodes as é and the lone `\377` byte becomes U+FFFD, with
        // the rest kept.
        QCOMPARE(r.output, QStringLiteral("café \uFFFDok"));
    }

    void environmentIsFreshAndFixed()
    {
        // The variable is set in the test process only to show that the parent environment is not
        // passed on.
        qputenv("PURSLET_LEAK_CHECK", "should not reach the tool");
        const auto r = m_engine->run("/usr/bin/env", {}, 10);
        qunsetenv("PURSLET_LEAK_CHECK");
        QCOMPARE(r.status, 0);
        QStringList lines = r.output.split('\n', Qt::SkipEmptyParts);
        // Sorting makes the check independent of the order `env` prints in; any extra variable
        // would break the equality.
        lines.sort();
        const QStringList expected{
            "HOME=" + m_root.filePath("home"),
            "LANG=en_US.UTF-8",
            "PATH=/usr/bin:/bin",
            "PURSLET_APP_BIN=" + QCoreApplication::applicationFilePath(),
            "PURSLET_ROOT=" + m_root.filePath("data"),
            "PURSLET_THEME=classic",
        };
        QCOMPARE(lines, expected);
    }

    void extraEnvironmentReplacesBase()
    {
        // Extra entries replace base variables of the same name (`PATH`) and add new ones
        // (`EXTRA`).
        const auto r = sh("echo \"$PATH|$EXTRA\"", 10, {{"PATH", "/opt/tools"}, {"EXTRA", "yes"}});
        QCOMPARE(r.output, QStringLiteral("/opt/tools|yes\n"));
    }

    void themeFollowsTheSetting()
    {
        m_defaults->setTheme("forest");
        const auto r = sh("echo \"$PURSLET_THEME\"");
        // The setting is removed before the comparisons, so a failure cannot leave `forest` for
        // the slots after it. Without it the theme falls back to `classic`.
        m_defaults->remove(UserDefaults::Theme);
        QCOMPARE(r.output, QStringLiteral("forest\n"));
        QCOMPARE(sh("echo \"$PURSLET_THEME\"").output, QStringLiteral("classic\n"));
    }

    // Background work that runs an engine's tools ends before the engine goes, and reads none of the settings object,
    // which may go first: a test or a window ending while a run is under way ends cleanly.
    void anEngineGoesOnlyAfterTheRunsThatUseIt()
    {
        const QString base = m_root.filePath("lifetime");
        QDir().mkpath(base + "/tav/bin");
        auto defaults = std::make_unique<UserDefaults>(base + "/settings.ini");
        defaults->setTheme("midnight");
        // A separate engine and settings file keep the shared fixture intact while this one is
        // destroyed mid-run.
        auto engine = std::make_unique<Engine>(base + "/home", base + "/data", base + "/tav");
        engine->setUserDefaults(defaults.get());
        auto seen = std::make_shared<QString>();
        Engine* used = engine.get();
        const QString started = base + "/started";
        inBackground([used, seen, started] {
            // Started, then a pause in which the test takes the settings and the engine away.
            const auto r = used->run(QStringLiteral("/bin/sh"),
                                     {QStringLiteral("-c"), QStringLiteral(": > '%1'; sleep 0.4").arg(started)}, 10);
            *seen =
                used->run(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("echo $PURSLET_THEME")}, 10)
                    .output
                + QString::number(r.status);
        });
        // The marker file shows the first run has started, so the resets below happen while work
        // is under way.
        QTRY_VERIFY(QFile::exists(started));
        defaults.reset();
        // The settings go first, then the engine. The engine's destruction waits for the
        // background work, whose second run asks for the theme.
        engine.reset();
        QVERIFY(waitForBackgroundWork(0)); // the engine waited for the work that used it
        // `midnight` still reaches the second run and the first run's status is 0. The resets
        // neither lost the theme nor broke the run already under way.
        QCOMPARE(*seen, QStringLiteral("midnight\n0"));
    }

    void workingDirectoryIsTheDataFolder()
    {
        QCOMPARE(sh("pwd -P").output.trimmed(), QFileInfo(m_root.filePath("data")).canonicalFilePath());
    }

    void standardInputEndsAfterTheText()
    {
        // The text is written to the child's standard input, which is then closed, so `cat` ends
        // and the script goes on.
        const auto r = sh("cat; echo '<end>'", 10, {}, QByteArray("token-123\n"));
        QCOMPARE(r.output, QStringLiteral("token-123\n<end>\n"));
    }

    void noInputMeansTheNullDevice()
    {
        QElapsedTimer t;
        t.start();
        const auto r = sh("cat; echo '<end>'", 5);
        QCOMPARE(r.output, QStringLiteral("<end>\n"));
        // With no input the child reads the null device and sees end of input at once. The limit
        // sits below the 5-second time-out to prove no wait.
        QVERIFY(t.elapsed() < 4000);
    }

    void childThatNeverReadsItsInput()
    {
        // A large text the child ignores must not hang the run; it ends normally.
        const auto r = sh("echo done", 5, {}, QByteArray(1 << 20, 'x'));
        QCOMPARE(r.status, 0);
        QCOMPARE(r.output, QStringLiteral("done\n"));
    }

    void grandchildHoldingThePipeIsStoppedAtTheTimeOut()
    {
        QElapsedTimer t;
        t.start();
        // The shell backgrounds a `sleep` that keeps the output pipe open, prints its pid and
        // exits at once. The run then waits on the pipe until the time-out.
        const auto r = sh("sleep 30 & echo $!", 0.5);
        QVERIFY2(t.elapsed() < 4000, qPrintable(QString::number(t.elapsed())));
        // The direct child exited by itself: its own status stands.
        QCOMPARE(r.status, 0);
        const pid_t grandchild = r.output.trimmed().toInt();
        QVERIFY(grandchild > 0);
        QTRY_VERIFY(!running(grandchild)); // the whole group was stopped
    }

    // With `SIGTERM` ignored the child outlives the first signal. The bound shows it was still
    // killed well before its 30-second sleep ended.
    void childIgnoringSigtermIsKilled()
    {
        QElapsedTimer t;
        t.start();
        const auto r = sh("trap '' TERM; echo stubborn; sleep 30", 0.5);
        QVERIFY2(t.elapsed() < 5000, qPrintable(QString::number(t.elapsed())));
        QCOMPARE(r.status, -2);
        QCOMPARE(r.output, QStringLiteral("stubborn\n\n(timed out after 0s)"));
    }

    void tenMegabytesDoNotBlock()
    {
        // The child writes 10,485,760 `a` characters from one stream and then writes to the other,
        // so neither pipe can be left to fill.
        const auto r = sh("head -c 10485760 /dev/zero | tr '\\0' 'a'; echo; echo tail >&2", 30);
        QCOMPARE(r.status, 0);
        // That is the `a` characters plus one line feed from `echo`, then five characters for
        // `tail` and its line feed.
        QCOMPARE(r.output.size(), 10485760 + 1 + 5);
        QVERIFY(r.output.endsWith("a\ntail\n"));
    }

    void manyRunsAtOnce()
    {
        QList<QThread*> threads;
        // The list is sized up front so each thread writes only its own slot and nothing is
        // reallocated while threads run.
        QList<Engine::Result> results(8);
        for (int i = 0; i < 8; ++i) {
            threads << QThread::create(
                [this, i, &results] { results[i] = sh(QStringLiteral("sleep 0.2; echo %1").arg(i)); });
            threads.last()->start();
        }
        for (QThread* t : threads) {
            QVERIFY(t->wait(10000));
            delete t;
        }
        for (int i = 0; i < 8; ++i)
            QCOMPARE(results[i].output, QStringLiteral("%1\n").arg(i));
    }

    void pythonToolsRunIsolatedFromTheTavFolder()
    {
        // `-I` comes first, then the script under the tav folder's `bin`, then the arguments
        // unchanged, one list entry each.
        QCOMPARE(m_engine->pyArguments("gen_today.py", {"a b", "--json"}),
                 QStringList({"-I", m_root.filePath("tav") + "/bin/gen_today.py", "a b", "--json"}));
        QFile f(m_root.filePath("tav/bin/echo_args.py"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("import sys, json\nprint('progress')\nprint(json.dumps(sys.argv[1:] + [sys.flags.isolated]))\n");
        f.close();
        const auto r = m_engine->py("echo_args.py", {"one two", "$HOME"}, 10);
        QCOMPARE(r.status, 0);
        // `$HOME` arrives literally, since no shell sits in between. The final `1` is
        // `sys.flags.isolated`, confirming `-I` took effect.
        QCOMPARE(r.output, QStringLiteral("progress\n[\"one two\", \"$HOME\", 1]\n"));
        // `toolJSON` skips the `progress` line and reads the list from its first bracket: `x` plus
        // the isolation flag makes two elements.
        const auto reply = m_engine->toolJSON("echo_args.py", {"x"});
        QVERIFY(reply.has_value());
        QCOMPARE(reply->toArray().size(), 2);
        // A missing script gives no value rather than a partial reply.
        QVERIFY(!m_engine->toolJSON("missing_tool.py", {}).has_value());
    }
};

QTEST_GUILESS_MAIN(TstRunner)
#include "tst_runner.moc"
