#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QMetaType>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class QNetworkAccessManager;
class QNetworkReply;

// The self-update: checks the release feed when the person asks, downloads the archive into a file beside the
// installed folder, verifies its size, checksum and Ed25519 signature before anything is unpacked, unpacks the
// verified file beside the installed folder, swaps the folders and relaunches the new copy. The person's data folder
// is never touched.
class Updater : public QObject
{
    Q_OBJECT

public:
    // One release of the feed release.json.
    struct Release
    {
        struct File
        {
            QString file;      // the archive's name, resolved beside the feed
            qint64 bytes = 0;  // 0: no size check
            QString sha256;    // hexadecimal, either case
            QString signature; // "signature": base64 Ed25519 signature of the archive's bytes (optional in the feed)
            bool operator==(const File&) const = default;
        };
        QString version;
        std::optional<QString> build;
        std::optional<QString> date;     // yyyy-MM-dd
        std::optional<QString> minMacos; // "min_macos": the lowest system version it runs on
        File zip;
        std::optional<File> dmg;

        // Strict: a missing required key or a wrong type gives nothing; other keys are ignored.
        static std::optional<Release> fromJson(const QByteArray& utf8);
        bool operator==(const Release&) const = default;
    };

    enum class Kind
    {
        Idle,
        Checking,
        UpToDate,
        Available,
        NeedsNewerMac,
        Downloading,
        Installing,
        Failed
    };

    struct State
    {
        Kind kind = Kind::Idle;
        std::optional<Release> release; // upToDate, available, needsNewerMac, downloading, installing
        double fraction = 0;            // downloading
        QString message;                // failed

        bool busy() const { return kind == Kind::Checking || kind == Kind::Downloading || kind == Kind::Installing; }
        bool operator==(const State&) const = default;
    };

    // Everything the updater takes from the machine, so tests can stand in for each of them.
    struct Platform
    {
        QUrl site;                       // the release site, ending in "/"
        QUrl feed;                       // the release feed
        QString version;                 // the running copy's version ("?" when unknown)
        QString build;                   // the running copy's build ("" when unknown)
        QString identifier;              // the running copy's identifier
        QString installedFolder;         // the folder the running copy is installed in; empty for a development build
        QByteArray publicKey;            // 32 bytes of the release key; empty when this copy has none
        QString systemVersion;           // the running system's version, dotted numbers
        QStringList relaunchEnvironment; // NAME=value pairs passed on to the relaunched copy
        // Starts the relaunch program detached; false when it could not be started.
        std::function<bool(const QString& program, const QStringList& args)> startDetached;
        // Ends the application (on the main thread).
        std::function<void()> quit;
        // Seconds before unpacking gives up.
        int unpackSeconds = 120;
        // Seconds a whole check may take, from the request to the reply's last byte.
        int checkSeconds = 20;
        // The most a download may bring, whatever the feed says the archive weighs.
        qint64 maxDownloadBytes = qint64(1) << 30;
    };

    // The one updater of the process, made from this build's settings.
    static Updater& shared();
    // This build's platform: the release site and key fixed at build time, PURSLET_UPDATE_FEED, the installed folder.
    static Platform systemPlatform();

    explicit Updater(Platform platform, QObject* parent = nullptr);
    ~Updater() override;

    const State& state() const { return m_state; }
    const Platform& platform() const { return m_platform; }

    QUrl site() const { return m_platform.site; }
    QUrl feed() const { return m_platform.feed; }
    QString version() const { return m_platform.version; }
    QString build() const { return m_platform.build; }

    // Fetches the feed unless busy. Main thread.
    void check();
    // Downloads, verifies and installs `release` unless busy. Main thread.
    void install(const Release& release);

    // Drops a download under way, and its file with it. The shared updater does so when the application quits.
    void dropDownload();
    // Removes what a download or unpacking that did not end left beside `installedFolder` (an archive no run holds
    // any more, and its unpacked folder); nothing of a run still going, nothing else. Runs at start-up and before
    // every download.
    static void clearLeftovers(const QString& installedFolder);

    // Why this copy cannot replace itself, or nothing when it can.
    std::optional<QString> cantInstallReason() const;

    // Version comparison.
    static QList<qint64> parts(const QString& version);
    bool isNewer(const Release& release) const;
    bool systemAtLeast(const QString& version) const;

    // The feed address: PURSLET_UPDATE_FEED when it is an address, else <site>release.json.
    static QUrl feedFor(const QUrl& site, const QString& override);
    // Addresses relative to the site.
    QUrl downloadPage() const;
    QUrl changelog(const Release& release) const;

    // The checks and unpacking of a downloaded archive, the file `archive` whose SHA-256 (hexadecimal) was taken as
    // it arrived, before anything is swapped: size, SHA-256, signature, then unpacking the verified file into a fresh
    // folder beside the installed one, then the identifier and version of what was unpacked. Gives the unpacked
    // folder, or fills `why` and leaves nothing behind but the archive, which stays the caller's. Any thread.
    std::optional<QString> stage(const QString& archive, const QString& sha256, const Release& release,
                                 QString* why) const;
    // Puts the unpacked folder in place of the installed one (one rename, rolled back on failure) and starts the
    // relaunch; nothing on success, else the message. Any thread.
    std::optional<QString> swapAndRelaunch(const QString& unpacked) const;

    // The shell script that waits for this process to end and then starts the new copy; its arguments are the
    // process id, "--env=NAME=value" pairs and the program.
    static QString relaunchScript();

signals:
    void stateChanged();

private:
    void setState(State state);
    void finishCheck(QNetworkReply* reply);
    void finishDownload(QNetworkReply* reply, const Release& release);

    struct Archive;

    Platform m_platform;
    State m_state;
    QNetworkAccessManager* m_network = nullptr;
    QPointer<QNetworkReply> m_download;
    // The file the running download goes to; removed once nothing holds it.
    std::shared_ptr<Archive> m_archive;
};

Q_DECLARE_METATYPE(Updater::State)
