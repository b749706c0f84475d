// The pages wear the window's one light or dark look: the chosen theme's where it has one, the desktop's where the
// theme leaves it open. The desktop is a stand-in XDG desktop portal on a private session bus (this program, started
// again as the portal), so the look comes the whole way the application's does: portal, dressing, page view, page.
// A change of theme or of the desktop's setting turns the page shown without loading it again.

#include "app/WebView.h"
#include "platform/UserDefaults.h"
#include "platform/gui/Appearance.h"
#include "platform/gui/DesktopScheme.h"
#include "settings/ThemeInfo.h"
#include "settings/ThemedChrome.h"
#include "support/PageScript.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <memory>

namespace {

const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString kNamespace = QStringLiteral("org.freedesktop.appearance");
const QString kKey = QStringLiteral("color-scheme");
const char kStandInSwitch[] = "--stand-in-portal";

// The portal's Settings interface as xdg-desktop-portal gives it, answering one setting: ReadOne gives the value,
// the older Read the value wrapped in one more variant. A portal made "old" has no ReadOne. Set() is the test's own
// lever: it changes the value and says so, as the portal does when the desktop's setting changes.
class StandInPortal : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
public:
    StandInPortal(uint scheme, bool old) : m_scheme(scheme), m_old(old) {}

public slots:
    QDBusVariant ReadOne(const QString& nameSpace, const QString& key)
    {
        if (m_old) {
            sendErrorReply(QDBusError::UnknownMethod, QStringLiteral("No such method 'ReadOne'"));
            return {};
        }
        return value(nameSpace, key);
    }

    QDBusVariant Read(const QString& nameSpace, const QString& key)
    {
        const QDBusVariant inner = value(nameSpace, key);
        return QDBusVariant(QVariant::fromValue(inner));
    }

    void Set(uint scheme)
    {
        m_scheme = scheme;
        emit SettingChanged(kNamespace, kKey, QDBusVariant(QVariant::fromValue(scheme)));
    }

signals:
    void SettingChanged(const QString& nameSpace, const QString& key, const QDBusVariant& value);

private:
    QDBusVariant value(const QString& nameSpace, const QString& key)
    {
        if (nameSpace != kNamespace || key != kKey) {
            sendErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotFound"), QStringLiteral("Unknown setting"));
            return {};
        }
        return QDBusVariant(QVariant::fromValue(m_scheme));
    }

    uint m_scheme;
    bool m_old;
};

// This program as the stand-in portal: "--stand-in-portal <color-scheme> [old]", on the session bus its
// environment names. Says "ready" once it holds the portal's name.
int runStandInPortal(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const uint scheme = argc > 2 ? uint(QByteArray(argv[2]).toUInt()) : 0;
    const bool old = argc > 3 && QByteArray(argv[3]) == "old";
    StandInPortal portal(scheme, old);
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.registerObject(kPath, &portal, QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals)
        || !bus.registerService(kService)) {
        std::fprintf(stderr, "stand-in portal: %s\n", qPrintable(bus.lastError().message()));
        return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    return app.exec();
}

// A session bus of the test's own, with no services to start on demand, so no real portal can answer.
class PrivateBus
{
public:
    bool start()
    {
        const QString config = m_dir.filePath(QStringLiteral("bus.conf"));
        QFile f(config);
        if (!f.open(QIODevice::WriteOnly))
            return false;
        f.write("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                "<busconfig><type>session</type><listen>unix:dir="
                + m_dir.path().toUtf8()
                + "</listen>"
                  "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                  "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n");
        f.close();
        m_daemon.start(QStringLiteral("dbus-daemon"),
                       {QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"),
                        QStringLiteral("--print-address=1")});
        if (!m_daemon.waitForStarted(10000))
            return false;
        while (!m_daemon.canReadLine() && m_daemon.waitForReadyRead(10000)) {
        }
        const QByteArray address = m_daemon.readLine().trimmed();
        if (address.isEmpty())
            return false;
        qputenv("DBUS_SESSION_BUS_ADDRESS", address);
        return true;
    }

    ~PrivateBus()
    {
        m_daemon.kill();
        m_daemon.waitForFinished(5000);
    }

private:
    QTemporaryDir m_dir;
    QProcess m_daemon;
};

PrivateBus* g_bus = nullptr;

// The stand-in portal, started as a process of its own on the private bus.
class Portal
{
public:
    bool start(uint scheme, bool old = false)
    {
        QStringList args{QString::fromLatin1(kStandInSwitch), QString::number(scheme)};
        if (old)
            args << QStringLiteral("old");
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QCoreApplication::applicationFilePath(), args);
        if (!m_process.waitForStarted(10000))
            return false;
        while (!m_process.canReadLine() && m_process.waitForReadyRead(10000)) {
        }
        return m_process.readLine().trimmed() == "ready";
    }

    // Changes the desktop's setting; the portal says so on the bus.
    bool set(uint scheme)
    {
        QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Set"));
        call << scheme;
        return QDBusConnection::sessionBus().call(call, QDBus::Block, 10000).type() == QDBusMessage::ReplyMessage;
    }

