// A signal to end the process ends its event loop even while a window will not close, as a sheet in the middle of
// an import will not: "Quit Purslet" may be refused there, a session that ends may not.

#include "app/QuitOnSignals.h"

#include <QApplication>
#include <QCloseEvent>
#include <QTimer>
#include <QWidget>
#include <QtTest>

#include <csignal>

namespace {

class Stubborn : public QWidget
{
protected:
    void closeEvent(QCloseEvent* event) override { event->ignore(); }
};

} // namespace

class TstQuitRefused : public QObject
{
    Q_OBJECT

private slots:
    void signalEndsTheLoopPastAWindowThatWillNotClose()
    {
        Stubborn window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The refusal itself: a plain quit leaves the loop running.
        QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        QTimer::singleShot(300, qApp, [] { QCoreApplication::exit(7); });
        QCOMPARE(qApp->exec(), 7);

        quitOnSignals();
        bool aboutToQuit = false;
        connect(qApp, &QCoreApplication::aboutToQuit, this, [&aboutToQuit] { aboutToQuit = true; });
        QTimer::singleShot(0, qApp, [] { std::raise(SIGTERM); });
        QTimer::singleShot(10000, qApp, [] { QCoreApplication::exit(3); }); // the loop did not end
        QCOMPARE(qApp->exec(), 0);
        QVERIFY(aboutToQuit);
        QVERIFY(window.isVisible());
    }
};

QTEST_MAIN(TstQuitRefused)
#include "tst_quitrefused.moc"
