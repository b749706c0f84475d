#include "model/ClashBackup.h"

#include "platform/Files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

namespace clashbackup {

namespace {

const QString stampFormat = QStringLiteral("yyyy-MM-dd'T'HHmmss'Z'");

QString nameFor(const QString& fileName, const QString& stamp, int n)
{
    return fileName + QStringLiteral(".clash-") + stamp + (n > 1 ? QStringLiteral("-%1").arg(n) : QString())
           + QStringLiteral(".bak");
}

struct Copy
{
    QString name;
    QString stamp;
    int n = 1;
};

// Only the copies this program names: the file's name, the fixed word, a stamp of exactly this form, a count.
QList<Copy> listCopies(const QString& folder, const QString& fileName)
{
    const QRegularExpression form(QStringLiteral("^") + QRegularExpression::escape(fileName)
                                  + QStringLiteral(R"(\.clash-(\d{4}-\d{2}-\d{2}T\d{6}Z)(?:-([1-9]\d{0,8}))?\.bak$)"));
    QList<Copy> found;
    const QFileInfoList entries = QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QFileInfo& info : entries) {
        const auto m = form.match(info.fileName());
        if (!m.hasMatch() || info.isSymLink() || !info.isFile())
            continue;
        found.append({info.fileName(), m.captured(1), m.captured(2).isEmpty() ? 1 : m.captured(2).toInt()});
    }
    std::sort(found.begin(), found.end(),
              [](const Copy& a, const Copy& b) { return a.stamp != b.stamp ? a.stamp < b.stamp : a.n < b.n; });
    return found;
}

} // namespace

Result keep(const QString& folder, const QString& fileName, const QByteArray& bytes, const QDateTime& at)
{
    const QDir dir(folder);
    const QString stamp = at.toUTC().toString(stampFormat);
    int n = 1;
    // A name already taken (a second clash within the second) is never written over.
    while (QFileInfo(dir.filePath(nameFor(fileName, stamp, n))).exists()
           || QFileInfo(dir.filePath(nameFor(fileName, stamp, n))).isSymLink())
        ++n;
    Result r;
    r.name = nameFor(fileName, stamp, n);
    r.ok = writeFileAtomically(dir.filePath(r.name), bytes, &r.problem);
    if (!r.ok)
        return r;
    // The copy just made stays whatever its stamp says (a clock set back): it is the one the person is told of.
    QList<Copy> others = listCopies(folder, fileName);
    others.removeIf([&](const Copy& c) { return c.name == r.name; });
    for (qsizetype i = 0; i + kept <= others.size(); ++i)
        QFile::remove(dir.filePath(others[i].name));
    return r;
}

QStringList copies(const QString& folder, const QString& fileName)
{
    QStringList names;
    for (const Copy& c : listCopies(folder, fileName))
        names << c.name;
    return names;
}

} // namespace clashbackup
