// The main window comes back where it was left, also when the screens changed since.

#include "app/WindowFrame.h"
#include "platform/UserDefaults.h"

#include <QTemporaryDir>
#include <QWidget>
#include <QtTest>

#include <optional>

// Lets std::optional<QRect> be a data column and be compared by QCOMPARE.
Q_DECLARE_METATYPE(std::optional<QRect>)

class TstWindowFrame : public QObject
{
    Q_OBJECT

private slots:
    void placed_data()
    {
        QTest::addColumn<QRect>("saved");
        QTest::addColumn<QList<QRect>>("screens");
        // An empty optional means placed gives no frame, as when nothing was kept or no screen is
        // known.
        QTest::addColumn<std::optional<QRect>>("frame");
        const QRect laptop(0, 0, 1440, 870);
        const QRect monitor(1440, 0, 2560, 1410);
        QTest::newRow("never kept") << QRect() << QList<QRect>{laptop} << std::optional<QRect>();
        QTest::newRow("on its screen: as it was")
            << QRect(100, 50, 1100, 760) << QList<QRect>{laptop} << std::optional(QRect(100, 50, 1100, 760));
        QTest::newRow("on the second screen: as it was") << QRect(2000, 200, 1400, 900) << QList<QRect>{laptop, monitor}
                                                         << std::optional(QRect(2000, 200, 1400, 900));
        // The 1400 × 900 frame is cut to the laptop's 870 height and centred across its width:
        // (1440 − 1400) / 2 = 20.
        QTest::newRow("second screen gone: centred on the first, made to fit")
            << QRect(2000, 200, 1400, 900) << QList<QRect>{laptop} << std::optional(QRect(20, 0, 1400, 870));
        // Overshooting 1440 × 870 on the right and bottom, it is moved to 1440 − 1100 = 340 and
        // 870 − 760 = 110, keeping its size.
        QTest::newRow("partly off the edge: moved inside")
            << QRect(1000, 300, 1100, 760) << QList<QRect>{laptop} << std::optional(QRect(340, 110, 1100, 760));
        // From x 1200 to 2300 it covers 240 pixels of the laptop and 860 of the monitor, so it is
        // moved to the monitor's left edge at 1440.
        QTest::newRow("across two screens: onto the one it covers most")
            << QRect(1200, 100, 1100, 760) << QList<QRect>{laptop, monitor}
            << std::optional(QRect(1440, 100, 1100, 760));
        // The result 900 × 620 is the smallest size passed to placed, kept even though it
        // overshoots the 800 × 600 screen.
        QTest::newRow("bigger than the screen: never below the smallest size")
            << QRect(0, 0, 2000, 1200) << QList<QRect>{QRect(0, 0, 800, 600)} << std::optional(QRect(0, 0, 900, 620));
        QTest::newRow("no screen known") << QRect(100, 50, 1100, 760) << QList<QRect>{} << std::optional<QRect>();
    }
    void placed()
    {
        QFETCH(QRect, saved);
        QFETCH(QList<QRect>, screens);
        QFETCH(std::optional<QRect>, frame);
        QCOMPARE(WindowFrame::placed(saved, screens, QSize(900, 620)), frame);
    }

    // Closed at one size and place, the next start's window opens at them (on the test screen's 800 × 600).
    void keptAcrossRestarts()
    {
        QTemporaryDir dir;
        const QString ini = dir.filePath(QStringLiteral("settings.ini"));
        const QRect left(60, 40, 500, 400);
        {
            UserDefaults defaults(ini);
            QWidget window;
            window.setMinimumSize(300, 200);
            window.resize(640, 480);
            WindowFrame::keep(&window, defaults);
            QCOMPARE(window.size(), QSize(640, 480)); // nothing kept yet: the size it was made with
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            window.setGeometry(left);
            window.close();
            // Writes the kept frame to the ini file before a fresh UserDefaults reads it.
            defaults.sync();
        }
        UserDefaults defaults(ini);
        QCOMPARE(defaults.mainWindowFrame(), left);
        QWidget window;
        window.setMinimumSize(300, 200);
        window.resize(640, 480);
        WindowFrame::keep(&window, defaults);
        QCOMPARE(window.geometry(), left);
    }
};

QTEST_MAIN(TstWindowFrame)
#include "tst_windowframe.moc"
