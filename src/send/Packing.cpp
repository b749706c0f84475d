/*
 * Packs the data for another device by running the engine's transfer tool into a fresh private
 * folder under the temporary folder, then reads the tool's JSON summary out of its output.
 * packForDevice builds the file name from hostPart and the date, runs the tool, parses everything
 * from the first brace, and removes the folder on any failure. The other helpers give the
 * machine's name, the sheet's summary line and a copy of the packed file at a chosen place.
 */
#include "send/Packing.h"

#include "engine/Engine.h"
#include "engine/ToolCommands.h"
#include "platform/Files.h"
#include "platform/Json.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSaveFile>
#include <QStandardPaths>
#include <QSysInfo>
#include <QUuid>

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
    // ok() is checked once, after all six reads, so one missing key or wrong type rejects the
    // whole reply.
    if (!r.ok())
        return std::nullopt;
    return p;
}

static QString hostPart(const QString& hostName)
{
    // A blank or all-space name becomes "Computer"; any other name is kept untrimmed. Slashes
    // become dashes so the name cannot split the file's path: "home/den" gives "home-den".
    QString host = hostName.trimmed().isEmpty() ? QStringLiteral("Computer") : hostName;
    host.replace(QLatin1Char('/'), QLatin1Char('-'));
    return host;
}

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
                // mid(16) drops the 16-character "PRETTY_HOSTNAME=" prefix. Quotes are stripped
                // only when both ends have one, so "\"Den PC\"" gives Den PC. An empty value moves
                // on to later lines, then to the host name.
                QString name = QString::fromUtf8(line.mid(16)).trimmed();
                if (name.size() >= 2 && name.startsWith(QLatin1Char('"')) && name.endsWith(QLatin1Char('"')))
                    name = name.mid(1, name.size() - 2);
                if (!name.isEmpty())
                    return name;
            }
        }
    }
    return QSysInfo::machineHostName();
}

QString packedSummaryLine(const Packed& p)
{
    QString line = QString::number(p.transactions) + QStringLiteral(" transactions, ") + QString::number(p.statements)
        + QStringLiteral(" imported statement");
    // Singular for exactly one statement; 0 and 2 both take the plural.
    if (p.statements != 1)
        line += QLatin1Char('s');
    if (p.hasBudget)
        line += QStringLiteral(", your budget");
    line += QStringLiteral(", plans, cards and category rules — ");
    // Sized in powers of 1000 with one decimal, in the current locale's format.
    line += QLocale().formattedDataSize(p.bytes, 1, QLocale::DataSizeSIFormat);
    return line;
}

static QString lastNonEmptyLine(const QString& output)
{
    const QStringList lines = output.split(QLatin1Char('\n'));
    // Read from the end, so trailing newlines do not leave the message empty.
    for (auto it = lines.crbegin(); it != lines.crend(); ++it) {
        if (!it->isEmpty())
            return *it;
    }
    return {};
}

PackOutcome packForDevice(const Engine& engine)
{
    return packForDevice(engine, localHostName(), QDate::currentDate(), QDir::tempPath());
}

PackOutcome packForDevice(const Engine& engine, const QString& hostName, const QDate& day, const QString& tempRoot)
{
    // The uppercase UUID without braces gives each packing a folder of its own, so two packings
    // never share a file.
    const QString folder = QDir(tempRoot).filePath(
        QStringLiteral("purslet-send-") + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper());
    makePrivateDir(folder);
    const QString file = QDir(folder).filePath(deviceFileName(hostName, day));

    // The tool is given the same sanitised host part that goes into the file name.
    const Engine::Result result = engine.runTool(ToolCommands::pack(file, hostPart(hostName)));
    // The tool may print lines before its JSON, so parsing starts at the first brace. A nonzero
    // status, no brace or a reply fromJson rejects all end in the failure path below.
    const qsizetype brace = result.output.indexOf(QLatin1Char('{'));
    if (result.status == 0 && brace >= 0) {
        if (const auto packed = Packed::fromJson(result.output.mid(brace).toUtf8()))
            return {file, packed, QString()};
    }
    // The folder goes on every failure, and the tool's last non-empty line becomes the reason;
    // with no output the generic message stands.
    QDir(folder).removeRecursively();
    QString message = lastNonEmptyLine(result.output);
    if (message.isEmpty())
        message = QStringLiteral("could not pack the data");
    return {QString(), std::nullopt, message};
}

bool saveCopy(const QString& source, const QString& target, QString* error)
{
    // Checked before anything is opened, so a folder at the target is never opened or replaced.
    if (QFileInfo(target).isDir()) {
        *error = QStringLiteral("“%1” is a folder — choose another name.").arg(QFileInfo(target).fileName());
        return false;
    }
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("could not read the packed file: ") + in.errorString();
        return false;
    }
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly)) {
        *error = QStringLiteral("could not save “%1”: %2").arg(QFileInfo(target).fileName(), out.errorString());
        return false;
    }
    // Owner read and write only, as for the private folder the packed file came from.
    out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    while (!in.atEnd()) {
        // Read in 1 MiB chunks. An empty read before the end counts as a read error and a short
        // write as a write error; cancelWriting() drops the temporary file, so whatever was at the
        // target stays as it was.
        const QByteArray chunk = in.read(1 << 20);
        if (chunk.isEmpty() || out.write(chunk) != chunk.size()) {
            *error = QStringLiteral("could not save “%1”: %2").arg(QFileInfo(target).fileName(),
                                                                  chunk.isEmpty() ? in.errorString() : out.errorString());
            out.cancelWriting();
            return false;
        }
    }
    // commit() is the rename that replaces the target. A failure here also leaves the old target
    // whole.
    if (!out.commit()) {
        *error = QStringLiteral("could not save “%1”: %2").arg(QFileInfo(target).fileName(), out.errorString());
        return false;
    }
    return true;
}