    ~Portal()
    {
        m_process.kill();
        m_process.waitForFinished(5000);
    }

private:
    QProcess m_process;
};

// The themes as the tool lists them, the original look first.
const QString kThemes = QStringLiteral(
    R"([{"id": "classic", "name": "Classic"},
        {"id": "midnight", "name": "Midnight", "dark": true, "colors": {"ink": "#0f1420", "panel": "#172033",
         "paper": "#e4e8f1", "emerald": "#4fc3a1", "coral": "#f07167", "gold": "#7aa2f7"}},
        {"id": "sage", "name": "Sage", "dark": false, "colors": {"ink": "#f3f5ef", "panel": "#ffffff",
         "paper": "#1f2a24", "emerald": "#2f7d4f", "coral": "#b5473a", "gold": "#4f7a5a"}}])");

QString tavDir()
{
    return QStringLiteral(PURSLET_SOURCE_DIR "/tav");
}
// Where the build draws the guide: its own tav folder, beside the checkout's tools.
QString drawnTavDir()
{
    return QStringLiteral(PURSLET_DRAWN_TAV_DIR);
}
QString guideHTML()
{
    return drawnTavDir() + QStringLiteral("/help/index.html");
}

// The page's background as the page draws it, and whether its root carries the application's look.
struct Drawn
{
    QString background;
    QString scheme;
};

Drawn drawn(LocalPage& page)
{
    const QStringList parts = js(page, QStringLiteral("getComputedStyle(document.body).backgroundColor+'|'"
                                                      "+(document.documentElement.getAttribute('data-pu-scheme')||'')"))
                                  .toString()
                                  .split(QLatin1Char('|'));
    return parts.size() == 2 ? Drawn{parts[0], parts[1]} : Drawn{};
}

// The pages' own backgrounds: the original look's light and dark palettes (the guide is always drawn in it), and
// Midnight's and Sage's.
const QString kClassicLight = QStringLiteral("rgb(250, 246, 238)");
const QString kClassicDark = QStringLiteral("rgb(19, 22, 29)");

bool waitLoaded(QSignalSpy& loaded, int count = 1)
{
    QDeadlineTimer deadline(30000);
    while (loaded.count() < count && !deadline.hasExpired())
        QTest::qWait(20);
    return loaded.count() >= count;
}

} // namespace

class TstPageScheme : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<UserDefaults> m_defaults;
    std::unique_ptr<Portal> m_portal;
    QString m_data;

    // The accounts page as its tool draws it in the original look, into a data folder of the test's own.
    bool drawDataPage()
    {
        m_data = m_dir.filePath(QStringLiteral("data"));
        QDir().mkpath(m_data);
        QProcess tool;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("PURSLET_ROOT"), m_data);
        env.insert(QStringLiteral("PURSLET_THEME"), QStringLiteral("classic"));
        env.insert(QStringLiteral("PURSLET_TODAY"), QStringLiteral("2025-06-20"));
        tool.setProcessEnvironment(env);
        tool.setWorkingDirectory(tavDir() + QStringLiteral("/bin"));
        tool.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-I"), QStringLiteral("gen_accounts.py")});
        return tool.waitForFinished(60000) && tool.exitCode() == 0
               && QFile::exists(m_data + QStringLiteral("/accounts.html"));
    }

    std::unique_ptr<LocalPage> open(const QString& which)
    {
        const bool help = which == QLatin1String("help");
        const QString file = help ? guideHTML() : m_data + QStringLiteral("/accounts.html");
        auto page =
            std::make_unique<LocalPage>(QUrl::fromLocalFile(file), help ? drawnTavDir() : m_data, false, QStringList{});
        page->resize(800, 600);
        page->show();
        return page;
    }

