// The self-update: version comparison, the feed, the window's texts, and the whole road from a feed served on this
// machine to an installed copy swapped and relaunched, with every tampered download refused.

#include "engine/Engine.h"
#include "platform/Texts.h"
#include "platform/UserDefaults.h"
#include "update/UpdateView.h"
#include "update/Updater.h"

#include "FloodServer.h"
#include "HostileReply.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

#include <archive.h>
#include <archive_entry.h>
#include <sodium.h>

#include <atomic>
#include <thread>

#include <fcntl.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Release = Updater::Release;

// Builds a release that carries only a version and, if given, a build; the zip part has a fixed
// name, no size, no checksum and no signature, because isNewer and UpdatePresentation::of read
// only the version, build, size and date.
Release release(const QString& version, std::optional<QString> build = std::nullopt)
{
    Release r;
    r.version = version;
    r.build = std::move(build);
    r.zip = {QStringLiteral("Purslet.zip"), 0, QString(), QString()};
    return r;
}

// Gives a platform for a development copy: it has no installed folder and no public key, so
// cantInstallReason starts at its first refusal. The running version defaults to 1.2.0 with no
// build.
Updater::Platform platform(const QString& version = QStringLiteral("1.2.0"), const QString& build = QString())
{
    Updater::Platform p;
    p.site = QUrl(QStringLiteral("https://example.org/purslet/"));
    // An empty override leaves the feed at the site's release.json, as the "unset" row of
    // feedAddress checks.
    p.feed = Updater::feedFor(p.site, QString());
    p.version = version;
    p.build = build;
    p.identifier = QStringLiteral("org.purslet.Purslet");
    // systemAtLeast compares against this value piece by piece. "12" and "" are met, while "12.5"
    // and "13" are not.
    p.systemVersion = QStringLiteral("12.4");
    return p;
}

// One zip entry: a folder, a file, or a link.
struct Entry
{
    // A path inside the archive. A folder's path ends in "/" so that it reads as a folder.
    QString path;
    // The bytes of a File entry. Folders and links leave this empty, and makeZip writes no body
    // for them.
    QByteArray data;
    enum Kind
    {
        File,
        Folder,
        Link
    } kind = File;
    // Used only by Link entries, as the place the link points to.
    QString target;
};

// Writes the entries into one in-memory zip. The whole archive has to fit in the fixed buffer;
// `used` receives the count of bytes written, and the buffer is cut to that count at the end.
QByteArray makeZip(const QList<Entry>& entries)
{
    // 8 << 20 is 8 MiB. The largest archive built here holds a 4 MiB file plus a few small ones,
    // so it fits whether or not the data is compressed.
    QByteArray buffer(8 << 20, '\0');
    size_t used = 0;
    struct archive* a = archive_write_new();
    archive_write_set_format_zip(a);
    archive_write_open_memory(a, buffer.data(), size_t(buffer.size()), &used);
    for (const Entry& e : entries) {
        struct archive_entry* entry = archive_entry_new();
        archive_entry_set_pathname(entry, e.path.toUtf8().constData());
        if (e.kind == Entry::Folder) {
            archive_entry_set_filetype(entry, AE_IFDIR);
            archive_entry_set_perm(entry, 0755);
        } else if (e.kind == Entry::Link) {
            archive_entry_set_filetype(entry, AE_IFLNK);
            archive_entry_set_symlink(entry, e.target.toUtf8().constData());
            archive_entry_set_perm(entry, 0777);
        } else {
            archive_entry_set_filetype(entry, AE_IFREG);
            // Only the launcher gets 0755. After a good install, installs therefore checks that
            // bin/purslet is still executable, which shows that the mode survived unpacking.
            archive_entry_set_perm(entry, e.path.endsWith("bin/purslet") ? 0755 : 0644);
            archive_entry_set_size(entry, e.data.size());
        }
        // The header must go out before the data. Folders and links have no body to follow it.
        archive_write_header(a, entry);
        if (e.kind == Entry::File)
            archive_write_data(a, e.data.constData(), size_t(e.data.size()));
        archive_entry_free(entry);
    }
    // Closing finishes the zip's central directory, and only after that does `used` hold the final
    // length.
    archive_write_close(a);
    archive_write_free(a);
    buffer.truncate(qsizetype(used));
    return buffer;
}

// The default build is the same one the running platform uses in installs. Rows that tamper with
// something else therefore differ from the running copy only in version.
QByteArray bundleInfo(const QString& identifier, const QString& version, const QString& build = "202601010000")
{
    return QStringLiteral("{\"identifier\": \"%1\", \"version\": \"%2\", \"build\": \"%3\"}\n")
        .arg(identifier, version, build)
        .toUtf8();
}

// Lays out the tree that the updater unpacks and checks: a top folder, a launcher that prints
// "new" and the version, the bundle info that staging compares with the feed, and one helper
// script under the tav folder.
QList<Entry> appEntries(const QString& top, const QString& identifier, const QString& version,
                        const QString& build = "202601010000")
{
    return {{top + "/", {}, Entry::Folder},
            {top + "/bin/purslet", "#!/bin/sh\necho new " + version.toUtf8() + "\n"},
            {top + "/share/purslet/bundle-info.json", bundleInfo(identifier, version, build)},
            {top + "/share/purslet/tav/bin/gen_today.py", "print('today')\n"}};
}

// Returns empty bytes when the file cannot be opened, so a comparison against expected contents
// fails instead of stopping the test.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A small web server on 127.0.0.1 that answers from a table of paths and remembers what it was asked.
class FeedServer : public QObject
{
public:
    // One canned reply. `delivery` chooses how the reply is sent, and `status` and `body` choose
    // what is in it.
    struct Answer
    {
        int status = 200;
        QByteArray body;
        // Endless: the body, then blanks without end. Trickle: the body a byte at a time. HugeLength: as Trickle,
        // but claiming 5 GB.
        enum Delivery
        {
            AtOnce,
            Endless,
            Trickle,
            HugeLength
        } delivery = AtOnce;
    };
    // Keyed by request path. A path not in the table is answered with 404 and the body "missing".
    QMap<QString, Answer> answers;
    // Each request path, in arrival order. Tests count these to show that a second check was
    // ignored, or that the archive was never asked for.
    QStringList paths;
    // The value of each User-Agent header received. The header name is matched without regard to
    // case.
    QList<QByteArray> userAgents;

