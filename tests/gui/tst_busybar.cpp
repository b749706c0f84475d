// The busy bar keeps moving for as long as it shows, a few frames a second, where the style's own bar draws a frame
// for every step it moves.

#include "platform/gui/BusyBar.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QStyleFactory>
#include <QtTest>

namespace {

// Counts the paints of a widget and when they came.
class Paints : public QObject
{
public:
    explicit Paints(QWidget* widget) { widget->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            times.append(clock.elapsed());
        return false;
    }
    int between(qint64 from, qint64 to) const
    {
        return int(std::count_if(times.begin(), times.end(), [&](qint64 t) { return t >= from && t < to; }));
    }
    QElapsedTimer clock;
    QList<qint64> times;
};

} // namespace

class TestBusyBar : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion"))); }

    void movesAFewTimesASecond_data()
    {
        QTest::addColumn<bool>("limited");
        QTest::newRow("the style's own bar") << false;
        QTest::newRow("the busy bar") << true;
    }

    void movesAFewTimesASecond()
    {
        QFETCH(bool, limited);
        QProgressBar* bar = nullptr;
        if (limited) {
            bar = BusyBar::make(48, 10);
        } else {
            bar = new QProgressBar;
            bar->setRange(0, 0);
            bar->setTextVisible(false);
            bar->setFixedSize(48, 10);
        }
        std::unique_ptr<QProgressBar> owner(bar);
        Paints paints(bar);
        bar->show();
        QVERIFY(QTest::qWaitForWindowExposed(bar));
        paints.clock.start();
        QTest::qWait(3000);
        const int perSecond = paints.between(1000, 3000) / 2;
        if (!limited) {
            // What the limit is for: the style draws far more often.
            QVERIFY2(perSecond > 2 * 1000 / BusyBar::FrameMs, qPrintable(QString::number(perSecond)));
            return;
        }
        QVERIFY2(perSecond <= 1000 / BusyBar::FrameMs + 2, qPrintable(QString::number(perSecond)));
        // Still moving in the last second: a frame held back must not stop the animation.
        QVERIFY2(paints.between(2000, 3000) >= 1000 / BusyBar::FrameMs / 2,
                 qPrintable(QString::number(paints.between(2000, 3000))));
    }
};

QTEST_MAIN(TestBusyBar)
#include "tst_busybar.moc"