private slots:
    void initTestCase()
    {
        if (!g_bus)
            QSKIP("dbus-daemon could not start a private session bus (the dbus-daemon package)");
        QVERIFY2(QFile::exists(guideHTML()), "the build draws the guide");
        QVERIFY(drawDataPage());
        // The desktop asks for dark before the application first looks.
        m_portal = std::make_unique<Portal>();
        QVERIFY(m_portal->start(1));
        ThemeInfo::setThemesForTesting(ThemeInfo::decodeList(kThemes));
        m_defaults = std::make_unique<UserDefaults>(m_dir.filePath(QStringLiteral("settings.ini")));
        m_defaults->setTheme(QStringLiteral("classic"));
        themedChrome(*m_defaults);
    }

    void cleanupTestCase() { m_portal.reset(); }

    void pagesWearTheLook_data()
    {
        QTest::addColumn<uint>("desktop"); // the portal's color-scheme: 1 dark, 2 light, 0 no preference
        QTest::addColumn<QString>("theme");
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("background");

        QTest::newRow("the original look on a dark desktop") << 1u << "classic"
                                                             << "data" << kClassicDark;
        QTest::newRow("the original look on a dark desktop, the guide") << 1u << "classic"
                                                                        << "help" << kClassicDark;
        QTest::newRow("the original look on a light desktop") << 2u << "classic"
                                                              << "data" << kClassicLight;
        QTest::newRow("the original look, a desktop without preference, light palette") << 0u << "classic"
                                                                                        << "help" << kClassicLight;
        QTest::newRow("Midnight on a light desktop, the guide") << 2u << "midnight"
                                                                << "help" << kClassicDark;
        QTest::newRow("Sage on a dark desktop, the guide") << 1u << "sage"
                                                           << "help" << kClassicLight;
    }

    // Opened under the look, the page is drawn in it from the start.
    void pagesWearTheLook()
    {
        QFETCH(uint, desktop);
        QFETCH(QString, theme);
        QFETCH(QString, page);
        QFETCH(QString, background);
        QVERIFY(m_portal->set(desktop));
        m_defaults->setTheme(theme);
        // The portal's signal comes over the bus.
        QTRY_COMPARE(Appearance::isDark(QGuiApplication::palette()), background == kClassicDark);
        const auto view = open(page);
        QSignalSpy loaded(view.get(), &LocalPage::loaded);
        QVERIFY(waitLoaded(loaded));
        const Drawn d = drawn(*view);
        QCOMPARE(d.background, background);
        QCOMPARE(d.scheme, background == kClassicDark ? QStringLiteral("dark") : QStringLiteral("light"));
    }

    void pagesTurnWithoutLoading_data()
    {
        QTest::addColumn<QString>("page");
        QTest::newRow("the guide") << "help";
        QTest::newRow("a data page") << "data";
    }

    // A page on screen turns with a change of theme and with a change of the desktop's setting, and is not loaded
    // again for it.
    void pagesTurnWithoutLoading()
    {
        QFETCH(QString, page);
        QVERIFY(m_portal->set(2));
        m_defaults->setTheme(QStringLiteral("classic"));
        QTRY_VERIFY(!Appearance::isDark(QGuiApplication::palette()));
        const auto view = open(page);
        QSignalSpy loaded(view.get(), &LocalPage::loaded);
        QVERIFY(waitLoaded(loaded));
        QCOMPARE(drawn(*view).background, kClassicLight);

        m_defaults->setTheme(QStringLiteral("midnight"));
        QTRY_COMPARE_WITH_TIMEOUT(drawn(*view).background, kClassicDark, 10000);
        m_defaults->setTheme(QStringLiteral("classic"));
        QTRY_COMPARE_WITH_TIMEOUT(drawn(*view).background, kClassicLight, 10000);
        QVERIFY(m_portal->set(1));
        QTRY_COMPARE_WITH_TIMEOUT(drawn(*view).background, kClassicDark, 10000);
        QVERIFY(m_portal->set(2));
        QTRY_COMPARE_WITH_TIMEOUT(drawn(*view).background, kClassicLight, 10000);
        QCOMPARE(loaded.count(), 1);
    }

    void desktopReading_data()
    {
        QTest::addColumn<bool>("portal");      // a portal holds its name on the bus
        QTest::addColumn<bool>("old");         // it has only the older Read
        QTest::addColumn<uint>("value");       // its color-scheme
        QTest::addColumn<bool>("paletteDark"); // the platform's palette before the dressing
        QTest::addColumn<bool>("dark");

        QTest::newRow("a portal saying dark, light palette") << true << false << 1u << false << true;
        QTest::newRow("a portal saying light, dark palette") << true << false << 2u << true << false;
        QTest::newRow("an older portal (Read only) saying dark") << true << true << 1u << false << true;
        QTest::newRow("an older portal (Read only) saying light") << true << true << 2u << true << false;
        QTest::newRow("no preference: the palette, dark") << true << false << 0u << true << true;
        QTest::newRow("no preference: the palette, light") << true << false << 0u << false << false;
        QTest::newRow("no portal: the palette, dark") << false << false << 0u << true << true;
        QTest::newRow("no portal: the palette, light") << false << false << 0u << false << false;
    }

    // The desktop's answer by itself: the portal's setting where it states a preference, through ReadOne or the
    // older Read, and the platform's palette where no portal answers or it has none.
    void desktopReading()
    {
        QFETCH(bool, portal);
        QFETCH(bool, old);
        QFETCH(uint, value);
        QFETCH(bool, paletteDark);
        QFETCH(bool, dark);
        m_portal.reset();
        Portal standIn;
        if (portal)
            QVERIFY(standIn.start(value, old));
        const QPalette platform = paletteDark ? ThemedChrome::darkPalette() : ThemedChrome::lightPalette();
        PortalDesktopScheme scheme(platform);
        QCOMPARE(scheme.dark(), dark);
        QCOMPARE(scheme.paletteDark(), paletteDark);
    }
};

int main(int argc, char** argv)
{
    if (argc > 1 && QByteArray(argv[1]) == kStandInSwitch)
        return runStandInPortal(argc, argv);
    // The bus comes first: the application reaches its session bus through the environment, once.
    PrivateBus bus;
    if (bus.start())
        g_bus = &bus;
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TstPageScheme test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_pagescheme.moc"