    FeedServer()
    {
        // Port 0 lets the system pick a free port, and url() reads that port back.
        m_server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&m_server, &QTcpServer::newConnection, this, [this] {
            // Drains every pending connection, because one newConnection signal can stand for
            // several.
            while (QTcpSocket* s = m_server.nextPendingConnection()) {
                // The request's bytes pile up here until the blank line that ends the headers
                // arrives. The buffer is deleted as soon as the request is complete.
                auto* buffer = new QByteArray;
                QObject::connect(s, &QTcpSocket::readyRead, s, [this, s, buffer] {
                    buffer->append(s->readAll());
                    // Only the headers matter. A request body, if there is one, is never waited
                    // for.
                    if (!buffer->contains("\r\n\r\n"))
                        return;
                    const QList<QByteArray> lines = buffer->split('\n');
                    // The path is the second word of the request line. "GET /feed/release.json
                    // HTTP/1.1" gives "/feed/release.json", and a malformed line gives an empty
                    // path.
                    const QString path = QString::fromLatin1(lines.first().split(' ').value(1));
                    paths << path;
                    for (const QByteArray& line : lines) {
                        if (line.toLower().startsWith("user-agent:"))
                            userAgents << line.mid(11).trimmed();
                    }
                    delete buffer;
                    const Answer a = answers.value(path, Answer{404, "missing"});
                    // "Connection: close" makes each request use a fresh connection, and every
                    // reply ends by hanging up. The reason phrase "X" stands for any text, since
                    // only the number is read.
                    const QByteArray head = "HTTP/1.1 " + QByteArray::number(a.status) + " X\r\nConnection: close\r\n";
                    // HugeLength claims 5,000,000,000 bytes but sends only the real body. The
                    // claimed size alone has to make the client refuse or give up.
                    const QByteArray length =
                        QByteArray::number(a.delivery == Answer::HugeLength ? 5000000000 : a.body.size());
                    // Endless sends no Content-Length. It sends the head, the blank line and the
                    // body, then 64 KiB blocks of spaces until the client hangs up. A JSON feed
                    // followed by blanks without end can only be stopped by a cap.
                    if (a.delivery == Answer::Endless)
                        return HostileReply::endless(s, head + "\r\n" + a.body, QByteArray(65536, ' '));
                    // Trickle (with its true length) and HugeLength (with the false one) both send
                    // one byte every 300 ms. A 200-byte feed would take a minute, far longer than
                    // any check allows.
                    if (a.delivery != Answer::AtOnce)
                        return HostileReply::trickle(s, head + "Content-Length: " + length + "\r\n\r\n", a.body, 300);
                    s->write(head + "Content-Length: " + length + "\r\n\r\n" + a.body);
                    s->disconnectFromHost();
                });
                // Each socket deletes itself once the client or the reply hangs up, so the server
                // does not pile up finished connections.
                QObject::connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
            }
        });
    }
    QUrl url(const QString& path) const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path));
    }

private:
    QTcpServer m_server;
};

// The most this process held in memory while it lived, sampled from a thread of its own every few milliseconds.
class ResidentPeak
{
public:
    // Sampling starts at once and runs until destruction. Only the sampling thread writes m_peak,
    // so the load then store in the loop cannot lose a larger value.
    ResidentPeak()
    {
        m_thread = std::thread([this] {
            while (!m_stop) {
                m_peak = std::max(m_peak.load(), now());
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        });
    }
    // Stops and joins the thread before the members it reads go away. The thread's lambda holds
    // `this`, so the object must not be moved or copied.
    ~ResidentPeak()
    {
        m_stop = true;
        m_thread.join();
    }
    qint64 peak() const { return m_peak; }

    // Resident bytes now.
    static qint64 now()
    {
        QFile statm(QStringLiteral("/proc/self/statm"));
        if (!statm.open(QIODevice::ReadOnly))
            return 0;
        // The second field of statm is the count of resident pages, and it is multiplied by the
        // page size. For example, 25600 pages of 4096 bytes are 100 MiB. An unreadable file counts
        // as 0.
        return statm.readAll().split(' ').value(1).toLongLong() * ::sysconf(_SC_PAGESIZE);
    }

private:
    // Both fields are atomic because the test thread reads m_peak while the sampler writes it, and
    // the destructor sets m_stop while the sampler reads it.
    std::atomic<bool> m_stop{false};
    std::atomic<qint64> m_peak{0};
    std::thread m_thread;
};

} // namespace

// Each test runs in a fresh temporary root. opt/purslet stands for the installed copy, and
// leftovers are looked for in opt beside it. One key pair, made once, signs every good archive.
class TstUpdater : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_root;
    // Made in init and reset in cleanup, before the temporary folder that holds its settings file.
    std::unique_ptr<UserDefaults> m_defaults;
    std::unique_ptr<Engine> m_engine;
    // m_pk becomes the platform's publicKey, and m_sk signs the archives that the updater has to
    // accept.
    unsigned char m_pk[crypto_sign_PUBLICKEYBYTES];
    unsigned char m_sk[crypto_sign_SECRETKEYBYTES];

    // An installed copy lives one level below opt, so the updater's scratch files
    // (".purslet-update-…") appear in opt, beside it.
    QString installed() const { return m_root->filePath("opt/purslet"); }

    // Writes an "old" launcher, which is not marked executable, and bundle info for `version` with
    // the default build. Failed installs are checked by comparing against exactly these bytes.
    void install(const QString& version)
    {
        QDir().mkpath(installed() + "/bin");
        QDir().mkpath(installed() + "/share/purslet");
        QFile exe(installed() + "/bin/purslet");
        QVERIFY(exe.open(QIODevice::WriteOnly));
        exe.write("#!/bin/sh\necho old\n");
        exe.close();
        QFile info(installed() + "/share/purslet/bundle-info.json");
        QVERIFY(info.open(QIODevice::WriteOnly));
        info.write(bundleInfo("org.purslet.Purslet", version));
    }

    // A detached libsodium signature of the whole archive, encoded as base64 text, which is the
    // form the feed's "signature" field carries.
    QString sign(const QByteArray& data, const unsigned char* sk) const
    {
        unsigned char sig[crypto_sign_BYTES];
        crypto_sign_detached(sig, nullptr, reinterpret_cast<const unsigned char*>(data.constData()),
                             quint64(data.size()), sk);
        return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(sig), crypto_sign_BYTES).toBase64());
    }

    // Builds the feed JSON for `zip`. The size defaults to the archive's real length. The checksum
    // defaults to its SHA-256 in uppercase hex, so the good rows of installs run with an uppercase
    // checksum.
    QByteArray feedFor(const QByteArray& zip, const QString& version, const QString& signature,
                       std::optional<qint64> bytes = std::nullopt, std::optional<QString> sha = std::nullopt,
                       const QString& name = QStringLiteral("Purslet-2.0.0.zip"),
                       const QString& build = QString()) const
    {
        QJsonObject file{{"file", name},
                         {"bytes", double(bytes.value_or(zip.size()))},
                         {"sha256", sha.value_or(QString::fromLatin1(
                                        QCryptographicHash::hash(zip, QCryptographicHash::Sha256).toHex().toUpper()))},
                         {"signature", signature}};
        QJsonObject feed{{"version", version}, {"date", "2026-12-01"}, {"zip", file}};
        // The build key is written only when a build is given, so most feeds have none.
        if (!build.isEmpty())
            feed.insert("build", build);
        return QJsonDocument(feed).toJson();
    }

    // A run killed in the middle of unpacking: its archive (no one holds it any more) and its half-unpacked folder,
    // and the folder of an older run whose archive is gone.
    void plantDeadRun() const
    {
        // names.at(0) is a half-unpacked folder and names.at(1) is its archive, which no process
        // locks. names.at(2) is an older folder whose archive is already gone. clearLeftovers has
        // to remove all three.
        const QString uuid = QStringLiteral("0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0");
        const QDir opt(m_root->filePath("opt"));
        const QStringList names{".purslet-update-" + uuid, ".purslet-update-" + uuid + ".zip",
                                ".purslet-update-11111111-2222-3333-4444-555555555555"};
        opt.mkpath(names.at(0) + "/purslet/bin");
        opt.mkpath(names.at(2) + "/purslet/share");
        // Gives both the archive and the half-unpacked launcher some content, so that removing
        // them removes real data and not just empty names.
        for (const QString& file : {names.at(1), names.at(0) + "/purslet/bin/purslet"}) {
            QFile f(opt.filePath(file));
            if (f.open(QIODevice::WriteOnly))
                f.write(QByteArray(4096, 'z'));
        }
    }

    // Matches only the updater's own dot-names. The installed "purslet" folder and names without
    // the leading dot are never listed. QDir::Hidden is needed because the names start with a dot.
    QStringList leftovers() const
    {
        return QDir(m_root->filePath("opt"))
            .entryList({".purslet-update-*"}, QDir::Dirs | QDir::Files | QDir::Hidden | QDir::System);
    }

