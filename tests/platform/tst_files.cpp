#include "platform/Files.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <functional>
#include <optional>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {
int modeOf(const QString& path)
{
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    return int(st.st_mode & 07777);
}

QByteArray contentOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

bool writeFile(const QString& path, const QByteArray& data)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
}

// Sets a file's times `days` days back, as a file left untouched that long.
void age(const QString& path, int days)
{
    const time_t then = ::time(nullptr) - time_t(days) * 86400;
    struct timeval times[2] = {{then, 0}, {then, 0}};
    ::utimes(QFile::encodeName(path).constData(), times);
}

// What `work` answers, run in a child process that an alarm stops after five seconds: a call that waits fails its
// row instead of holding the run. Absent when the child did not answer in time.
std::optional<QByteArray> answerInTime(const std::function<QByteArray()>& work)
{
    int said[2];
    if (::pipe(said) != 0)
        return std::nullopt;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(said[0]);
        ::alarm(5);
        const QByteArray text = work();
        [[maybe_unused]] const ssize_t put = ::write(said[1], text.constData(), size_t(text.size()));
        ::_exit(0);
    }
    ::close(said[1]);
    QByteArray text;
    char buffer[4096];
    for (ssize_t n; (n = ::read(said[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, n);
    ::close(said[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::nullopt;
    return text;
}

// Runs `work` in a child process that sees a file system of `size` at `folder`, its own: the child's exit status, or
// 77 when no mount namespace can be made here.
int onASmallDisk(const QString& folder, const char* size, const std::function<int()>& work)
{
    const pid_t child = ::fork();
    if (child == 0) {
        if (::unshare(CLONE_NEWNS) != 0 || ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0
            || ::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", 0,
                       (QByteArray("size=") + size).constData())
                   != 0)
            ::_exit(77);
        ::_exit(work());
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
}
} // namespace

class TstFiles : public QObject
{
    Q_OBJECT
private slots:
    void newFileIsPrivate()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("tav.json");
        QString error;
        QVERIFY(writeFileAtomically(path, "{}\n", &error));
        QCOMPARE(contentOf(path), QByteArray("{}\n"));
        QCOMPARE(modeOf(path), 0600);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1); // no temporary left behind
    }

    void replacingKeepsModePrivateEvenIfOldWasOpen()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("cards.json");
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("old");
        f.close();
        ::chmod(QFile::encodeName(path).constData(), 0644);
        QVERIFY(writeFileAtomically(path, "new"));
        QCOMPARE(contentOf(path), QByteArray("new"));
        QCOMPARE(modeOf(path), 0600);
    }

    // A tav.json or cards.json kept elsewhere and linked into the data folder:
    // the save reaches the file the link names, and the link stays a link.
    void writingThroughALinkReachesItsTarget_data()
    {
        QTest::addColumn<QStringList>("links"); // each names the next; the last names the file
        QTest::addColumn<bool>("targetExists");
        QTest::newRow("a link into another folder") << QStringList{"data/tav.json"} << true;
        QTest::newRow("a link to a link") << QStringList{"data/cards.json", "middle/cards.json"} << true;
        QTest::newRow("a relative link") << QStringList{"data/rel.json"} << true;
        QTest::newRow("a link whose file is not there yet") << QStringList{"data/new.json"} << false;
    }

    void writingThroughALinkReachesItsTarget()
    {
        QFETCH(QStringList, links);
        QFETCH(bool, targetExists);
        QTemporaryDir dir;
        QDir root(dir.path());
        QVERIFY(root.mkpath("data") && root.mkpath("middle") && root.mkpath("kept"));
        const QString target = dir.filePath("kept/file.json");
        if (targetExists) {
            QFile f(target);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("old");
        }
        QString next = target;
        for (qsizetype i = links.size() - 1; i >= 0; --i) {
            const QString link = dir.filePath(links[i]);
            const QString pointsAt = links[i].startsWith("data/rel") ? QStringLiteral("../kept/file.json") : next;
            QVERIFY(::symlink(QFile::encodeName(pointsAt).constData(), QFile::encodeName(link).constData()) == 0);
            next = link;
        }
        QString error;
        QVERIFY2(writeFileAtomically(next, "new", &error), qPrintable(error));
        for (const QString& link : links)
            QVERIFY(QFileInfo(dir.filePath(link)).isSymLink());
        QCOMPARE(contentOf(target), QByteArray("new"));
        QCOMPARE(modeOf(target), 0600);
        // No temporary left behind, beside the link or beside the file.
        const auto filters = QDir::Files | QDir::Hidden | QDir::System;
        QCOMPARE(QDir(dir.filePath("data")).entryList(filters).size(), 1);
        QCOMPARE(QDir(dir.filePath("kept")).entryList(filters), QStringList{"file.json"});
    }

    // A link to what is no file to write (a FIFO, as a device; a folder) is replaced itself; what it led to stays.
    void aLinkToNoRegularFileIsReplacedItself()
    {
        QTemporaryDir dir;
        QVERIFY(::mkfifo(QFile::encodeName(dir.filePath("pipe")).constData(), 0600) == 0);
        QVERIFY(QDir(dir.path()).mkpath("folder"));
        for (const char* points : {"pipe", "folder"}) {
            const QString link = dir.filePath("settings.json");
            QFile::remove(link);
            QVERIFY(::symlink(points, QFile::encodeName(link).constData()) == 0);
            QString error;
            QVERIFY2(writeFileAtomically(link, "new", &error), qPrintable(error));
            QVERIFY(!QFileInfo(link).isSymLink());
            QCOMPARE(contentOf(link), QByteArray("new"));
        }
        struct stat st;
        QVERIFY(::lstat(QFile::encodeName(dir.filePath("pipe")).constData(), &st) == 0 && S_ISFIFO(st.st_mode));
        QVERIFY(QFileInfo(dir.filePath("folder")).isDir());
    }

    void explicitModeForScripts()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("purslet");
        QVERIFY(writeFileAtomically(path, "#!/bin/bash\n", nullptr, 0700));
        QCOMPARE(modeOf(path), 0700);
    }

    void failureLeavesOldFileWhole()
    {
        if (::geteuid() == 0)
            QSKIP("root writes into read-only folders");
        QTemporaryDir dir;
        const QString path = dir.filePath("budget.json");
        QVERIFY(writeFileAtomically(path, "precious"));
        ::chmod(QFile::encodeName(dir.path()).constData(), 0500);
        QString error;
        QVERIFY(!writeFileAtomically(path, "replacement", &error));
        ::chmod(QFile::encodeName(dir.path()).constData(), 0700);
        QVERIFY(!error.isEmpty());
        QCOMPARE(contentOf(path), QByteArray("precious"));
    }

    void missingFolderFailsWithText()
    {
        QTemporaryDir dir;
        QString error;
        QVERIFY(!writeFileAtomically(dir.filePath("nope/file.json"), "x", &error));
        QVERIFY(error.contains("nope/file.json"));
    }

    void failureWhenTargetIsAFolder()
    {
        // A rename onto a non-empty folder fails after the data was written: the temporary must go away.
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkpath("target/inner"));
        QVERIFY(!writeFileAtomically(dir.filePath("target"), "x"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 0);
    }

    // A write killed half-way leaves its temporary file named as the engine tools name theirs:
    // ".<file>.purslet-<process id>-<16 hex>.tmp"; with its writer gone, its lock is free and clearing up takes it.
    void writeKilledHalfWayLeavesATemporaryThatIsClearedNext()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(".hidden-and.dotted.json");
        const pid_t child = ::fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            // Files may grow to 4 KiB: the write past it kills the process (SIGXFSZ) before the rename.
            struct rlimit limit = {4096, 4096};
            ::setrlimit(RLIMIT_FSIZE, &limit);
            ::signal(SIGXFSZ, SIG_DFL);
            writeFileAtomically(path, QByteArray(1 << 16, 'x'));
            ::_exit(0);
        }
        int status = 0;
        QCOMPARE(::waitpid(child, &status, 0), child);
        QVERIFY(WIFSIGNALED(status));
        QCOMPARE(WTERMSIG(status), SIGXFSZ);
        const QStringList left = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System);
        QCOMPARE(left.size(), 1);
        const QRegularExpression named(
            QStringLiteral("^\\.hidden-and\\.dotted\\.json\\.purslet-%1-[0-9a-f]{16}\\.tmp$").arg(child));
        QVERIFY2(named.match(left.first()).hasMatch(), qPrintable(left.first()));
        QCOMPARE(clearPrivateTemps(dir.path()), left);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList());
    }

    // The names of temporary files the engine tools and this application agree on (one table for both): ours go once
    // no writer holds them, the tools' older ones once untouched for an hour, a person's files never, whatever their
    // likeness to ours. A file a writer holds stays, whichever process holds it.
    void onlyOurUnheldTemporariesAreCleared()
    {
        QFile table(QStringLiteral(PURSLET_SOURCE_DIR "/tests/tav/fixtures/temp_names.json"));
        QVERIFY(table.open(QIODevice::ReadOnly));
        const QJsonObject names = QJsonDocument::fromJson(table.readAll()).object();
        const auto list = [&](const char* key) {
            QStringList out;
            for (const QJsonValue& v : names.value(QLatin1String(key)).toArray())
                out << v.toString();
            out.sort();
            return out;
        };
        const QStringList ours = list("ours"), old = list("old"), kept = list("kept");
        QVERIFY(!ours.isEmpty() && !old.isEmpty() && !kept.isEmpty());
        QTemporaryDir dir;
        // untouched for days: the names of long ago, a person's now, stay however old
        for (const QString& name : ours + old + kept) {
            QVERIFY(writeFile(dir.filePath(name), "a person's words"));
            age(dir.filePath(name), 40);
        }
        for (const QString& name : ours)
            QVERIFY2(isPrivateTempName(name), qPrintable(name));
        for (const QString& name : old + kept)
            QVERIFY2(!isPrivateTempName(name), qPrintable(name));

        // Held: one by this process, one by another (a process made here, its lock taken there).
        QString mine;
        const int fd = openPrivateTemp(dir.path(), QStringLiteral("cards.json"), &mine);
        QVERIFY(fd >= 0);
        QVERIFY(isPrivateTempName(QFileInfo(mine).fileName()));
        int ready[2], done[2];
        QVERIFY(::pipe(ready) == 0 && ::pipe(done) == 0);
        const pid_t holder = ::fork();
        QVERIFY(holder >= 0);
        if (holder == 0) {
            QString theirs;
            const int held = openPrivateTemp(dir.path(), QStringLiteral("rules.json"), &theirs);
            const QByteArray said = QFile::encodeName(theirs) + '\n';
            if (held < 0 || ::write(ready[1], said.constData(), size_t(said.size())) != said.size())
                ::_exit(1);
            char byte;
            [[maybe_unused]] const ssize_t got = ::read(done[0], &byte, 1);
            ::_exit(0);
        }
        QByteArray theirs(4096, '\0');
        const ssize_t n = ::read(ready[0], theirs.data(), size_t(theirs.size()));
        QVERIFY(n > 1);
        theirs.truncate(n - 1);

        QStringList removed = clearPrivateTemps(dir.path());
        removed.sort();
        QCOMPARE(removed, ours);
        QStringList stays = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System);
        stays.sort();
        QStringList expected = old + kept;
        expected << QFileInfo(mine).fileName() << QFileInfo(QFile::decodeName(theirs)).fileName();
        expected.sort();
        QCOMPARE(stays, expected);

        // Once their writers let go, those two go as well.
        QVERIFY(::write(done[1], "x", 1) == 1);
        int status = 0;
        QCOMPARE(::waitpid(holder, &status, 0), holder);
        QCOMPARE(WEXITSTATUS(status), 0);
        ::close(fd);
        QCOMPARE(clearPrivateTemps(dir.path()).size(), 2);
        for (int p : {ready[0], ready[1], done[0], done[1]})
            ::close(p);
    }

    // A file kept elsewhere and linked in is written beside the file the link leads to, so that is where a killed
    // write leaves its temporary file: clearing the folder of the link clears that one too, and nothing else there.
    void clearingUpReachesBesideALinkedFile()
    {
        QFile table(QStringLiteral(PURSLET_SOURCE_DIR "/tests/tav/fixtures/temp_names.json"));
        QVERIFY(table.open(QIODevice::ReadOnly));
        const QJsonObject names = QJsonDocument::fromJson(table.readAll()).object();
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkpath("data") && QDir(dir.path()).mkpath("synced"));
        QVERIFY(writeFile(dir.filePath("synced/statements.csv"), "id\n"));
        QVERIFY(::symlink(QFile::encodeName(dir.filePath("synced/statements.csv")).constData(),
                          QFile::encodeName(dir.filePath("data/statements.csv")).constData())
                == 0);
        QStringList persons;
        for (const char* key : {"ours", "old", "kept"}) {
            for (const QJsonValue& v : names.value(QLatin1String(key)).toArray())
                persons << v.toString();
        }
        persons << QStringLiteral(".rules.json.purslet-42-0123456789abcdef.tmp"); // ours, of a file not linked
        for (const QString& name : persons) {
            QVERIFY(writeFile(dir.filePath("synced/" + name), "x"));
            age(dir.filePath("synced/" + name), 40);
        }
        const QString left = dir.filePath("synced/.statements.csv.purslet-42-0123456789abcdef.tmp");
        QVERIFY(writeFile(left, "half a file"));
        QCOMPARE(clearPrivateTemps(dir.filePath("data")), QStringList{left});
        QStringList stays = QDir(dir.filePath("synced")).entryList(QDir::Files | QDir::Hidden | QDir::System);
        stays.sort();
        persons << QStringLiteral("statements.csv");
        persons.sort();
        QCOMPARE(stays, persons);
        QVERIFY(QFileInfo(dir.filePath("data/statements.csv")).isSymLink());
    }

    // Every kind of thing a person's file may be, read the one way: only a regular file (or a link to one) within the
    // cap is read; nothing is waited on or read without end, and each answers at once.
    void readingAPersonsFile_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("answer"); // outcome and, when refused, the reason
        QTest::newRow("a regular file") << "file"
                                        << "read 5";
        QTest::newRow("a link to a regular file") << "link to file"
                                                  << "read 5";
        QTest::newRow("nothing") << "nothing"
                                 << "missing";
        QTest::newRow("a link to nothing") << "link to nothing"
                                           << "missing";
        QTest::newRow("a FIFO") << "fifo"
                                << "refused it is not a regular file";
        QTest::newRow("a link to a FIFO") << "link to fifo"
                                          << "refused it is not a regular file";
        QTest::newRow("a link to /dev/zero") << "link to zero"
                                             << "refused it is not a regular file";
        QTest::newRow("a folder") << "folder"
                                  << "refused it is not a regular file";
        QTest::newRow("a link in a loop") << "loop"
                                          << "refused it is a link that leads round in a loop";
        QTest::newRow("larger than the cap") << "large"
                                             << "refused it is larger than 1 MiB";
    }

    void readingAPersonsFile()
    {
        QFETCH(QString, kind);
        QFETCH(QString, answer);
        QTemporaryDir dir;
        const QString path = dir.filePath("today.json");
        const QByteArray native = QFile::encodeName(path);
        QVERIFY(writeFile(dir.filePath("real.json"), "hello"));
        QVERIFY(::mkfifo(QFile::encodeName(dir.filePath("pipe")).constData(), 0600) == 0);
        const QHash<QString, QString> links{{"link to file", "real.json"},
                                            {"link to nothing", "gone.json"},
                                            {"link to fifo", "pipe"},
                                            {"link to zero", "/dev/zero"},
                                            {"loop", "today.json"}};
        if (kind == "file")
            QVERIFY(writeFile(path, "hello"));
        else if (links.contains(kind))
            QVERIFY(::symlink(QFile::encodeName(links.value(kind)).constData(), native.constData()) == 0);
        else if (kind == "fifo")
            QVERIFY(::mkfifo(native.constData(), 0600) == 0);
        else if (kind == "folder")
            QVERIFY(QDir(dir.path()).mkdir("today.json"));
        else if (kind == "large")
            QVERIFY(writeFile(path, "") && QFile::resize(path, 2 << 20));
        const auto said = answerInTime([&] {
            const FileBytes read = readRegularFile(path, 1 << 20);
            return read.ok()        ? "read " + QByteArray::number(read.bytes.size())
                   : read.missing() ? QByteArray("missing")
                                    : "refused " + read.problem.toUtf8();
        });
        QVERIFY2(said, "the read waited");
        QCOMPARE(QString::fromUtf8(*said), answer);
    }

    // A copy onto a disk too small for it says why and leaves no piece of itself; what was there stays whole.
    void aCopyOntoAFullDiskLeavesNoPiece()
    {
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkpath("small"));
        const QString source = dir.filePath("packed.purslet");
        QVERIFY(writeFile(source, QByteArray(2 << 20, 'p')));
        const QString small = dir.filePath("small");
        const int status = onASmallDisk(small, "1m", [&] {
            if (!writeFile(small + "/saved.purslet", "the copy before"))
                return 2;
            QString error;
            if (copyFileAtomically(source, small + "/saved.purslet", &error))
                return 3;
            if (!error.contains(QStringLiteral("No space left on device")))
                return 4;
            const QStringList there = QDir(small).entryList(QDir::Files | QDir::Hidden | QDir::System);
            return there == QStringList{"saved.purslet"} && contentOf(small + "/saved.purslet") == "the copy before"
                       ? 0
                       : 5;
        });
        if (status == 77)
            QSKIP("no file system of a small size can be made here (a mount namespace needs privileges)");
        QCOMPARE(status, 0);
        // and where there is room, the copy is whole and private
        QVERIFY(copyFileAtomically(source, dir.filePath("saved.purslet")));
        QCOMPARE(contentOf(dir.filePath("saved.purslet")).size(), 2 << 20);
        QCOMPARE(modeOf(dir.filePath("saved.purslet")), 0600);
    }

    // A commit's files are the tools' to settle, whoever clears up.
    void clearingUpKeepsWhatItIsToldTo()
    {
        QTemporaryDir dir;
        const QString pending = dir.filePath(".pending-transactions.csv.purslet-99-0123456789abcdef.tmp");
        const QString page = dir.filePath(".ledger.html.purslet-99-0123456789abcdef.tmp");
        QVERIFY(writeFile(pending, "x") && writeFile(page, "x"));
        QCOMPARE(clearPrivateTemps(dir.path(), {QStringLiteral("pending-")}), QStringList{QFileInfo(page).fileName()});
        QVERIFY(QFileInfo::exists(pending));
    }

    void privateDirCreatesParentsWith0700()
    {
        QTemporaryDir dir;
        const QString deep = dir.filePath("a/b/c");
        QVERIFY(makePrivateDir(deep));
        QCOMPARE(modeOf(dir.filePath("a")), 0700);
        QCOMPARE(modeOf(dir.filePath("a/b")), 0700);
        QCOMPARE(modeOf(deep), 0700);
    }

    void privateDirLeavesExistingModeAlone()
    {
        QTemporaryDir dir;
        const QString existing = dir.filePath("shared");
        QVERIFY(QDir().mkdir(existing));
        ::chmod(QFile::encodeName(existing).constData(), 0755);
        QVERIFY(makePrivateDir(existing));
        QCOMPARE(modeOf(existing), 0755);
    }

    void privateDirRefusesAFileInTheWay()
    {
        QTemporaryDir dir;
        QVERIFY(writeFileAtomically(dir.filePath("plain"), "x"));
        QVERIFY(!makePrivateDir(dir.filePath("plain/sub")));
    }
};

QTEST_GUILESS_MAIN(TstFiles)
#include "tst_files.moc"
