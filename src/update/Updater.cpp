#include "update/Updater.h"

#include "platform/CappedReply.h"
#include "platform/Files.h"
#include "platform/Json.h"
#include "platform/Queues.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProcess>
#include <QRegularExpression>
#include <QSysInfo>
#include <QTimer>
#include <QUuid>

#include <archive.h>
#include <archive_entry.h>
#include <sodium.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#ifndef PURSLET_UPDATE_SITE
#define PURSLET_UPDATE_SITE "https://purslet.org/"
#endif
#ifndef PURSLET_UPDATE_PUBLIC_KEY
#define PURSLET_UPDATE_PUBLIC_KEY ""
#endif
#ifndef PURSLET_APP_ID
#define PURSLET_APP_ID "org.purslet.Purslet"
#endif
#ifndef PURSLET_BUILD
#define PURSLET_BUILD ""
#endif
#ifndef PURSLET_VERSION
#define PURSLET_VERSION "?"
#endif

namespace {

const QString kIncomplete = QStringLiteral("The download was incomplete. Nothing was changed.");
const QString kChecksum = QStringLiteral("The download doesn't match its checksum. Nothing was changed.");
const QString kNotOurs = QStringLiteral(
    "The download isn't this app as signed by Purslet's developer, so it wasn't installed. Nothing was changed.");
const QString kNoApp = QStringLiteral("The update didn't unpack into an app.");
const QString kBadName = QStringLiteral("The release names a file that doesn't look right; nothing was downloaded.");
const QString kUnreadable = QStringLiteral("The release information couldn't be read.");
const QString kTooLarge = QStringLiteral("The release is larger than this copy will download; nothing was downloaded.");

// What a download and its unpacking leave beside the installed folder while they run: ".purslet-update-<uuid>.zip",
// locked (flock) by the run for as long as it lasts, and the folder ".purslet-update-<uuid>" of the same uuid.
const QString kLeftoverPattern =
    QStringLiteral("^\\.purslet-update-([0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12})(\\.zip)?\\z");

QString unpackWhy(int error)
{
    return QStringLiteral("The update couldn't be unpacked: ") + QString::fromLocal8Bit(strerror(error))
           + QStringLiteral(". Nothing was changed.");
}

// Where an installed copy says what it is: identifier, version and build.
const QString kBundleInfo = QStringLiteral("share/purslet/bundle-info.json");
// What an installed folder must hold to count as the application.
const QString kExecutable = QStringLiteral("bin/purslet");

// A release.json is a few hundred bytes; a feed past this is not one, and is dropped as it arrives.
constexpr qint64 kMaxFeedBytes = 256 * 1024;

// Bounds on what an archive may unpack into.
constexpr qint64 kMaxUnpackedBytes = qint64(1) << 30;
constexpr int kMaxEntries = 20000;

const char kRelaunchScript[] =
    "pid=$1; shift; while /bin/kill -0 $pid 2>/dev/null; do /bin/sleep 0.2; done; "
    "for a in \"$@\"; do case $a in --env=*) export \"${a#--env=}\";; *) exec \"$a\";; esac; done";

std::optional<Updater::Release::File> readFile(const QJsonObject& object)
{
    Json::ObjectReader r(object);
    Updater::Release::File f;
    f.file = r.text(QStringLiteral("file"));
    f.bytes = r.integer(QStringLiteral("bytes"));
    f.sha256 = r.text(QStringLiteral("sha256"));
    f.signature = r.optText(QStringLiteral("signature")).value_or(QString());
    if (!r.ok())
        return std::nullopt;
    return f;
}

// A version with its build, as a refusal names them.
QString versionAndBuild(const QString& version, const std::optional<QString>& build)
{
    return build && !build->isEmpty() ? version + QStringLiteral(" build ") + *build : version;
}

std::optional<QJsonObject> readBundleInfo(const QString& folder)
{
    QFile f(QDir(folder).filePath(kBundleInfo));
    if (!f.open(QIODevice::ReadOnly) || f.size() > 65536)
        return std::nullopt;
    const auto value = Json::parse(f.readAll());
    if (!value || !value->isObject())
        return std::nullopt;
    return value->toObject();
}

bool isWritable(const QString& path)
{
    return ::access(QFile::encodeName(path).constData(), W_OK) == 0;
}

// A relative path inside the unpack folder, or nothing for one that is absolute, climbs out or is empty.
std::optional<QString> safeEntryPath(const QString& raw)
{
    if (raw.isEmpty() || raw.startsWith(QLatin1Char('/')) || raw.contains(QChar(0)) || raw.contains(QLatin1Char('\\')))
        return std::nullopt;
    const QStringList pieces = raw.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (pieces.isEmpty())
        return std::nullopt;
    for (const QString& piece : pieces) {
        if (piece == QLatin1String("..") || piece == QLatin1String("."))
            return std::nullopt;
    }
    return pieces.join(QLatin1Char('/'));
}

// Whether the Ed25519 `signature` of the file at `path` is the key's, read through a mapping of the file so that
// however large it is, it is never copied into memory.
bool signedBy(const QString& path, const QByteArray& signature, const QByteArray& publicKey)
{
    if (signature.size() != crypto_sign_BYTES || publicKey.size() != crypto_sign_PUBLICKEYBYTES)
        return false;
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat info;
    if (::fstat(fd, &info) != 0) {
        ::close(fd);
        return false;
    }
    const size_t size = size_t(info.st_size);
    void* mapped = size > 0 ? ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0) : nullptr;
    ::close(fd);
    if (mapped == MAP_FAILED)
        return false;
    static const unsigned char empty = 0;
    const bool ok = crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(signature.constData()),
                                                mapped ? static_cast<const unsigned char*>(mapped) : &empty, size,
                                                reinterpret_cast<const unsigned char*>(publicKey.constData()))
                    == 0;
    if (mapped)
        ::munmap(mapped, size);
    return ok;
}

