/*
 * Checks the parsers that pull a reply out of a tool's printed output, the mapping from that
 * output to a sentence for the user, and the consistency of the error-code table. Each `_data`
 * slot fills a table whose rows QtTest feeds one by one to the slot of the same name without the
 * suffix; that slot fetches the columns and compares. The rows pin the edge cases: text before or
 * after the JSON, a brace or bracket hidden in a progress line, non-zero statuses, time-out notes
 * and several codes at once. The last two slots tie `ToolErrors` to the Python tools in the source
 * tree and to the runner's own time-out note.
 */
#include "engine/Engine.h"
#include "engine/ToolErrors.h"
#include "engine/ToolReplies.h"

#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QSet>
#include <QtTest>

using namespace ToolReplies;

class TstReplies : public QObject
{
    Q_OBJECT
private slots:
    // The JSON reply read through toolJSON.
    void fromFirstBracket_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("output");
        QTest::addColumn<QString>("reply"); // compact JSON, or empty for none
        QTest::newRow("progress line then a list") << 0 << "reading 3 files\n[\"a\", \"b\"]\n"
                                                   << R"(["a","b"])";
        QTest::newRow("brace in a progress line") << 0 << "note {draft}\n[\"a\"]"
                                                  << "";
        QTest::newRow("word after the list") << 0 << "[\"a\"] done"
                                             << "";
        QTest::newRow("valid JSON but status 1") << 1 << "[\"a\"]"
                                                 << "";
        QTest::newRow("bracket before brace wins") << 0 << "[{\"k\":1}]"
                                                   << R"([{"k":1}])";
        QTest::newRow("no bracket at all") << 0 << "nothing to say"
                                           << "";
        QTest::newRow("empty object") << 0 << "{}"
                                      << "{}";
        // Status -2 is the runner's time-out. Even the `[1]` before the note is rejected, since
        // only status 0 is accepted.
        QTest::newRow("timed out") << -2 << "[1]\n(timed out after 60s)"
                                   << "";
    }
    void fromFirstBracket()
    {
        QFETCH(int, status);
        QFETCH(QString, output);
        QFETCH(QString, reply);
        const auto v = ToolReplies::fromFirstBracket(status, output);
        // An empty `reply` column means no value is expected at all.
        QCOMPARE(v.has_value(), !reply.isEmpty());
        if (v) {
            // QJsonDocument holds one array or one object, so the value is wrapped by its kind
            // before compact serialisation.
            const QJsonDocument d = v->isArray() ? QJsonDocument(v->toArray()) : QJsonDocument(v->toObject());
            QCOMPARE(QString::fromUtf8(d.toJson(QJsonDocument::Compact)), reply);
        }
    }

    // Import replies: from the first brace, whatever the status.
    void fromFirstBrace_data()
    {
        QTest::addColumn<QString>("output");
        QTest::addColumn<bool>("ok");
        QTest::newRow("progress lines without a brace")
            << "reading\nchecking\n{\"file\":\"a.csv\",\"ok\":false}" << true;
        QTest::newRow("progress line holding a brace") << "set {x}\n{\"file\":\"a.csv\"}" << false;
        // With no `{` the text taken is empty, and an empty text is not valid JSON.
        QTest::newRow("no brace: the empty text fails") << "[1,2]" << false;
        QTest::newRow("white space after") << "{\"ok\":true}\n\n  " << true;
    }
    void fromFirstBrace()
    {
        QFETCH(QString, output);
        QFETCH(bool, ok);
        QCOMPARE(ToolReplies::fromFirstBrace(output).has_value(), ok);
    }

    void afterSuccessNeedsStatusZero()
    {
        // Leading progress lines are skipped as with `fromFirstBrace`, but a status of 1 fails
        // even when the JSON is fine.
        QVERIFY(fromFirstBraceAfterSuccess(0, "packing\n{\"path\":\"x\"}").has_value());
        QVERIFY(!fromFirstBraceAfterSuccess(1, "{\"path\":\"x\"}").has_value());
        QVERIFY(!fromFirstBraceAfterSuccess(0, "no reply").has_value());
    }

    void listFromFirstBracket()
    {
        // Parsing starts at the first `[` and yields the array's elements; the `->size()` of 1
        // counts the single object.
        QCOMPARE(ToolReplies::listFromFirstBracket("warning: old file\n[{\"id\":\"classic\"}]")->size(), 1);
        QVERIFY(!ToolReplies::listFromFirstBracket("no list here").has_value());
        // An unclosed list fails rather than yielding a partial result.
        QVERIFY(!ToolReplies::listFromFirstBracket("[1, 2").has_value());
    }

    void wholeOutput_data()
    {
        QTest::addColumn<QString>("output");
        QTest::addColumn<bool>("ok");
        QTest::newRow("just the JSON") << "{\"suggestions\":[]}\n" << true;
        // Unlike the readers above, `wholeOutput` skips nothing: any text outside the JSON other
        // than white space fails.
        QTest::newRow("warning line before the JSON") << "warning: slow\n{\"suggestions\":[]}" << false;
        QTest::newRow("text after the JSON") << "{\"a\":1}\nbye" << false;
    }
    void wholeOutput()
    {
        QFETCH(QString, output);
        QFETCH(bool, ok);
        QCOMPARE(ToolReplies::wholeOutput(output).has_value(), ok);
    }

    void linkAnswer_data()
    {
        QTest::addColumn<QString>("output");
        QTest::addColumn<bool>("linked");
        QTest::addColumn<bool>("answered"); // the tool ran: the interpreter works
        // `linkAnswer` looks for a line reading exactly `access URL: configured`, on any line,
        // even after an error line.
        QTest::newRow("configured") << "access URL: configured\nlast pull: never" << true << true;
        QTest::newRow("configured despite a failing status line") << "error: x\naccess URL: configured" << true << true;
        // Matching is case-sensitive: this row counts as neither linked nor answered.
        QTest::newRow("other case") << "Access URL: Configured" << false << false;
        // The tool answered that no link exists, so `statusAnswered` is true while `linkAnswer` is
        // false.
        QTest::newRow("not configured") << "no access URL configured" << false << true;
        QTest::newRow("interpreter broken")
            << "Traceback (most recent call last):\n  File \"<frozen site>\"" << false << false;
        QTest::newRow("could not start") << "could not start /usr/bin/python3: No such file or directory" << false
                                         << false;
        QTest::newRow("timed out") << "\n(timed out after 10s)" << false << false;
    }
    void linkAnswer()
    {
        QFETCH(QString, output);
        QFETCH(bool, linked);
        QFETCH(bool, answered);
        QCOMPARE(ToolReplies::linkAnswer(output), linked);
        QCOMPARE(ToolReplies::statusAnswered(output), answered);
    }

    void newAccounts_data()
    {
        QTest::addColumn<QString>("output");
        QTest::addColumn<int>("count");
        QTest::newRow("marker then object")
            << "pulled\nNEW ACCOUNTS FOUND\n{\"ACT-1\": \"Chase Sapphire\"}\nname them" << 1;
        QTest::newRow("no marker") << "{\"ACT-1\": \"x\"}" << 0;
        QTest::newRow("brace before the marker ignored")
            << "{\"old\": 1}\nNEW ACCOUNTS FOUND\n{\"A\": \"x\", \"B\": \"y\"}" << 2;
        // No braces, a `}` ahead of the `{`, or a value that is not a string all give an empty
        // result rather than a partial one.
        QTest::newRow("missing braces") << "NEW ACCOUNTS FOUND\nnone" << 0;
        QTest::newRow("last brace before first") << "NEW ACCOUNTS FOUND } {" << 0;
        QTest::newRow("not all texts") << "NEW ACCOUNTS FOUND {\"A\": 3}" << 0;
    }
    void newAccounts()
    {
        QFETCH(QString, output);
        QFETCH(int, count);
        QCOMPARE(ToolReplies::newAccounts(output).size(), count);
    }

    void ingestRowCount_data()
    {
        QTest::addColumn<QString>("output");
        QTest::addColumn<int>("rows");
        // Trailing empty lines are skipped, so the last line with text is read and its first word
        // taken as the count.
        QTest::newRow("count then empty lines") << "checking\n3 rows would be added\n\n\n" << 3;
        QTest::newRow("first word not a number") << "some rows would be added" << 0;
        // The last line with text is `done`, which has no leading number, so the count is 0 even
        // though an earlier line has one.
        QTest::newRow("last line says something else") << "3 rows would be added\ndone" << 0;
        QTest::newRow("empty output") << "" << 0;
        // Leading blanks before the number are tolerated.
        QTest::newRow("leading blanks on the last line") << "x\n   12 would be added" << 12;
    }
    void ingestRowCount()
    {
        QFETCH(QString, output);
        QFETCH(int, rows);
        QCOMPARE(ToolReplies::ingestRowCount(output), rows);
    }

    void failureLine_data()
    {
        QTest::addColumn<QString>("output");
        QTest::addColumn<QString>("line");
        QTest::newRow("last line with text") << "a\nb\n\n"
                                             << "b";
        QTest::newRow("empty gives the fallback") << ""
                                                  << "failed";
        QTest::newRow("only line feeds give the fallback") << "\n\n"
                                                           << "failed";
        // A line of spaces is not empty, so it is returned as it stands, blanks and all.
        QTest::newRow("a line of blanks counts") << "a\n   \n"
                                                 << "   ";
    }
    void failureLine()
    {
        QFETCH(QString, output);
        QFETCH(QString, line);
        QCOMPARE(ToolReplies::failureLine(output, "failed"), line);
    }

    void friendly_data()
    {
        QTest::addColumn<QString>("output");
        QTest::addColumn<QString>("sentence");
        // A line `code: <name>` picks the sentence from the `ToolErrors` table. Otherwise the
        // tool's own last line with text is shown.
        QTest::newRow("not linked") << "code: not-linked\nno access URL configured"
                                    << "Not linked yet — paste your SimpleFIN setup token under Setup.";
        // The new-accounts code is chosen even though the output also ends with the runner's
        // time-out note.
        QTest::newRow("new accounts win over a time-out")
            << "code: new-accounts\nNEW ACCOUNTS FOUND\n{}\n(timed out after 180s)"
            << "New account(s) found at the bank — name them under Setup → Name accounts….";
        QTest::newRow("runner time-out note") << "partial\n(timed out after 60s)"
                                              << "SimpleFIN took too long to answer. Try Refresh again in a minute.";
        QTest::newRow("plan file typo")
            << "code: plan-unreadable\ntav.json has a JSON error at line 3, column 5: x"
            << "The plan file (tav.json) has a typo the engine can't read. Fix that line in a "
               "text editor (Actions → Open Data Folder), then Settings → Revert. The app "
               "won't save over it until it reads cleanly.";
        // The host name comes from `Engine::bankFeedHost()`, so this row holds whatever that
        // function returns.
        QTest::newRow("no banks at the bridge")
            << "code: no-banks\nNO banks are connected at bridge yet"
            << "Linked, but no banks are connected yet at " + Engine::bankFeedHost() + ".";
        // Without a code line nothing in the text is searched, so the last line stands.
        QTest::newRow("the sentence's words are not searched") << "HTTP 403 forbidden\nlast words"
                                                               << "last words";
        QTest::newRow("a known sentence without its code reads as it stands") << "fetch failed: dns"
                                                                              << "fetch failed: dns";
        QTest::newRow("a code the table does not hold: the tool's sentence") << "code: write-failed\ndisk full"
                                                                             << "disk full";
        // A code line counts only when `code:` opens the line.
        QTest::newRow("a code line must stand alone") << "see code: not-linked\nlast words"
                                                      << "last words";
        // The time-out note is recognised only as the end of the output.
        QTest::newRow("the time-out note must end the output") << "(timed out after 60s)\nlast words"
                                                               << "last words";
        QTest::newRow("several line feeds at the end") << "one\ntwo\n\n\n"
                                                       << "two";
        QTest::newRow("last line of blanks") << "one\n   "
                                             << "   ";
        // Empty output gives the engine's own fallback, not the empty string.
        QTest::newRow("empty output") << ""
                                      << "Something went wrong — see the log.";
        QTest::newRow("launch failure returned whole") << "could not start /usr/bin/python3: No such file or directory"
                                                       << "could not start /usr/bin/python3: No such file or directory";
        QTest::newRow("fetch failed")
            << "code: feed-unreachable\nfetch failed: dns"
            << "Could not reach SimpleFIN Bridge. Check the internet connection and try again.";
        QTest::newRow("checking unknown")
            << "code: checking-unknown\nbalances file has no row for checking account 'C'"
            << "Which account is your checking? Pick it under Setup → Which one is checking (or Settings → General).";
        // Both codes appear, and the duplicate-names sentence wins though its code comes second:
        // precedence follows the table's order, not the output's.
        QTest::newRow("two codes: the table's order decides")
            << "code: feed-unreachable\nfetch failed\ncode: duplicate-account-names\ntwo feed accounts share the same "
               "name"
            << "Two accounts have the same name — give each its own under Setup → Name accounts….";
    }
    void friendly()
    {
        QFETCH(QString, output);
        QFETCH(QString, sentence);
        QCOMPARE(Engine::friendly(output), sentence);
    }

    // Every code the application tells apart is one some tool gives (the runner's own time-out aside): a code the
    // tools no longer give would leave its message unreachable.
    void everyMappedCodeIsGivenByATool()
    {
        QString tools;
        // `PURSLET_SOURCE_DIR` is a compile-time string pasted in front of the path, so the source
        // tree's tools are searched, not an installed copy.
        QDirIterator it(QStringLiteral(PURSLET_SOURCE_DIR "/tav/bin"), {QStringLiteral("*.py")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile f(it.next());
            QVERIFY(f.open(QIODevice::ReadOnly));
            tools += QString::fromUtf8(f.readAll());
        }
        // An empty concatenation would mean no tool file was found, and the search below would
        // then say nothing about the tools.
        QVERIFY(!tools.isEmpty());
        QSet<QString> seen;
        for (const ToolErrors::Message& m : ToolErrors::messages()) {
            // A code mapped twice would leave one of its two messages unreachable, whatever the
            // tools give.
            QVERIFY2(!seen.contains(m.code), qPrintable(m.code + " is mapped twice"));
            seen.insert(m.code);
            // The time-out code is written by the runner, not by any tool, so it is not searched
            // for.
            if (m.code == QLatin1String(ToolErrors::TimedOut))
                continue;
            // A code counts as given when it appears as a double-quoted string literal somewhere
            // in the tools' source.
            QVERIFY2(tools.contains(QLatin1Char('"') + m.code + QLatin1Char('"')),
                     qPrintable(m.code + " is given by no tool in tav/bin"));
        }
    }

    // The runner's time-out note is read back as its code.
    void timeOutNoteReadsAsItsCode()
    {
        // `timeOutNote(60)` is appended after a partial line, and `codes` reports only the
        // time-out code for it.
        QCOMPARE(ToolErrors::codes(QStringLiteral("partial\n") + ToolErrors::timeOutNote(60)),
                 QStringList{QString::fromLatin1(ToolErrors::TimedOut)});
        // Codes are listed in their order in the output, and may hold digits and hyphens.
        QCOMPARE(ToolErrors::codes(QStringLiteral("code: a\nx\ncode: b-2\ny")), (QStringList{"a", "b-2"}));
    }
};

QTEST_GUILESS_MAIN(TstReplies)
#include "tst_replies.moc"
