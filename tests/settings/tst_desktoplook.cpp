// The windows' light or dark look is one answer: the theme's own where it has one, the desktop's where it leaves the
// look open. A desktop asking for the look its own palette already has keeps that palette (and so its colours); one
// asking for the other look gets ours. A change of the desktop's preference turns the windows at once.

#include "platform/UserDefaults.h"
#include "platform/gui/Appearance.h"
#include "platform/gui/DesktopScheme.h"
#include "settings/ThemeInfo.h"
#include "settings/ThemedChrome.h"
#include "ThemeList.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <memory>

class TstDesktopLook : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<UserDefaults> m_defaults;
    FakeDesktopScheme m_desktop;
    QPalette m_system;

private slots:
    void initTestCase()
    {
        m_system = QGuiApplication::palette();
        ThemeInfo::setThemesForTesting(ThemeInfo::decodeList(kThemes));
        DesktopScheme::setShared(&m_desktop);
        m_defaults = std::make_unique<UserDefaults>(m_dir.filePath(QStringLiteral("settings.ini")));
        themedChrome(*m_defaults);
    }

    void cleanupTestCase() { DesktopScheme::setShared(nullptr); }

    void oneLook_data()
    {
        QTest::addColumn<QString>("theme");
        QTest::addColumn<bool>("desktopDark");
        QTest::addColumn<bool>("paletteDark"); // the platform's own palette, before the dressing
        QTest::addColumn<QString>("look");     // dark or light (ours), or system (the platform's palette kept)

        QTest::newRow("the original look, dark desktop, light palette") << "classic" << true << false << "dark";
        QTest::newRow("the original look, light desktop, dark palette") << "classic" << false << true << "light";
        QTest::newRow("the original look, dark desktop, dark palette") << "classic" << true << true << "system";
        QTest::newRow("the original look, light desktop, light palette") << "classic" << false << false << "system";
        QTest::newRow("no listed theme, dark desktop") << "gone" << true << false << "dark";
        QTest::newRow("a dark theme on a light desktop") << "midnight" << false << false << "dark";
        QTest::newRow("a light theme on a dark desktop") << "sage" << true << true << "light";
    }

    void oneLook()
    {
        QFETCH(QString, theme);
        QFETCH(bool, desktopDark);
        QFETCH(bool, paletteDark);
        QFETCH(QString, look);
        m_desktop.palette = paletteDark;
        m_desktop.on = desktopDark;
        m_defaults->setTheme(QStringLiteral("midnight"));
        m_defaults->setTheme(theme);
        QWidget window;
        QCoreApplication::processEvents();
        const QColor wanted = look == QLatin1String("dark")    ? ThemedChrome::darkPalette().color(QPalette::Window)
                              : look == QLatin1String("light") ? ThemedChrome::lightPalette().color(QPalette::Window)
                                                               : m_system.color(QPalette::Window);
        QCOMPARE(window.palette().color(QPalette::Window), wanted);
        QCOMPARE(ThemedChrome::darkLook(ThemeInfo::find(ThemeInfo::themes(), theme), desktopDark),
                 theme == QLatin1String("midnight") || (theme != QLatin1String("sage") && desktopDark));
    }

    // The desktop turning dark turns the windows of a look left to it, and leaves a theme's own look alone.
    void followsTheDesktop()
    {
        m_desktop.palette = false;
        m_desktop.on = false;
        m_defaults->setTheme(QStringLiteral("sage"));
        m_defaults->setTheme(QStringLiteral("classic"));
        QWidget window;
        QCoreApplication::processEvents();
        QVERIFY(!Appearance::isDark(window.palette()));
        m_desktop.set(true);
        QCoreApplication::processEvents();
        QVERIFY(Appearance::isDark(window.palette()));
        m_defaults->setTheme(QStringLiteral("sage"));
        m_desktop.set(false);
        m_desktop.set(true);
        QCoreApplication::processEvents();
        QVERIFY(!Appearance::isDark(window.palette()));
    }
};

QTEST_MAIN(TstDesktopLook)
#include "tst_desktoplook.moc"