// Unpacks the zip archive at `path` into `root`. Only plain files and folders inside `root`; no links, no device
// files, no entry that climbs out; bounded in entries, bytes and time. A write the disk refused (full, out of quota,
// failing) sets `diskError` to its errno.
bool unpackZip(const QString& path, const QString& root, int seconds, int* diskError)
{
    const auto refused = [diskError](int err) {
        if (err == ENOSPC || err == EDQUOT || err == EIO || err == EFBIG || err == EROFS)
            *diskError = err;
    };
    struct archive* a = archive_read_new();
    archive_read_support_format_zip(a);
    if (archive_read_open_filename(a, QFile::encodeName(path).constData(), 65536) != ARCHIVE_OK) {
        archive_read_free(a);
        return false;
    }
    QElapsedTimer clock;
    clock.start();
    const QDir base(root);
    qint64 written = 0;
    int entries = 0;
    bool ok = true;
    struct archive_entry* entry = nullptr;
    while (ok) {
        const int r = archive_read_next_header(a, &entry);
        if (r == ARCHIVE_EOF)
            break;
        if (r != ARCHIVE_OK || ++entries > kMaxEntries || clock.elapsed() > seconds * 1000) {
            ok = false;
            break;
        }
        const char* utf8 = archive_entry_pathname_utf8(entry);
        const QString raw = utf8 ? QString::fromUtf8(utf8) : QString::fromLocal8Bit(archive_entry_pathname(entry));
        const auto rel = safeEntryPath(raw);
        const mode_t type = archive_entry_filetype(entry);
        if (!rel || archive_entry_hardlink(entry) || archive_entry_symlink(entry)
            || (type != AE_IFREG && type != AE_IFDIR)) {
            ok = false;
            break;
        }
        const QString path = base.filePath(*rel);
        if (type == AE_IFDIR) {
            errno = 0;
            ok = QDir().mkpath(path);
            if (!ok)
                refused(errno);
            continue;
        }
        errno = 0;
        if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
            refused(errno);
            ok = false;
            break;
        }
        const mode_t mode = (archive_entry_perm(entry) & 0111) ? 0700 : 0600;
        const int fd =
            ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd < 0) {
            refused(errno);
            ok = false;
            break;
        }
        char buffer[65536];
        for (;;) {
            const la_ssize_t n = archive_read_data(a, buffer, sizeof buffer);
            if (n == 0)
                break;
            if (n < 0 || (written += n) > kMaxUnpackedBytes || clock.elapsed() > seconds * 1000) {
                ok = false;
                break;
            }
            const ssize_t put = ::write(fd, buffer, size_t(n));
            if (put != n) {
                refused(put < 0 ? errno : ENOSPC);
                ok = false;
                break;
            }
        }
        if (::close(fd) != 0 && ok) {
            refused(errno);
            ok = false;
        }
        // Installed folders are readable by everyone, like any program's.
        ::chmod(QFile::encodeName(path).constData(), (mode & 0100) ? 0755 : 0644);
    }
    archive_read_free(a);
    if (ok) {
        // Folders were made private while unpacking; open them like any installed program's.
        QDirIterator it(root, QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext())
            ::chmod(QFile::encodeName(it.next()).constData(), 0755);
    }
    return ok;
}

} // namespace