private slots:
    // sodium_init returns 0, or 1 if already set up, and returns -1 on failure. The key pair can
    // only be made after it succeeds.
    void initTestCase()
    {
        QVERIFY(sodium_init() >= 0);
        crypto_sign_keypair(m_pk, m_sk);
    }

    // A new temporary root per test, so installed copies, leftovers and settings never carry over
    // from one test to the next.
    void init()
    {
        m_root = std::make_unique<QTemporaryDir>();
        QDir().mkpath(m_root->filePath("home"));
        QDir().mkpath(m_root->filePath("tav/bin"));
        m_defaults = std::make_unique<UserDefaults>(m_root->filePath("settings.ini"));
        m_engine =
            std::make_unique<Engine>(m_root->filePath("home"), m_root->filePath("data"), m_root->filePath("tav"));
    }

    // Resets in the reverse order of creation, so the engine and the settings are gone before the
    // folder they use is removed.
    void cleanup()
    {
        m_engine.reset();
        m_defaults.reset();
        m_root.reset();
    }

    // Versions are compared as numbers piece by piece. When the versions are equal, a build only
    // counts if both the running build and the offered build are twelve digits.
    void versions_data()
    {
        QTest::addColumn<QString>("running");
        QTest::addColumn<QString>("runningBuild");
        QTest::addColumn<QString>("offered");
        QTest::addColumn<QString>("offeredBuild"); // "-" for none
        QTest::addColumn<bool>("newer");
        // As numbers, 10 > 9 in the second piece, so 1.10 is newer, although "1.10" sorts before
        // "1.9" as text.
        QTest::newRow("1.10 after 1.9") << "1.9"
                                        << ""
                                        << "1.10"
                                        << "-" << true;
        QTest::newRow("older is never offered") << "1.10.0"
                                                << ""
                                                << "1.9.9"
                                                << "-" << false;
        // Missing pieces count as 0, so 1.2 and 1.2.0 are equal. Without an offered build, nothing
        // is newer.
        QTest::newRow("1.2 equals 1.2.0, no build") << "1.2.0"
                                                    << ""
                                                    << "1.2"
                                                    << "-" << false;
        QTest::newRow("equal, later twelve-digit build") << "1.2.0"
                                                         << "202601010000"
                                                         << "1.2"
                                                         << "202602010000" << true;
        // The versions are equal, and an offered build of eleven characters is not taken as a
        // build at all.
        QTest::newRow("equal, eleven-character build") << "1.2.0"
                                                       << "202601010000"
                                                       << "1.2"
                                                       << "20260201000" << false;
        QTest::newRow("equal, running build not a number") << "1.2.0"
                                                           << "20260101000x"
                                                           << "1.2"
                                                           << "202602010000" << false;
        // "?" reads as the single piece 0 (see partsAndSystem), and 0.0.1 is above 0.
        QTest::newRow("unknown running version") << "?"
                                                 << ""
                                                 << "0.0.1"
                                                 << "-" << true;
        // "3b" reads as 3, and 3 > 2 in the last piece.
        QTest::newRow("letters after digits") << "1.10.2"
                                              << ""
                                              << "1.10.3b"
                                              << "-" << true;
        // "b" reads as 0, so 1.b is 1.0, which is below 1.1.
        QTest::newRow("piece starting with a letter is 0") << "1.1"
                                                           << ""
                                                           << "1.b"
                                                           << "-" << false;
    }

    // A "-" row passes no build at all, which is not the same as an empty build.
    void versions()
    {
        QFETCH(QString, running);
        QFETCH(QString, runningBuild);
        QFETCH(QString, offered);
        QFETCH(QString, offeredBuild);
        QFETCH(bool, newer);
        Updater updater(platform(running, runningBuild));
        QCOMPARE(updater.isNewer(
                     release(offered, offeredBuild == "-" ? std::nullopt : std::optional<QString>(offeredBuild))),
                 newer);
    }

    // In "2..5" the empty piece is dropped. An empty string gives no pieces. A piece that is not a
    // number, or that is too big for qint64 (twenty nines exceed about 9.2e18), counts as 0.
    void partsAndSystem()
    {
        QCOMPARE(Updater::parts("1.10.3b"), (QList<qint64>{1, 10, 3}));
        QCOMPARE(Updater::parts("2..5"), (QList<qint64>{2, 5}));
        QCOMPARE(Updater::parts(""), QList<qint64>());
        QCOMPARE(Updater::parts("?"), QList<qint64>{0});
        QCOMPARE(Updater::parts("99999999999999999999"), QList<qint64>{0});
        Updater updater(platform());
        // Against the platform's 12.4: "12" is met because 12.0 ≤ 12.4, and an empty minimum is
        // always met.
        QVERIFY(updater.systemAtLeast("12"));
        QVERIFY(updater.systemAtLeast(""));
        QVERIFY(!updater.systemAtLeast("12.5"));
        QVERIFY(!updater.systemAtLeast("13"));
    }

    // The variable replaces the feed only when it is a usable address. "not a url" falls back to
    // the site's release.json.
    void feedAddress_data()
    {
        QTest::addColumn<QString>("variable");
        QTest::addColumn<QString>("feed");
        QTest::newRow("unset") << ""
                               << "https://example.org/purslet/release.json";
        QTest::newRow("not an address") << "not a url"
                                        << "https://example.org/purslet/release.json";
        QTest::newRow("an address") << "http://127.0.0.1:8080/x/feed.json"
                                    << "http://127.0.0.1:8080/x/feed.json";
    }

    void feedAddress()
    {
        QFETCH(QString, variable);
        QFETCH(QString, feed);
        QCOMPARE(Updater::feedFor(QUrl("https://example.org/purslet/"), variable).toString(), feed);
    }

    // Unknown keys are ignored. A zip part is required, its "bytes" must be a JSON number, and a
    // null build is treated as no build.
    void releaseReading_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("ok");
        QTest::newRow("minimal with extra keys")
            << QByteArray(R"({"version":"2.0","zip":{"file":"a.zip","bytes":1,"sha256":"ab"},"notes":"x"})") << true;
        QTest::newRow("no zip") << QByteArray(R"({"version":"2.0"})") << false;
        QTest::newRow("bytes as text") << QByteArray(
            R"({"version":"2.0","zip":{"file":"a.zip","bytes":"1","sha256":"ab"}})")
                                       << false;
        QTest::newRow("null build is absent")
            << QByteArray(R"({"version":"2.0","build":null,"zip":{"file":"a.zip","bytes":1,"sha256":"ab"}})") << true;
    }

    void releaseReading()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, ok);
        QCOMPARE(Release::fromJson(json).has_value(), ok);
    }

    // The third argument carries a reason the copy cannot install itself, and the fourth marks
    // something else that blocks installing. Their effects show in the later calls below.
    void windowTexts()
    {
        Updater updater(platform());
        Release r = release("1.4.2");
        r.zip.bytes = 12345678;
        auto p = UpdatePresentation::of(updater, {Updater::Kind::Available, r, 0, {}}, std::nullopt, false);
        QCOMPARE(p.headline, QStringLiteral("Purslet 1.4.2 is out."));
        // 12345678 bytes are 12.345678 decimal megabytes, shown with one decimal as "12.3 MB".
        QCOMPARE(p.details.at(0).text, QStringLiteral("Version 1.4.2 came out · 12.3 MB."));
        // The changelog anchor is the version with its dots turned into dashes: 1.4.2 gives
        // "#v1-4-2".
        QCOMPARE(p.details.at(1).url.toString(), QStringLiteral("https://example.org/purslet/changelog/#v1-4-2"));
        QCOMPARE(p.buttons.last().title, QStringLiteral("Install and Relaunch"));
        QVERIFY(p.buttons.last().enabled && p.buttons.last().isDefault);

        // With the flag set, the install button stays but is disabled, and a warning line ends the
        // details.
        p = UpdatePresentation::of(updater, {Updater::Kind::Available, r, 0, {}}, std::nullopt, true);
        QVERIFY(!p.buttons.last().enabled);
        QCOMPARE(p.details.last().kind, UpdatePresentation::Line::Warning);

        // A reason why this copy cannot install itself becomes the last line. The install button
        // is then replaced, leaving two buttons, the last of which opens the download and closes
        // the window.
        p = UpdatePresentation::of(updater, {Updater::Kind::Available, r, 0, {}}, QStringLiteral("why not"), false);
        QCOMPARE(p.details.last().text, QStringLiteral("why not"));
        QCOMPARE(p.buttons.size(), 2);
        QCOMPARE(p.buttons.last().action, UpdatePresentation::Action::OpenDownloadAndClose);

        r.date = QStringLiteral("2025-03-03");
        p = UpdatePresentation::of(updater, {Updater::Kind::UpToDate, r, 0, {}}, std::nullopt, false);
        // The release day in the locale's own long form, "March 3, 2025" in the US.
        QCOMPARE(p.details.at(0).text,
                 QStringLiteral("Version 1.4.2, from %1, is the latest.").arg(Texts::longDate(QDate(2025, 3, 3))));

        p = UpdatePresentation::of(updater, {Updater::Kind::Installing, r, 0, {}}, std::nullopt, false);
        QVERIFY(!p.buttons.at(0).enabled);
        // A failure carries no release, only its message. The headline is generic, and the last
        // button offers to try again.
        p = UpdatePresentation::of(updater, {Updater::Kind::Failed, std::nullopt, 0, "long reason"}, std::nullopt,
                                   false);
        QCOMPARE(p.headline, QStringLiteral("The update didn't go through."));
        QCOMPARE(p.buttons.last().title, QStringLiteral("Try Again"));
    }

    // Reasons are checked in a fixed order: no installed folder (a development build), then the
    // demo identifier, then the lack of a public key, then an unwritable parent folder. Each step
    // clears the previous reason.
    void cantInstall()
    {
        Updater::Platform p = platform();
        QCOMPARE(*Updater(p).cantInstallReason(),
                 QStringLiteral("This copy isn't an installed app (it's a development build)."));
        install("1.2.0");
        p.installedFolder = installed();
        p.identifier = "org.purslet.Purslet.demo";
        QCOMPARE(*Updater(p).cantInstallReason(), QStringLiteral("The demo copy can't update itself."));
        p.identifier = "org.purslet.Purslet";
        QVERIFY(Updater(p).cantInstallReason()->startsWith("This copy isn't signed by a developer"));
        p.publicKey = QByteArray(reinterpret_cast<const char*>(m_pk), crypto_sign_PUBLICKEYBYTES);
        QVERIFY(!Updater(p).cantInstallReason());
        // Root ignores folder modes, so the unwritable-folder case can only be seen by another
        // account.
        if (geteuid() != 0) {
            ::chmod(QFile::encodeName(m_root->filePath("opt")).constData(), 0555);
            QCOMPARE(*Updater(p).cantInstallReason(), QStringLiteral("Your account can't change ")
                                                          + m_root->filePath("opt")
                                                          + ". Download the update and drag it there instead.");
            ::chmod(QFile::encodeName(m_root->filePath("opt")).constData(), 0755);
        }
    }

    // The answer is changed between checks on the same updater, so one updater is seen going from
    // Available to two kinds of failure.
    void checkTheFeed()
    {
        FeedServer server;
        Updater::Platform p = platform("1.2.0");
        p.feed = server.url("/feed/release.json");
        Updater updater(p);
        server.answers["/feed/release.json"] = {200, feedFor("zip", "2.0.0", "")};
        updater.check();
        updater.check(); // ignored while the first runs
        QTRY_COMPARE(updater.state().kind, Updater::Kind::Available);
        // A single recorded path shows that the second check() made no request.
        QCOMPARE(server.paths, QStringList{"/feed/release.json"});
        QCOMPARE(server.userAgents, QList<QByteArray>{"Purslet/1.2.0"});

        server.answers["/feed/release.json"] = {404, "no"};
        updater.check();
        QTRY_COMPARE(updater.state().kind, Updater::Kind::Failed);
        QCOMPARE(updater.state().message, QStringLiteral("The download site answered 404 instead of the release."));

        server.answers["/feed/release.json"] = {200, "{\"version\": 3}"};
        updater.check();
        QTRY_COMPARE(updater.state().kind, Updater::Kind::Failed);
        QCOMPARE(updater.state().message, QStringLiteral("The release information couldn't be read."));

        // A file: address has no HTTP status, so it is reported with status 0. No file exists at
        // that path anyway.
        Updater::Platform local = p;
        local.feed = QUrl::fromLocalFile(m_root->filePath("release.json"));
        Updater fileFeed(local);
        fileFeed.check();
        QTRY_COMPARE(fileFeed.state().kind, Updater::Kind::Failed);
        QCOMPARE(fileFeed.state().message, QStringLiteral("The download site answered 0 instead of the release."));
    }

    // However the feed answers, the check ends within its time-out, holds no more of the reply than a release needs,
    // and can be started again.
    void hostileFeeds_data()
    {
        QTest::addColumn<int>("delivery");
        QTest::addColumn<QString>("message");
        QTest::newRow("feed without end")
            << int(FeedServer::Answer::Endless) << "The release information couldn't be read.";
        QTest::newRow("feed claiming 5 GB")
            << int(FeedServer::Answer::HugeLength) << "The release information couldn't be read.";
        QTest::newRow("feed sending a byte at a time")
            << int(FeedServer::Answer::Trickle) << "Couldn't reach 127.0.0.1: The request timed out.";
    }

    // Each reply kind is tried twice on one updater. The second run shows that a failed check
    // leaves the updater able to start again, and paths.size() == attempt shows one request per
    // run.
    void hostileFeeds()
    {
        QFETCH(int, delivery);
        QFETCH(QString, message);
        FeedServer server;
        server.answers["/feed/release.json"] = {200, feedFor("zip", "2.0.0", ""),
                                                FeedServer::Answer::Delivery(delivery)};
        Updater::Platform p = platform("1.2.0");
        p.feed = server.url("/feed/release.json");
        // The limit holds for the whole check, not for idle time. A trickle that never goes quiet
        // still fails after 2 s, long before its last byte would arrive.
        p.checkSeconds = 2; // a byte comes every 0.3 s: never idle for long, yet far too slow
        Updater updater(p);
        for (int attempt = 1; attempt <= 2; ++attempt) {
            updater.check();
            // check() moves to Checking at once, before any reply arrives.
            QCOMPARE(updater.state().kind, Updater::Kind::Checking);
            QTRY_COMPARE_WITH_TIMEOUT(updater.state().kind, Updater::Kind::Failed, 8000);
            QCOMPARE(updater.state().message, message);
            QCOMPARE(server.paths.size(), attempt);
        }
    }

    // However busy the computer, a feed or a download without end is cut at its cap as it arrives: the network layer
    // takes in no more than what is left below the cap, whether or not the application has had time to look at it.
    void capsHoldUnderLoad_data()
    {
        QTest::addColumn<bool>("download");
        QTest::newRow("release information without end") << false;
        QTest::newRow("archive without end, size not given") << true;
    }

    // The cap is 1 MiB and the server offers 256 MiB. The reply must end with fewer than 16 MiB
    // sent, even while BusyProcessor competes for the processor.
    void capsHoldUnderLoad()
    {
        QFETCH(bool, download);
        install("1.2.0");
        FloodServer flood(qint64(256) << 20);
        Updater::Platform p = platform("1.2.0");
        p.feed = flood.url("/feed/release.json");
        p.checkSeconds = 30;
        p.maxDownloadBytes = 1 << 20;
        p.installedFolder = installed();
        p.publicKey = QByteArray(reinterpret_cast<const char*>(m_pk), crypto_sign_PUBLICKEYBYTES);
        BusyProcessor busy;
        Updater updater(p);
        Release offered = release("2.0.0");
        // Size 0 is the "size not given" case. The checksum is never compared, because the
        // download fails at the cap first.
        offered.zip = {QStringLiteral("Purslet-2.0.0.zip"), 0, QString(64, QLatin1Char('0')), QString()};
        if (download)
            updater.install(offered);
        else
            updater.check();
        const Updater::Kind waiting = download ? Updater::Kind::Downloading : Updater::Kind::Checking;
        QCOMPARE(updater.state().kind, waiting);
        // The updater's request must be recorded before letGo, so the flood starts against a
        // request that is already waiting.
        QTRY_COMPARE(flood.requests(), 1);
        flood.letGo();
        QTRY_COMPARE_WITH_TIMEOUT(updater.state().kind, Updater::Kind::Failed, 10000);
        qInfo("the server sent %lld KiB", flood.sent() / 1024);
        QCOMPARE(updater.state().message, download ? QStringLiteral("The download was incomplete. Nothing was changed.")
                                                   : QStringLiteral("The release information couldn't be read."));
        // What the computer's own buffers hold between the two ends comes on top of the cap; a network layer reading
        // on regardless takes everything the server has.
        QVERIFY2(flood.sent() < (qint64(16) << 20), qPrintable(QString::number(flood.sent())));
    }

    // An archive as large as any release may be goes to a file as it arrives: with the processor held busy, a body
    // without end is cut within a few MiB of the cap, this process's memory stays flat the whole way, and the file is
    // gone once the download has failed.
    void largeDownloadGoesToAFile()
    {
        // Uses the default cap of 1 GiB with a body 256 MiB longer. The test asks for three
        // things: sent > cap, sent < cap + 16 MiB, and a rise in resident memory below 50 MiB.
        install("1.2.0");
        Updater::Platform p = platform("1.2.0");
        const qint64 cap = p.maxDownloadBytes;
        QCOMPARE(cap, qint64(1) << 30);
        FloodServer flood(cap + (qint64(256) << 20));
        p.feed = flood.url("/feed/release.json");
        p.installedFolder = installed();
        p.publicKey = QByteArray(reinterpret_cast<const char*>(m_pk), crypto_sign_PUBLICKEYBYTES);
        ResidentPeak memory; // started first, so it keeps a processor of its own
        const qint64 before = ResidentPeak::now();
        BusyProcessor busy;
        Updater updater(p);
        Release offered = release("2.0.0");
        offered.zip = {QStringLiteral("Purslet-2.0.0.zip"), 0, QString(64, QLatin1Char('0')), QString()};
        updater.install(offered);
        QTRY_COMPARE(flood.requests(), 1);
        // The download's file already exists in opt while the request waits, and it is the only
        // leftover there.
        QCOMPARE(leftovers().size(), 1);
        QElapsedTimer clock;
        clock.start();
        flood.letGo();
        // Up to 90 s is allowed for moving more than a gigabyte over loopback with the processor
        // kept busy.
        QTRY_COMPARE_WITH_TIMEOUT(updater.state().kind, Updater::Kind::Failed, 90000);
        qInfo("the server sent %lld MiB in %lld ms; resident memory grew by at most %lld MiB", flood.sent() >> 20,
              clock.elapsed(), (memory.peak() - before) >> 20);
        QCOMPARE(updater.state().message, QStringLiteral("The download was incomplete. Nothing was changed."));
        QVERIFY2(flood.sent() > cap, qPrintable(QString::number(flood.sent())));
        QVERIFY2(flood.sent() < cap + (qint64(16) << 20), qPrintable(QString::number(flood.sent())));
        QVERIFY2(memory.peak() - before < (qint64(50) << 20), qPrintable(QString::number(memory.peak() - before)));
        QCOMPARE(leftovers(), QStringList());
    }

    // Only what is certainly a dead run's goes, at start-up and before a download: an archive whose lock no run
    // holds, its folder, and a folder whose archive is gone; never a live run's, nor a person's look-alike.
    void leftoversOfDeadRunsAreCleared()
    {
        // Five look-alike names have to stay: a name with no id, an uppercase id, an extra suffix,
        // an id one character short, and a name with no leading dot. Also staying are the
        // installed folder, a look-alike folder and the live run, whose archive a child process
        // locks.
        install("1.2.0");
        plantDeadRun();
        const QDir opt(m_root->filePath("opt"));
        const QString live = QStringLiteral(".purslet-update-aaaaaaaa-bbbb-cccc-dddd-eeeeeeeeeeee");
        const QStringList persons{".purslet-update-notes.zip",
                                  ".purslet-update-0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0.zip",
                                  ".purslet-update-0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0.zip.bak",
                                  ".purslet-update-0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f", "purslet-update-old"};
        for (const QString& name : persons + QStringList{live + ".zip"}) {
            QFile f(opt.filePath(name));
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        QVERIFY(opt.mkpath(live + "/purslet"));
        QVERIFY(opt.mkpath("purslet-update-folder"));
        // The live run's archive is held by another process, as a download under way holds its own.
        int ready[2], done[2];
        QVERIFY(::pipe(ready) == 0 && ::pipe(done) == 0);
        // The child opens the live archive, takes an exclusive flock, reports on `ready`, then
        // blocks on `done`. It leaves through _exit so that it runs none of the parent's exit
        // handlers or test code.
        const pid_t holder = ::fork();
        QVERIFY(holder >= 0);
        if (holder == 0) {
            const int fd = ::open(QFile::encodeName(opt.filePath(live + ".zip")).constData(), O_RDONLY);
            if (fd < 0 || ::flock(fd, LOCK_EX) != 0 || ::write(ready[1], "x", 1) != 1)
                ::_exit(1);
            char byte;
            [[maybe_unused]] const ssize_t got = ::read(done[0], &byte, 1);
            ::_exit(0);
        }
        char byte;
        // Waits until the lock is certainly held, so clearLeftovers meets a live run and not a
        // race.
        QCOMPARE(::read(ready[0], &byte, 1), ssize_t(1));
        Updater::clearLeftovers(installed());
        // What stays: the look-alikes, the live run's folder and archive, the installed copy and
        // the plain look-alike folder. The three planted dead entries must be gone.
        QStringList stays = persons + QStringList{live, live + ".zip", "purslet", "purslet-update-folder"};
        stays.sort();
        QStringList now = opt.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        now.sort();
        QCOMPARE(now, stays);
        // Releases the child. Once it has exited its lock is gone, and the second clearLeftovers
        // removes the live run's pair as well.
        QVERIFY(::write(done[1], "x", 1) == 1);
        int status = 0;
        QCOMPARE(::waitpid(holder, &status, 0), holder);
        for (int p : {ready[0], ready[1], done[0], done[1]})
            ::close(p);
        Updater::clearLeftovers(installed());
        QVERIFY(!opt.exists(live) && !opt.exists(live + ".zip"));
    }

    // A full disk while unpacking says so, as the download does.
    void fullDiskWhileUnpacking()
    {
        // An archive that is valid and signed, with a 4 MiB file of zeros that cannot fit on a 1
        // MiB disk.
        const QByteArray zip = makeZip(appEntries("purslet", "org.purslet.Purslet", "2.0.0", "202601010000")
                                       << Entry{"purslet/share/purslet/large.bin", QByteArray(4 << 20, '\0')});
        const QString archive = m_root->filePath("Purslet-2.0.0.zip");
        {
            QFile f(archive);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(zip);
        }
        Release offered = release("2.0.0");
        // The checksum here is lowercase hex and is passed straight to stage, with no feed in
        // between.
        offered.zip = {QStringLiteral("Purslet-2.0.0.zip"), zip.size(),
                       QString::fromLatin1(QCryptographicHash::hash(zip, QCryptographicHash::Sha256).toHex()),
                       sign(zip, m_sk)};
        // The running build is earlier than the archive's, so the archive passes the version and
        // build check before unpacking runs out of space.
        Updater::Platform p = platform("1.2.0", "202501010000");
        p.publicKey = QByteArray(reinterpret_cast<const char*>(m_pk), crypto_sign_PUBLICKEYBYTES);
        const QString small = m_root->filePath("small");
        QVERIFY(QDir().mkpath(small));
        p.installedFolder = small + "/purslet";
        int said[2];
        QVERIFY(::pipe(said) == 0);
        const pid_t child = ::fork();
        QVERIFY(child >= 0);
        // Only the child mounts, in a mount namespace of its own. Making "/" private keeps the
        // tmpfs from appearing in the parent's view. Exit code 77 marks "could not set up" and
        // leads to a skip.
        if (child == 0) {
            // A disk of 1 MiB: a file system of its own, seen by this process only.
            if (::unshare(CLONE_NEWNS) != 0 || ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0
                || ::mount("tmpfs", QFile::encodeName(small).constData(), "tmpfs", 0, "size=1m") != 0)
                ::_exit(77);
            // Made after mounting, so the installed folder lives on the 1 MiB tmpfs and the
            // unpacking fills that disk.
            QDir().mkpath(p.installedFolder + "/bin");
            const Updater updater(p);
            QString why;
            const auto staged = updater.stage(archive, offered.zip.sha256, offered, &why);
            // The child reports "why|count", where count is the number of entries left in the
            // small disk. "|1" means only the installed folder remains and no staging folder was
            // left behind.
            const QByteArray text =
                (staged ? QStringLiteral("staged") : why).toUtf8() + "|"
                + QByteArray::number(
                    QDir(small).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size());
            [[maybe_unused]] const ssize_t put = ::write(said[1], text.constData(), size_t(text.size()));
            ::_exit(0);
        }
        ::close(said[1]);
        // The parent closed its own write end above, so the read loop ends at EOF once the child
        // has written and exited.
        QByteArray text;
        char buffer[512];
        for (ssize_t n; (n = ::read(said[0], buffer, sizeof buffer)) > 0;)
            text.append(buffer, n);
        ::close(said[0]);
        int status = 0;
        QCOMPARE(::waitpid(child, &status, 0), child);
        if (WIFEXITED(status) && WEXITSTATUS(status) == 77)
            QSKIP("no file system of a small size can be made here (a mount namespace needs privileges)");
        // What is left is the installed folder alone.
        QCOMPARE(QString::fromUtf8(text),
                 QStringLiteral("The update couldn't be unpacked: No space left on device. Nothing was changed.|1"));
    }

    // A download dropped halfway takes its file with it: the updater deleted, or the application quitting (the
    // shared updater, never deleted, drops its download then).
    void droppedDownloadLeavesNoFile_data()
    {
        QTest::addColumn<bool>("quits");
        QTest::newRow("the updater is deleted") << false;
        QTest::newRow("the application quits") << true;
    }

    // The download is dropped while its file in opt already holds over 1 MiB. The file has to
    // vanish at once, because the check right after the drop does not wait.
    void droppedDownloadLeavesNoFile()
    {
        QFETCH(bool, quits);
        install("1.2.0");
        FloodServer flood(qint64(512) << 20);
        Updater::Platform p = platform("1.2.0");
        p.feed = flood.url("/feed/release.json");
        p.installedFolder = installed();
        p.publicKey = QByteArray(reinterpret_cast<const char*>(m_pk), crypto_sign_PUBLICKEYBYTES);
        auto updater = std::make_unique<Updater>(p);
        Release offered = release("2.0.0");
        offered.zip = {QStringLiteral("Purslet-2.0.0.zip"), 0, QString(64, QLatin1Char('0')), QString()};
        updater->install(offered);
        QTRY_COMPARE(flood.requests(), 1);
        flood.letGo();
        QTRY_VERIFY(leftovers().size() == 1
                    && QFileInfo(m_root->filePath("opt/" + leftovers().at(0))).size() > (1 << 20));
        QCOMPARE(updater->state().kind, Updater::Kind::Downloading);
        if (quits)
            updater->dropDownload();
        else
            updater.reset();
        QCOMPARE(leftovers(), QStringList());
    }

    // The whole road: a signed release installs over the installed folder and relaunches it; every tampered
    // variant is refused with the running copy untouched and nothing left behind.
    void installs_data()
    {
        QTest::addColumn<QString>("tamper");
        QTest::addColumn<QString>("message"); // empty: installs
        // An empty message means the row must install and relaunch. Any other message is the exact
        // failure text, and the installed copy must stay as it was.
        QTest::newRow("good") << ""
                              << "";
        // A size of 0 in the feed means no size was given. The download then runs to its end under
        // the cap, and the good archive still installs.
        QTest::newRow("size not given") << "no size"
                                        << "";
        QTest::newRow("wrong size") << "size"
                                    << "The download was incomplete. Nothing was changed.";
        QTest::newRow("archive without end, size not given") << "endless, no size"
                                                             << "The download was incomplete. Nothing was changed.";
        // A claimed terabyte, like one byte over the 1 MiB cap, is refused before the archive is
        // asked for.
        QTest::newRow("archive without end, size of a terabyte")
            << "endless, huge size"
            << "The release is larger than this copy will download; nothing was downloaded.";
        QTest::newRow("archive a byte over what any release may weigh")
            << "over the cap"
            << "The release is larger than this copy will download; nothing was downloaded.";
        // The feed gives the true size, but the server keeps sending blanks after the archive.
        // Going past the stated size counts as incomplete.
        QTest::newRow("archive going on past its size") << "endless"
                                                        << "The download was incomplete. Nothing was changed.";
        // The feed names 1.2.0 with a later build than the running one. The archive it delivers
        // holds an earlier build, so the archive's own bundle info is what gets compared.
        QTest::newRow("signed archive of an older build behind a feed naming a newer one")
            << "older build"
            << "The update says it's version 1.2.0 build 202512010000, not 1.2.0 build 202602010000. Nothing was "
               "changed.";
        QTest::newRow("wrong checksum") << "sha"
                                        << "The download doesn't match its checksum. Nothing was changed.";
        QTest::newRow("another key's signature") << "signature"
                                                 << "The download isn't this app as signed by Purslet's developer, so "
                                                    "it wasn't installed. Nothing was changed.";
        QTest::newRow("entry climbs out") << "escape"
                                          << "The update didn't unpack into an app.";
        QTest::newRow("link inside") << "link"
                                     << "The update didn't unpack into an app.";
        QTest::newRow("no app inside") << "empty"
                                       << "The update didn't unpack into an app.";
        // A signed archive of another identifier gets the same refusal as a bad signature.
        QTest::newRow("another identifier") << "identifier"
                                            << "The download isn't this app as signed by Purslet's developer, so it "
                                               "wasn't installed. Nothing was changed.";
        QTest::newRow("another version") << "version"
                                         << "The update says it's version 2.0.1, not 2.0.0. Nothing was changed.";
        QTest::newRow("file name climbs")
            << "name"
            << "The release names a file that doesn't look right; nothing was downloaded.";
    }

    // The dead run is planted first. Every row, good or failing, must end with no leftovers, so
    // the planted entries have to be cleared on the way.
    void installs()
    {
        QFETCH(QString, tamper);
        QFETCH(QString, message);
        install("1.2.0");
        const QByteArray before = readAll(installed() + "/share/purslet/bundle-info.json");
        // What a run killed in its download and its unpacking left: the next one clears it first.
        plantDeadRun();

        // The running copy is 1.2.0 of build 202601010000; the feed offers 2.0.0, or for "older build" 1.2.0 of a
        // later build while the archive holds an earlier one.
        const bool older = tamper == "older build";
        const QString offered = older ? "1.2.0" : "2.0.0";
        QList<Entry> entries =
            appEntries("purslet", tamper == "identifier" ? "org.other.App" : "org.purslet.Purslet",
                       tamper == "version" ? "2.0.1" : offered, older ? "202512010000" : "202601010000");
        if (tamper == "escape")
            entries << Entry{"purslet/../../escaped.txt", "x"};
        if (tamper == "link")
            entries << Entry{"purslet/share/purslet/evil", {}, Entry::Link, "/etc/passwd"};
        if (tamper == "empty")
            entries = {{"readme.txt", "nothing here"}};
        // The zip is built before it is signed, so each tamper except "signature" and "sha" is
        // signed by the right key and gets past the signature check.
        const QByteArray zip = makeZip(entries);

        unsigned char otherPk[crypto_sign_PUBLICKEYBYTES], otherSk[crypto_sign_SECRETKEYBYTES];
        crypto_sign_keypair(otherPk, otherSk);
        const QString signature = sign(zip, tamper == "signature" ? otherSk : m_sk);

        FeedServer server;
        std::optional<qint64> bytes;
        // zip.size() + 1 is one byte more than the archive sends, so the download ends short of
        // the promised size.
        if (tamper == "size")
            bytes = zip.size() + 1;
        if (tamper == "no size" || tamper == "endless, no size")
            bytes = 0;
        if (tamper == "endless, huge size")
            bytes = qint64(1000000000000);
        // (1 << 20) + 1 is 1048577, one byte above the cap set on the platform below.
        if (tamper == "over the cap")
            bytes = (1 << 20) + 1;
        server.answers["/feed/release.json"] = {
            200, feedFor(zip, offered, signature, bytes,
                         tamper == "sha" ? std::optional<QString>(QString(64, QLatin1Char('0'))) : std::nullopt,
                         tamper == "name" ? QStringLiteral("../Purslet.zip") : QStringLiteral("Purslet-2.0.0.zip"),
                         older ? "202602010000" : QString())};
        // The archive is served next to the feed. The feed's file name resolves against the feed's
        // address, which is why "../Purslet.zip" is refused.
        server.answers["/feed/Purslet-2.0.0.zip"] = {
            200, zip, tamper.startsWith("endless") ? FeedServer::Answer::Endless : FeedServer::Answer::AtOnce};

        QStringList relaunched;
        int quits = 0;
        Updater::Platform p = platform("1.2.0", "202601010000");
        p.feed = server.url("/feed/release.json");
        p.maxDownloadBytes = 1 << 20; // a feed cannot raise it, and the archive is far smaller
        p.installedFolder = installed();
        p.publicKey = QByteArray(reinterpret_cast<const char*>(m_pk), crypto_sign_PUBLICKEYBYTES);
        // Passed to the relaunched copy, where it shows up as a "--env=" argument.
        p.relaunchEnvironment = {"PURSLET_UPDATE_FEED=" + p.feed.toString()};
        // Records the relaunch instead of starting it. Its arguments are /bin/sh, -c, the script,
        // "sh", this process's id, then each "--env=" value and the launcher.
        p.startDetached = [&relaunched](const QString& program, const QStringList& args) {
            relaunched = QStringList{program} + args;
            return true;
        };
        p.quit = [&quits] { ++quits; };
        Updater updater(p);
        // The view has no-op callbacks. The failure rows read its first detail line to see that
        // the failure reached the window.
        UpdateView view(*m_engine, updater, {[](const QUrl&) {}, [] {}});

        updater.check();
        QTRY_COMPARE(updater.state().kind, Updater::Kind::Available);
        updater.install(*updater.state().release);
        if (message.isEmpty()) {
            QTRY_COMPARE(quits, 1);
            QCOMPARE(updater.state().kind, Updater::Kind::Installing);
            QCOMPARE(readAll(installed() + "/share/purslet/bundle-info.json"),
                     bundleInfo("org.purslet.Purslet", "2.0.0"));
            QVERIFY(QFileInfo(installed() + "/bin/purslet").isExecutable());
            QCOMPARE(relaunched.first(), QStringLiteral("/bin/sh"));
            QCOMPARE(relaunched.mid(relaunched.size() - 2),
                     (QStringList{"--env=PURSLET_UPDATE_FEED=" + p.feed.toString(), installed() + "/bin/purslet"}));
            // The fifth element is the id of the process the script waits for, as relaunchScript
            // shows with a real process.
            QCOMPARE(relaunched.at(4), QString::number(QCoreApplication::applicationPid()));
        } else {
            QTRY_COMPARE(updater.state().kind, Updater::Kind::Failed);
            QCOMPARE(updater.state().message, message);
            QCOMPARE(readAll(installed() + "/share/purslet/bundle-info.json"), before);
            QCOMPARE(readAll(installed() + "/bin/purslet"), QByteArray("#!/bin/sh\necho old\n"));
            QVERIFY(relaunched.isEmpty());
            QVERIFY(!QFile::exists(m_root->filePath("escaped.txt")));
            QCOMPARE(view.shown().details.at(0).text, message);
            // Refused before the archive is asked for.
            if (tamper == "name" || tamper == "endless, huge size" || tamper == "over the cap")
                QCOMPARE(server.paths, QStringList{"/feed/release.json"});
        }
        QCOMPARE(leftovers(), QStringList());
    }

    // The relaunch script waits for the old process, then starts the new copy with the variables passed on.
    void relaunchScript()
    {
        // Installs 2.0.0 and then replaces the launcher with one that writes PURSLET_DEMO_ROOT
        // into a marker file under that root. The mode is set by hand because install() does not
        // mark the launcher executable.
        install("2.0.0");
        QFile exe(installed() + "/bin/purslet");
        QVERIFY(exe.open(QIODevice::WriteOnly));
        exe.write("#!/bin/sh\necho \"$PURSLET_DEMO_ROOT\" > \"$PURSLET_DEMO_ROOT/relaunched\"\n");
        exe.close();
        exe.setPermissions(exe.permissions() | QFileDevice::ExeOwner);
        // A process that lives for 0.5 s stands in for the old copy, which the script must
        // outlive.
        QProcess sleeper;
        sleeper.start("/bin/sleep", {"0.5"});
        QVERIFY(sleeper.waitForStarted());
        const QString marker = m_root->filePath("relaunched");
        QProcess sh;
        // $0 is "sh", $1 is the process id to wait for, then come the "--env=" assignments and
        // finally the program, the same order the relaunch in installs uses.
        QStringList args{"-c",
                         Updater::relaunchScript(),
                         "sh",
                         QString::number(sleeper.processId()),
                         "--env=PURSLET_DEMO_ROOT=" + m_root->path(),
                         installed() + "/bin/purslet"};
        sh.start("/bin/sh", args);
        QVERIFY(sh.waitForStarted());
        QTest::qWait(200);
        // After 200 ms the sleeper is still running, so the new copy must not have started yet.
        QVERIFY(!QFile::exists(marker));
        QVERIFY(sleeper.waitForFinished(3000));
        QVERIFY(sh.waitForFinished(5000));
        // The marker holds the root path, which shows that the variable reached the relaunched
        // program.
        QCOMPARE(readAll(marker).trimmed(), m_root->path().toUtf8());
    }
};

QTEST_MAIN(TstUpdater)
#include "tst_updater.moc"
