/*
 * Packs the application's data into one file to carry to another device. packForDevice first
 * sweeps leftover send folders, then makes a private, locked folder with a UUID name under the
 * temp root. It runs the pack tool to write the file there and reads the tool's JSON summary into
 * Packed. The returned FolderLock keeps the folder held while the caller uses the file.
 * sweepSendFolders removes only folders with that exact name pattern, leaving removeUnheldFolder
 * to judge each one with isPackingFile. saveCopy then copies the packed file to the place the
 * person chose.
 */
#include "core/Packing.h"

#include "engine/Engine.h"
#include "engine/ToolCommands.h"
#include "platform/Files.h"
#include "platform/Json.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QSysInfo>
#include <QUuid>

// Every count and both flags are required; a reply missing any of them fails as a whole.
std::optional<Packed> Packed::fromJson(const QByteArray& utf8)
{
    const auto value = Json::parse(utf8);
    if (!value || !value->isObject())
        return std::nullopt;
    Json::ObjectReader r(*value);
    Packed p;
    p.files = r.integer(QStringLiteral("files"));
    p.transactions = r.integer(QStringLiteral("transactions"));
    p.statements = r.integer(QStringLiteral("statements"));
    p.bytes = r.integer(QStringLiteral("bytes"));
    p.hasBudget = r.boolean(QStringLiteral("has_budget"));
    p.hasFeed = r.boolean(QStringLiteral("has_feed"));
    if (!r.ok())
        return std::nullopt;
    return p;
}

// A blank name becomes "Computer", and each '/' becomes '-' so the host cannot add a folder level
// to the file name. Example: "Home/PC" gives "Home-PC".
static QString hostPart(const QString& hostName)
{
    QString host = hostName.trimmed().isEmpty() ? QStringLiteral("Computer") : hostName;
    host.replace(QLatin1Char('/'), QLatin1Char('-'));
    return host;
}

// The host part is followed by a space and the day in yyyy-MM-dd form, which is the shape
// isPackingFile matches.
QString deviceFileName(const QString& hostName, const QDate& day)
{
    return QStringLiteral("Purslet data from ") + hostPart(hostName) + QLatin1Char(' ')
           + day.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(".purslet");
}

QString localHostName()
{
    // The pretty name people give the machine, where the desktop keeps one, else its host name.
    QFile info(QStringLiteral("/etc/machine-info"));
    if (info.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : info.readAll().split('\n')) {
            if (line.startsWith("PRETTY_HOSTNAME=")) {
                // 16 is the length of "PRETTY_HOSTNAME=". Double quotes are removed only when they
                // appear at both ends.
                QString name = QString::fromUtf8(line.mid(16)).trimmed();
                if (name.size() >= 2 && name.startsWith(QLatin1Char('"')) && name.endsWith(QLatin1Char('"')))
                    name = name.mid(1, name.size() - 2);
                if (!name.isEmpty())
                    return name;
            }
        }
    }
    // Reached when the file is missing or unreadable, or when it gives no non-empty pretty name.
    return QSysInfo::machineHostName();
}

QString packedSummaryLine(const Packed& p)
{
    QString line = QString::number(p.transactions) + QStringLiteral(" transactions, ") + QString::number(p.statements)
                   + QStringLiteral(" imported statement");
    // Example: 1 gives "1 imported statement", while 0 or 3 give the plural.
    if (p.statements != 1)
        line += QLatin1Char('s');
    if (p.hasBudget)
        line += QStringLiteral(", your budget");
    line += QStringLiteral(", plans, cards and category rules — ");
    // SI units with one decimal in the current locale, so 1500000 bytes shows as about 1.5 MB.
    line += QLocale().formattedDataSize(p.bytes, 1, QLocale::DataSizeSIFormat);
    return line;
}

static QString lastNonEmptyLine(const QString& output)
{
    const QStringList lines = output.split(QLatin1Char('\n'));
    // Walks from the end, so the empty piece after a trailing newline is skipped and the tool's
    // last message is found.
    for (auto it = lines.crbegin(); it != lines.crend(); ++it) {
        if (!it->isEmpty())
            return *it;
    }
    return {};
}