// The archive as it downloads: a file of its own in the folder that holds the installed one, private to this user,
// its SHA-256 taken as the bytes pass. The file is removed when the last holder lets go of it, whatever became of
// the download.
struct Updater::Archive
{
    QString path;
    int fd = -1;
    int lock = -1; // holds the file's lock (flock) from its making to its removal
    int error = 0; // errno of the first write or close that failed
    QCryptographicHash digest{QCryptographicHash::Sha256};

    ~Archive()
    {
        if (fd >= 0)
            ::close(fd);
        if (!path.isEmpty())
            ::unlink(QFile::encodeName(path).constData());
        if (lock >= 0)
            ::close(lock);
    }

    // A fresh file beside `installed`, or nothing with errno set.
    static std::shared_ptr<Archive> make(const QString& installed)
    {
        auto archive = std::make_shared<Archive>();
        const QString path =
            QDir(QFileInfo(installed).absolutePath())
                .filePath(QStringLiteral(".purslet-update-") + QUuid::createUuid().toString(QUuid::WithoutBraces)
                          + QStringLiteral(".zip"));
        archive->fd =
            ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (archive->fd < 0)
            return nullptr;
        archive->path = path;
        // Its own descriptor, so that the lock outlives the writing one; made at once, before anyone clearing up can
        // take the file for a dead run's.
        archive->lock = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
        if (archive->lock < 0 || ::flock(archive->lock, LOCK_EX | LOCK_NB) != 0)
            return nullptr;
        return archive;
    }

    bool append(const QByteArray& piece)
    {
        if (fd < 0)
            return false;
        digest.addData(piece);
        const char* at = piece.constData();
        qint64 left = piece.size();
        while (left > 0) {
            const ssize_t n = ::write(fd, at, size_t(left));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                error = n < 0 ? errno : ENOSPC;
                return false;
            }
            at += n;
            left -= n;
        }
        return true;
    }

    bool finish()
    {
        const int closing = ::close(fd);
        fd = -1;
        if (closing != 0 && error == 0)
            error = errno;
        return error == 0;
    }

    QString why() const
    {
        return QStringLiteral("The download stopped: ") + QString::fromLocal8Bit(strerror(error ? error : EIO));
    }
};

std::optional<Updater::Release> Updater::Release::fromJson(const QByteArray& utf8)
{
    const auto value = Json::parse(utf8);
    if (!value || !value->isObject())
        return std::nullopt;
    Json::ObjectReader r(*value);
    Release release;
    release.version = r.text(QStringLiteral("version"));
    release.build = r.optText(QStringLiteral("build"));
    release.date = r.optText(QStringLiteral("date"));
    release.minMacos = r.optText(QStringLiteral("min_macos"));
    const QJsonObject zip = r.object(QStringLiteral("zip"));
    const auto dmg = r.optObject(QStringLiteral("dmg"));
    if (!r.ok())
        return std::nullopt;
    const auto zipFile = readFile(zip);
    if (!zipFile)
        return std::nullopt;
    release.zip = *zipFile;
    if (dmg) {
        const auto dmgFile = readFile(*dmg);
        if (!dmgFile)
            return std::nullopt;
        release.dmg = *dmgFile;
    }
    return release;
}

