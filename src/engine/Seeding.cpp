// The files a data folder needs before anything reads it: the plan file, the account names and the assistant folder.

#include "engine/Engine.h"

#include "platform/Files.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// Builds the plan written into a new data folder: one scenario A with no events, every list empty,
// both daily amounts zero and a horizon of 150 days.
QByteArray defaultPlanFile()
{
    QJsonObject scenarioA{{QStringLiteral("label"), QStringLiteral("as things are")},
                          {QStringLiteral("events"), QJsonArray()}};
    QJsonObject plan{
        {QStringLiteral("title"), QStringLiteral("Where the money is")},
        {QStringLiteral("checking_account"), QStringLiteral("Checking")},
        {QStringLiteral("spark_order"), QJsonArray()},
        {QStringLiteral("cards"), QJsonArray()},
        {QStringLiteral("watch"), QJsonArray()},
        {QStringLiteral("monthly"), QJsonArray()},
        {QStringLiteral("daily_subs"), 0},
        {QStringLiteral("daily_variable"), 0},
        {QStringLiteral("incomes"), QJsonArray()},
        {QStringLiteral("recurring_income"), QJsonArray()},
        {QStringLiteral("milestones"), QJsonArray()},
        {QStringLiteral("horizon_days"), 150},
        {QStringLiteral("scenarios"), QJsonObject{{QStringLiteral("A"), scenarioA}}},
        {QStringLiteral("estimates"), QJsonObject()},
    };
    // QJsonObject keeps its keys sorted, so the file comes out with sorted keys.
    return QJsonDocument(plan).toJson(QJsonDocument::Indented);
}

} // namespace

// Only tav.json and accounts.json are created here, each checked on its own, so a folder that has
// one still gets the other.
void Engine::seedDefaults()
{
    // An existing file is never touched, whatever it holds.
    const QString plan = m_dataDir + QStringLiteral("/tav.json");
    // QFileInfo::exists follows links and reports a dangling link as missing; the isSymLink test
    // keeps such a link from being written over as well.
    if (!QFileInfo::exists(plan) && !QFileInfo(plan).isSymLink())
        writeFileAtomically(plan, defaultPlanFile());
    const QString names = m_dataDir + QStringLiteral("/accounts.json");
    if (!QFileInfo::exists(names) && !QFileInfo(names).isSymLink())
        writeFileAtomically(names, QByteArrayLiteral("{}\n"));
}

QString Engine::shellQuoted(const QString& path)
{
    // Inside single quotes bash interprets nothing; a single quote itself is closed, escaped and reopened.
    QString quoted = path;
    // For it's the result is 'it'\''s': the quote ends, an escaped quote follows, and a new quoted
    // part starts.
    quoted.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

QByteArray Engine::wrapperScript(const QString& dataDir, const QString& tavDir)
{
    QString script;
    script += QStringLiteral("#!/bin/bash\n");
    script += QStringLiteral("# runs the Purslet tool against this data folder — written by the app, safe to re-run\n");
    // The data folder reaches the tool through PURSLET_ROOT; exec replaces the shell with the
    // tool, and "$@" passes each argument on whole, blanks included.
    script += QStringLiteral("export PURSLET_ROOT=") + shellQuoted(dataDir) + QLatin1Char('\n');
    script += QStringLiteral("exec ") + shellQuoted(tavDir + QStringLiteral("/purslet")) + QStringLiteral(" \"$@\"\n");
    return script.toUtf8();
}

QString Engine::assistantPrompt(const QString& dataDir)
{
    // The paths go into the text as they are, unquoted, unlike in the wrapper script.
    return QStringLiteral("Read ") + dataDir + QStringLiteral("/ai")
           + QStringLiteral("/README.md first — it explains the files in ") + dataDir
           + QStringLiteral(" and the one tool to use.\n")
           + QStringLiteral(
               "Then run `./purslet cards suggest --json` from that folder and propose 4–6 cards that would "
               "make my spending easier to see (a card = a named bucket with match words / categories). "
               "Preview each rule before adding it, add the ones you're confident in with `./purslet cards "
               "add`, and tell me what each one caught: rows, total out and in, the biggest item, anything "
               "you'd take off.");
}

void Engine::writeAIFolder()
{
    const QString ai = aiDir();
    makePrivateDir(ai);

    QFile notes(m_tavDir + QStringLiteral("/docs/AI.md"));
    // When docs/AI.md cannot be opened, no README is written and any earlier one stays; the script
    // and the prompt are written either way.
    if (notes.open(QIODevice::ReadOnly)) {
        const QByteArray text = notes.readAll();
        // The README is the notes unchanged, behind one HTML comment naming the data folder, which
        // rendered Markdown does not show.
        const QByteArray readme =
            (QStringLiteral("<!-- written by Purslet · data folder: ") + m_dataDir + QStringLiteral(" -->\n\n"))
                .toUtf8()
            + text;
        writeFileAtomically(ai + QStringLiteral("/README.md"), readme);
    }
    // Written with 0700 from the start; the rename replaces a file of any other mode.
    writeFileAtomically(ai + QStringLiteral("/purslet"), wrapperScript(m_dataDir, m_tavDir), nullptr, 0700);
    // Rewritten on each call, so the prompt always names the current data folder.
    writeFileAtomically(ai + QStringLiteral("/prompt.txt"), assistantPrompt(m_dataDir).toUtf8());
}