PackOutcome packForDevice(const Engine& engine)
{
    // Fills in the local host name, today's date and the system temp folder for the overload
    // below.
    return packForDevice(engine, localHostName(), QDate::currentDate(), QDir::tempPath());
}

namespace {

const QString kSendFolderLead = QStringLiteral("purslet-send-");

// A folder name packForDevice gives: the lead and a UUID in upper case, nothing else.
bool isSendFolderName(const QString& name)
{
    // Matches only the upper-case form packForDevice makes. A lower-case or braced UUID, or
    // anything after it, does not match.
    static const QRegularExpression re(
        QStringLiteral("^purslet-send-[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\z"));
    return re.match(name).hasMatch();
}

// What a packing puts in its folder: the packed file and the writer's temporary files.
bool isPackingFile(const QString& name)
{
    static const QRegularExpression packed(
        QStringLiteral("^Purslet data from .+ [0-9]{4}-[0-9]{2}-[0-9]{2}\\.purslet\\z"));
    return packed.match(name).hasMatch() || isPrivateTempName(name);
}

} // namespace

QStringList sweepSendFolders(const QString& tempRoot)
{
    QStringList removed;
    // The wildcard only narrows the listing; isSendFolderName makes the exact check. The names
    // removed are returned, and packForDevice ignores them.
    const QStringList names = QDir(tempRoot).entryList({kSendFolderLead + QLatin1Char('*')},
                                                       QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QString& name : names) {
        if (isSendFolderName(name) && removeUnheldFolder(QDir(tempRoot).filePath(name), isPackingFile))
            removed << name;
    }
    return removed;
}

PackOutcome packForDevice(const Engine& engine, const QString& hostName, const QDate& day, const QString& tempRoot)
{
    // The sweep runs before this call makes its own folder, so the new folder is never part of it.
    sweepSendFolders(tempRoot);
    QString folder;
    std::shared_ptr<FolderLock> held;
    // Up to five fresh UUID names are tried until one folder is both made and locked.
    for (int tries = 0; tries < 5 && !held; ++tries) {
        folder =
            QDir(tempRoot).filePath(kSendFolderLead + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper());
        if (makePrivateDir(folder))
            held = FolderLock::take(folder);
    }
    const QString file = QDir(folder).filePath(deviceFileName(hostName, day));

    const Engine::Result result = engine.runTool(ToolCommands::pack(file, hostPart(hostName)));
    // The summary is read from the output's first '{' onward, so lines printed before it are
    // ignored.
    const qsizetype brace = result.output.indexOf(QLatin1Char('{'));
    if (result.status == 0 && brace >= 0) {
        if (const auto packed = Packed::fromJson(result.output.mid(brace).toUtf8()))
            return {file, packed, QString(), held};
    }
    // On any failure the folder and whatever the tool left in it are removed, and no lock is
    // returned.
    QDir(folder).removeRecursively();
    QString message = lastNonEmptyLine(result.output);
    if (message.isEmpty())
        message = QStringLiteral("could not pack the data");
    return {QString(), std::nullopt, message, nullptr};
}

bool saveCopy(const QString& source, const QString& target, QString* error)
{
    // A folder at the target is refused before any copy, with a message that gives only the chosen
    // name.
    const QString name = QFileInfo(target).fileName();
    if (QFileInfo(target).isDir()) {
        *error = QStringLiteral("“%1” is a folder — choose another name.").arg(name);
        return false;
    }
    QString why;
    if (!copyFileAtomically(source, target, &why)) {
        // the reason without the path, which the person just chose
        const qsizetype colon = why.lastIndexOf(QStringLiteral(": "));
        *error = QStringLiteral("could not save “%1”: %2").arg(name, colon >= 0 ? why.mid(colon + 2) : why);
        return false;
    }
    return true;
}