Updater& Updater::shared()
{
    static Updater* updater = [] {
        auto* made = new Updater(systemPlatform());
        // The shared updater lives to the end of the process and is never deleted: a download still running when the
        // application quits (or is asked to end) is dropped with its file here.
        if (auto* app = QCoreApplication::instance())
            QObject::connect(app, &QCoreApplication::aboutToQuit, made, [made] { made->dropDownload(); });
        return made;
    }();
    return *updater;
}

void Updater::clearLeftovers(const QString& installedFolder)
{
    if (installedFolder.isEmpty())
        return;
    static const QRegularExpression leftover(kLeftoverPattern);
    const QDir holder(QFileInfo(installedFolder).absolutePath());
    const QStringList names =
        holder.entryList({QStringLiteral(".purslet-update-*")}, QDir::Dirs | QDir::Files | QDir::Hidden | QDir::System
                                                                    | QDir::NoDotAndDotDot | QDir::NoSymLinks);
    // An archive whose lock can be taken is a dead run's, and so is its folder; a folder goes only before its
    // archive does, so one without an archive beside it is a dead run's too.
    for (const QString& name : names) {
        const QRegularExpressionMatch m = leftover.match(name);
        if (m.hasMatch() && !m.captured(2).isEmpty() && removeUnheld(holder.filePath(name)))
            QDir(holder.filePath(QStringLiteral(".purslet-update-") + m.captured(1))).removeRecursively();
    }
    for (const QString& name : names) {
        const QRegularExpressionMatch m = leftover.match(name);
        const QString folder = holder.filePath(name);
        if (m.hasMatch() && m.captured(2).isEmpty() && !QFileInfo::exists(folder + QStringLiteral(".zip"))
            && QFileInfo(folder).isDir() && !QFileInfo(folder).isSymLink())
            QDir(folder).removeRecursively();
    }
}

QUrl Updater::feedFor(const QUrl& site, const QString& override)
{
    if (!override.isEmpty()) {
        const QUrl url(override, QUrl::StrictMode);
        if (url.isValid() && !url.scheme().isEmpty() && !url.isRelative())
            return url;
    }
    return site.resolved(QUrl(QStringLiteral("release.json")));
}

Updater::Platform Updater::systemPlatform()
{
    Platform p;
    p.site = QUrl(QStringLiteral(PURSLET_UPDATE_SITE));
    p.feed = feedFor(p.site, qEnvironmentVariable("PURSLET_UPDATE_FEED"));
    p.version = QStringLiteral(PURSLET_VERSION);
    p.build = QStringLiteral(PURSLET_BUILD);
    p.identifier = QStringLiteral(PURSLET_APP_ID);
    // An installed copy lives in a folder of its own: <folder>/bin/purslet beside <folder>/share/purslet.
    const QString folder = QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/..")).canonicalPath();
    if (!folder.isEmpty() && QFileInfo::exists(QDir(folder).filePath(kBundleInfo)))
        p.installedFolder = folder;
    p.publicKey = QByteArray::fromBase64(QByteArrayLiteral(PURSLET_UPDATE_PUBLIC_KEY));
    if (p.publicKey.size() != crypto_sign_PUBLICKEYBYTES)
        p.publicKey.clear();
    p.systemVersion = QSysInfo::productVersion();
    for (const char* name : {"PURSLET_DEMO_ROOT", "PURSLET_UPDATE_FEED"}) {
        if (qEnvironmentVariableIsSet(name))
            p.relaunchEnvironment << QString::fromLatin1(name) + QLatin1Char('=') + qEnvironmentVariable(name);
    }
    p.startDetached = [](const QString& program, const QStringList& args) {
        return QProcess::startDetached(program, args);
    };
    p.quit = [] { QCoreApplication::quit(); };
    return p;
}

Updater::Updater(Platform platform, QObject* parent)
    : QObject(parent), m_platform(std::move(platform)), m_network(new QNetworkAccessManager(this))
{
    if (sodium_init() < 0)
        m_platform.publicKey.clear();
}

Updater::~Updater()
{
    dropDownload();
}

void Updater::dropDownload()
{
    // A download still running is dropped, and its file with it.
    if (m_download) {
        m_download->disconnect(this);
        m_download->abort();
    }
    m_download.clear();
    m_archive.reset();
}

void Updater::setState(State state)
{
    if (m_state == state)
        return;
    m_state = std::move(state);
    emit stateChanged();
}

