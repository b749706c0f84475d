/*
 * Turns a tool's output into the sentence the person reads, keyed on machine codes rather than
 * wording. codes collects each line that is exactly "code: " plus a well-formed code. It then adds
 * TimedOut when the last line is the runner's note. message takes the first table row whose code
 * was collected, and otherwise falls back to ToolReplies::failureLine.
 */
#include "engine/ToolErrors.h"

#include "engine/Engine.h"
#include "engine/ToolReplies.h"

#include <QRegularExpression>

namespace ToolErrors {

namespace {

const QString kCodePrefix = QStringLiteral("code: ");

bool isCode(QStringView text)
{
    // Lower-case letters and digits in groups joined by single hyphens: "feed-timeout" passes,
    // "Feed-Timeout", "feed--timeout" and "feed-" do not. The expression is built once, on first
    // use.
    static const QRegularExpression code(QStringLiteral("^[a-z0-9]+(-[a-z0-9]+)*$"));
    return code.match(text.toString()).hasMatch();
}

} // namespace

QString timeOutNote(qint64 seconds)
{
    return QStringLiteral("(timed out after %1s)").arg(seconds);
}

QStringList codes(const QString& output)
{
    QStringList found;
    const QStringList lines = ToolReplies::nonEmptyLines(output);
    for (const QString& line : lines) {
        // The prefix must open the line and the code must fill the rest of it, so " code:
        // not-linked" and "code: not-linked." count for nothing; a carriage return left at a
        // line's end also fails the match.
        if (line.startsWith(kCodePrefix) && isCode(QStringView(line).mid(kCodePrefix.size())))
            found << line.mid(kCodePrefix.size());
    }
    static const QRegularExpression note(QStringLiteral("^\\(timed out after \\d+s\\)$"));
    // Only the last non-empty line can carry the note, matching the way the runner appends it at
    // the end.
    if (!lines.isEmpty() && note.match(lines.last()).hasMatch())
        found << QString::fromLatin1(TimedOut);
    return found;
}

const QList<Message>& messages()
{
    // Shared by the runner's TimedOut and the tool's own feed-timeout, so both read alike.
    static const QString tooLong = QStringLiteral("SimpleFIN took too long to answer. Try Refresh again in a minute.");
    // Built once, on the first call, so the host named in the no-banks sentence is the one
    // Engine::bankFeedHost() gave then.
    static const QList<Message> table{
        {QStringLiteral("not-linked"),
         QStringLiteral("Not linked yet — paste your SimpleFIN setup token under Setup.")},
        {QStringLiteral("checking-unknown"),
         QStringLiteral("Which account is your checking? Pick it under Setup → Which one is checking (or Settings → "
                        "General).")},
        {QStringLiteral("duplicate-account-names"),
         QStringLiteral("Two accounts have the same name — give each its own under Setup → Name accounts….")},
        {QStringLiteral("plan-unreadable"),
         QStringLiteral("The plan file (tav.json) has a typo the engine can't read. Fix that line in a text editor "
                        "(Actions → Open Data Folder), then Settings → Revert. The app won't save over it until it "
                        "reads cleanly.")},
        {QStringLiteral("new-accounts"),
         QStringLiteral("New account(s) found at the bank — name them under Setup → Name accounts….")},
        {QStringLiteral("no-balances"),
         QStringLiteral(
             "Nothing to draw yet — link a bank under Setup, or import a statement (+ → Import statements…).")},
        {QString::fromLatin1(TimedOut), tooLong},
        {QStringLiteral("feed-timeout"), tooLong},
        {QStringLiteral("feed-refused"),
         QStringLiteral("SimpleFIN rejected the link. Make a new setup token and link again.")},
        {QStringLiteral("no-banks"),
         QStringLiteral("Linked, but no banks are connected yet at %1.").arg(Engine::bankFeedHost())},
        {QStringLiteral("feed-unreachable"),
         QStringLiteral("Could not reach SimpleFIN Bridge. Check the internet connection and try again.")},
    };
    return table;
}

QString message(const QString& output, const QString& fallback)
{
    const QStringList carried = codes(output);
    // Walks the table, not the codes found, so precedence is the table's order: an output carrying
    // feed-timeout before not-linked still reads as not-linked.
    for (const Message& m : messages()) {
        if (carried.contains(m.code))
            return m.sentence;
    }
    return ToolReplies::failureLine(output, fallback);
}

} // namespace ToolErrors