QList<qint64> Updater::parts(const QString& version)
{
    QList<qint64> out;
    for (const QString& piece : version.split(QLatin1Char('.'), Qt::SkipEmptyParts)) {
        qsizetype n = 0;
        while (n < piece.size() && piece.at(n).isNumber())
            ++n;
        const QString run = piece.left(n);
        bool ascii = !run.isEmpty();
        for (QChar c : run)
            ascii = ascii && c >= QLatin1Char('0') && c <= QLatin1Char('9');
        bool ok = false;
        const qint64 value = ascii ? run.toLongLong(&ok) : 0;
        out << (ok ? value : 0);
    }
    return out;
}

bool Updater::isNewer(const Release& release) const
{
    const QList<qint64> a = parts(release.version);
    const QList<qint64> b = parts(version());
    for (qsizetype i = 0; i < std::max(a.size(), b.size()); ++i) {
        const qint64 x = i < a.size() ? a[i] : 0;
        const qint64 y = i < b.size() ? b[i] : 0;
        if (x != y)
            return x > y;
    }
    if (!release.build)
        return false;
    static const QRegularExpression number(QStringLiteral("^[+-]?[0-9]+$"));
    const QString ours = build();
    if (release.build->size() != 12 || ours.size() != 12 || !number.match(*release.build).hasMatch()
        || !number.match(ours).hasMatch())
        return false;
    bool okA = false, okB = false;
    const qint64 theirs = release.build->toLongLong(&okA);
    const qint64 mine = ours.toLongLong(&okB);
    return okA && okB && theirs > mine;
}

bool Updater::systemAtLeast(const QString& version) const
{
    const QList<qint64> want = parts(version);
    const QList<qint64> have = parts(m_platform.systemVersion);
    for (int i = 0; i < 3; ++i) {
        const qint64 w = i < want.size() ? want[i] : 0;
        const qint64 h = i < have.size() ? have[i] : 0;
        if (h != w)
            return h > w;
    }
    return true;
}

QUrl Updater::downloadPage() const
{
    return site().resolved(QUrl(QStringLiteral("download")));
}

QUrl Updater::changelog(const Release& release) const
{
    QString v = release.version;
    v.replace(QLatin1Char('.'), QLatin1Char('-'));
    return site().resolved(QUrl(QStringLiteral("changelog/#v") + v));
}

void Updater::check()
{
    if (m_state.busy())
        return;
    setState({Kind::Checking, std::nullopt, 0, QString()});
    const QUrl url = feed();
    if (url.scheme() != QLatin1String("https") && url.scheme() != QLatin1String("http")) {
        // Only web addresses are fetched; anything else answers like a site that sent nothing.
        onMain([this] {
            setState({Kind::Failed, std::nullopt, 0,
                      QStringLiteral("The download site answered 0 instead of the release.")});
        });
        return;
    }
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setRawHeader("User-Agent", "Purslet/" + version().toUtf8());
    QNetworkReply* reply = CappedReply::get(*m_network, request, kMaxFeedBytes);
    // The time-out covers the whole check, not only a silence: a feed that sends a byte now and then must not hold
    // the check open for good.
    auto* deadline = new QTimer(reply);
    deadline->setSingleShot(true);
    connect(deadline, &QTimer::timeout, reply, [reply] {
        reply->setProperty("timedOut", true);
        reply->abort();
    });
    connect(reply, &QNetworkReply::finished, deadline, &QTimer::stop);
    connect(reply, &QNetworkReply::finished, this, [this, reply] { finishCheck(reply); });
    deadline->start(m_platform.checkSeconds * 1000);
}

void Updater::finishCheck(QNetworkReply* reply)
{
    reply->deleteLater();
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    State next{Kind::Failed, std::nullopt, 0, QString()};
    const bool timedOut = reply->property("timedOut").toBool();
    if (timedOut || (!status.isValid() && reply->error() != QNetworkReply::NoError)) {
        const QString host = feed().host();
        next.message = QStringLiteral("Couldn't reach ") + (host.isEmpty() ? QStringLiteral("the download site") : host)
                       + QStringLiteral(": ")
                       + (timedOut ? QStringLiteral("The request timed out.") : reply->errorString());
    } else if (CappedReply::oversize(reply)) {
        next.message = kUnreadable;
    } else if (!status.isValid() || status.toInt() != 200) {
        next.message = QStringLiteral("The download site answered %1 instead of the release.")
                           .arg(status.isValid() ? status.toInt() : 0);
    } else if (const auto release = Release::fromJson(CappedReply::body(reply)); !release) {
        next.message = kUnreadable;
    } else if (!isNewer(*release)) {
        next = {Kind::UpToDate, release, 0, QString()};
    } else if (release->minMacos && !systemAtLeast(*release->minMacos)) {
        next = {Kind::NeedsNewerMac, release, 0, QString()};
    } else {
        next = {Kind::Available, release, 0, QString()};
    }
    setState(next);
}

std::optional<QString> Updater::cantInstallReason() const
{
    const QString folder = m_platform.installedFolder;
    if (folder.isEmpty() || !QFileInfo::exists(QDir(folder).filePath(kExecutable)))
        return QStringLiteral("This copy isn't an installed app (it's a development build).");
    if (m_platform.identifier.isEmpty() || m_platform.identifier.endsWith(QLatin1String(".demo")))
        return QStringLiteral("The demo copy can't update itself.");
    if (m_platform.publicKey.size() != crypto_sign_PUBLICKEYBYTES)
        return QStringLiteral("This copy isn't signed by a developer, so it can't check that an update comes from "
                              "the same one.");
    const QString holder = QFileInfo(folder).absolutePath();
    if (!isWritable(holder) || !isWritable(folder))
        return QStringLiteral("Your account can't change ") + holder
               + QStringLiteral(". Download the update and drag it there instead.");
    return std::nullopt;
}

void Updater::install(const Release& release)
{
    if (m_state.busy())
        return;
    if (const auto reason = cantInstallReason()) {
        setState({Kind::Failed, std::nullopt, 0, *reason});
        return;
    }
    clearLeftovers(m_platform.installedFolder);
    static const QRegularExpression name(QStringLiteral("^[A-Za-z0-9._-]+\\.zip$"));
    if (!name.match(release.zip.file).hasMatch()) {
        setState({Kind::Failed, std::nullopt, 0, kBadName});
        return;
    }
    const QUrl url = feed().resolved(QUrl(release.zip.file));
    if (!url.isValid() || url.isRelative()) {
        setState({Kind::Failed, std::nullopt, 0, kBadName});
        return;
    }
    // A release weighing more than any release may is not one this copy can take; nothing is fetched.
    if (release.zip.bytes > m_platform.maxDownloadBytes) {
        setState({Kind::Failed, std::nullopt, 0, kTooLarge});
        return;
    }
    auto archive = Archive::make(m_platform.installedFolder);
    if (!archive) {
        setState({Kind::Failed, std::nullopt, 0,
                  QStringLiteral("The download stopped: ") + QString::fromLocal8Bit(strerror(errno))});
        return;
    }
    m_archive = archive;
    setState({Kind::Downloading, release, 0, QString()});

    QNetworkRequest request(url);
    request.setTransferTimeout(60000);
    // More than the release says, or than any release may weigh, is refused as it arrives. The body goes to the file
    // as it comes, never held whole in memory.
    const qint64 cap = release.zip.bytes > 0 ? release.zip.bytes : m_platform.maxDownloadBytes;
    const std::weak_ptr<Archive> into = archive;
    QNetworkReply* reply = CappedReply::get(*m_network, request, cap, [into](const QByteArray& piece) {
        const auto file = into.lock();
        return file && file->append(piece);
    });
    m_download = reply;
    connect(reply, &QNetworkReply::downloadProgress, this, [this, release](qint64 got, qint64 total) {
        const qint64 whole = release.zip.bytes > 0 ? release.zip.bytes : total;
        if (m_state.kind == Kind::Downloading && whole > 0)
            setState({Kind::Downloading, release, std::clamp(double(got) / double(whole), 0.0, 1.0), QString()});
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply, release] { finishDownload(reply, release); });
}

void Updater::finishDownload(QNetworkReply* reply, const Release& release)
{
    reply->deleteLater();
    m_download.clear();
    // From here on the file lives only as long as this download's last step needs it.
    std::shared_ptr<Archive> archive = std::move(m_archive);
    if (!archive) {
        setState({Kind::Failed, std::nullopt, 0, kIncomplete});
        return;
    }
    if (CappedReply::refusedBySink(reply)) {
        setState({Kind::Failed, std::nullopt, 0, archive->why()});
        return;
    }
    if (CappedReply::oversize(reply)) {
        setState({Kind::Failed, std::nullopt, 0, kIncomplete});
        return;
    }
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid() && reply->error() != QNetworkReply::NoError) {
        setState({Kind::Failed, std::nullopt, 0, QStringLiteral("The download stopped: ") + reply->errorString()});
        return;
    }
    if (!status.isValid() || status.toInt() != 200) {
        setState({Kind::Failed, std::nullopt, 0, QStringLiteral("The download site didn't send the update.")});
        return;
    }
    if (!archive->finish()) {
        setState({Kind::Failed, std::nullopt, 0, archive->why()});
        return;
    }
    const QString digest = QString::fromLatin1(archive->digest.result().toHex());
    QPointer<Updater> self(this);
    inBackground([self, this, archive, digest, release]() mutable {
        QString why;
        const auto staged = stage(archive->path, digest, release, &why);
        // A refused archive is gone before the outcome is shown; a staged one is held (and with it the unpacked
        // folder, which goes before the archive does) until the swap is over.
        if (!staged)
            archive.reset();
        onMain([self, this, staged, why, release, archive]() mutable {
            if (!self)
                return;
            if (!staged) {
                setState({Kind::Failed, std::nullopt, 0, why});
                return;
            }
            setState({Kind::Installing, release, 0, QString()});
            const QString folder = *staged;
            inBackground([self, this, folder, archive]() mutable {
                const auto failure = swapAndRelaunch(folder);
                archive.reset();
                if (failure) {
                    onMain([self, this, failure] {
                        if (self)
                            setState({Kind::Failed, std::nullopt, 0, *failure});
                    });
                }
            });
        });
    });
}

std::optional<QString> Updater::stage(const QString& archive, const QString& sha256, const Release& release,
                                      QString* why) const
{
    const QFileInfo file(archive);
    if (!file.isFile() || (release.zip.bytes != 0 && file.size() != release.zip.bytes)) {
        *why = kIncomplete;
        return std::nullopt;
    }
    if (release.zip.sha256.isEmpty() || sha256.toLower() != release.zip.sha256.toLower()) {
        *why = kChecksum;
        return std::nullopt;
    }
    // The signature is checked before a single byte is unpacked.
    if (m_platform.publicKey.size() != crypto_sign_PUBLICKEYBYTES) {
        *why = QStringLiteral("This copy can't check signatures.");
        return std::nullopt;
    }
    const auto decoded =
        QByteArray::fromBase64Encoding(release.zip.signature.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!signedBy(archive, decoded ? *decoded : QByteArray(), m_platform.publicKey)) {
        *why = kNotOurs;
        return std::nullopt;
    }

    // Unpack beside the installed folder, so the swap is a rename on one file system.
    const QString installed = m_platform.installedFolder;
    const QString holder = QFileInfo(installed).absolutePath();
    // Named after the archive, whose lock tells a live run from a dead one's leftovers (clearLeftovers).
    static const QRegularExpression leftover(kLeftoverPattern);
    const QRegularExpressionMatch named = leftover.match(file.fileName());
    const QString unpack = QDir(holder).filePath(QStringLiteral(".purslet-update-")
                                                 + (named.hasMatch() && !named.captured(2).isEmpty()
                                                        ? named.captured(1)
                                                        : QUuid::createUuid().toString(QUuid::WithoutBraces)));
    if (::mkdir(QFile::encodeName(unpack).constData(), 0700) != 0) {
        const int err = errno;
        *why = err == ENOSPC || err == EDQUOT ? unpackWhy(err)
                                              : QStringLiteral("Couldn't make a place to unpack the update.");
        return std::nullopt;
    }
    const auto reject = [&](const QString& text) {
        QDir(unpack).removeRecursively();
        *why = text;
        return std::nullopt;
    };
    int diskError = 0;
    if (!unpackZip(archive, unpack, m_platform.unpackSeconds, &diskError))
        return reject(diskError ? unpackWhy(diskError) : kNoApp);

    // The folder named like the installed one, else the first that holds the program.
    QString app;
    const QString sameName = QDir(unpack).filePath(QFileInfo(installed).fileName());
    if (QFileInfo(sameName).isDir()) {
        app = sameName;
    } else {
        const QStringList folders = QDir(unpack).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
        for (const QString& f : folders) {
            if (QFileInfo(QDir(unpack).filePath(f + QLatin1Char('/') + kExecutable)).isFile()) {
                app = QDir(unpack).filePath(f);
                break;
            }
        }
    }
    if (app.isEmpty() || !QFileInfo(QDir(app).filePath(kExecutable)).isFile())
        return reject(kNoApp);

    const auto info = readBundleInfo(app);
    if (!info || info->value(QStringLiteral("identifier")).toString() != m_platform.identifier)
        return reject(kNotOurs);
    const QJsonValue found = info->value(QStringLiteral("version"));
    if (!found.isString() || found.toString() != release.version) {
        return reject(QStringLiteral("The update says it's version ")
                      + (found.isString() ? found.toString() : QStringLiteral("?")) + QStringLiteral(", not ")
                      + release.version + QStringLiteral(". Nothing was changed."));
    }
    // What the archive itself says it is must be newer than the running copy, whatever the feed claimed: a signed
    // archive of an earlier build is never put back.
    Release own;
    own.version = found.toString();
    if (const QJsonValue build = info->value(QStringLiteral("build")); build.isString())
        own.build = build.toString();
    if (!isNewer(own)) {
        return reject(QStringLiteral("The update says it's version ") + versionAndBuild(own.version, own.build)
                      + QStringLiteral(", not ") + versionAndBuild(release.version, release.build)
                      + QStringLiteral(". Nothing was changed."));
    }
    return app;
}

QString Updater::relaunchScript()
{
    return QString::fromLatin1(kRelaunchScript);
}

std::optional<QString> Updater::swapAndRelaunch(const QString& unpacked) const
{
    const QString installed = m_platform.installedFolder;
    const QByteArray from = QFile::encodeName(unpacked);
    const QByteArray to = QFile::encodeName(installed);
    const QString unpackRoot = QFileInfo(unpacked).absolutePath();

    // One exchange of the two folders; where the file system cannot, two renames with the first undone on failure.
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_EXCHANGE) != 0) {
        const int exchangeError = errno;
        if (exchangeError != EINVAL && exchangeError != ENOSYS && exchangeError != ENOTSUP) {
            return QStringLiteral("Couldn't put the update in place: ")
                   + QString::fromLocal8Bit(strerror(exchangeError))
                   + QStringLiteral(". Your current copy wasn't changed.");
        }
        const QByteArray aside = QFile::encodeName(unpackRoot + QStringLiteral("/previous"));
        if (::rename(to.constData(), aside.constData()) != 0) {
            return QStringLiteral("Couldn't put the update in place: ") + QString::fromLocal8Bit(strerror(errno))
                   + QStringLiteral(". Your current copy wasn't changed.");
        }
        if (::rename(from.constData(), to.constData()) != 0) {
            const int err = errno;
            ::rename(aside.constData(), to.constData());
            return QStringLiteral("Couldn't put the update in place: ") + QString::fromLocal8Bit(strerror(err))
                   + QStringLiteral(". Your current copy wasn't changed.");
        }
    }
    QDir(unpackRoot).removeRecursively();

    QStringList args{QStringLiteral("-c"), relaunchScript(), QStringLiteral("sh"),
                     QString::number(QCoreApplication::applicationPid())};
    for (const QString& pair : m_platform.relaunchEnvironment)
        args << QStringLiteral("--env=") + pair;
    args << QDir(installed).filePath(kExecutable);
    if (!m_platform.startDetached || !m_platform.startDetached(QStringLiteral("/bin/sh"), args))
        return QStringLiteral("The update is installed. Quit and open Purslet again to start it.");
    auto quit = m_platform.quit;
    onMain([quit] {
        if (quit)
            quit();
    });
    return std::nullopt;
}
