/*
 * Exercises the thread helpers. onMain always defers its work to the main event loop, even when
 * called on the main thread, and inBackground runs work off the main thread. setOnMain assigns at
 * once on the main thread and queues the assignment from any other thread. A queued assignment is
 * dropped if its owner has been deleted. Debouncer keeps only the newest scheduled action, and
 * runPendingSaves flushes the Save-kind actions at once. NotificationHub delivers each post on the
 * main thread. The QTRY_ macros spin the event loop so queued work can run.
 */
#include "platform/Notifications.h"
#include "platform/Queues.h"

#include <QSignalSpy>
#include <QThread>
#include <QtTest>

#include <memory>

#include <atomic>

// A published property of the kind the engine carries, to exercise the main-thread setter.
class Published : public QObject
{
    Q_OBJECT
public:
    int value = 0;
    // setOnMain is given the owner, the field, the new value and the change signal; the tests show
    // it emits only when the value actually changes.
    void set(int v) { setOnMain(this, value, v, &Published::valueChanged); }
signals:
    void valueChanged();
};

class TstQueues : public QObject
{
    Q_OBJECT
private slots:
    void onMainNeverRunsAtOnce()
    {
        bool ran = false;
        // Even on the main thread the work must wait for the event loop, which is checked at once.
        onMain([&] { ran = true; });
        QVERIFY(!ran);
        QTRY_VERIFY(ran);
    }

    void backgroundWorkComesBackOnMain()
    {
        // This flag is atomic because the background thread writes it; the other flags are written
        // only inside the main-queue task.
        std::atomic<bool> wasBackground{false};
        bool mainRan = false;
        bool onMainThread = false;
        inBackground([&] {
            wasBackground = !isMainThread();
            onMain([&] {
                onMainThread = isMainThread();
                mainRan = true;
            });
        });
        QTRY_VERIFY(mainRan);
        QVERIFY(wasBackground);
        QVERIFY(onMainThread);
    }

    void setterAssignsAtOnceOnMain()
    {
        Published p;
        QSignalSpy spy(&p, &Published::valueChanged);
        p.set(3);
        QCOMPARE(p.value, 3);
        QCOMPARE(spy.count(), 1);
        p.set(3); // unchanged: no notice
        QCOMPARE(spy.count(), 1);
    }

    void setterQueuesFromBackground()
    {
        Published p;
        QSignalSpy spy(&p, &Published::valueChanged);
        std::atomic<bool> returned{false};
        std::atomic<int> seenBeforeReturn{-1};
        // The main thread is blocked in wait() while this runs, so the queued assignment cannot
        // have happened when the thread reads p.value.
        QThread* t = QThread::create([&] {
            p.set(7);
            seenBeforeReturn = p.value;
            returned = true;
        });
        t->start();
        QVERIFY(t->wait(5000));
        delete t;
        QVERIFY(returned);
        QCOMPARE(seenBeforeReturn.load(), 0); // the main queue has not run yet
        QCOMPARE(p.value, 0);
        // Letting the event loop run applies the queued 7 and emits the change signal exactly
        // once.
        QTRY_COMPARE(p.value, 7);
        QCOMPARE(spy.count(), 1);
    }

    void queuedSetterDroppedWhenOwnerGone()
    {
        // The object is created on the heap so it can be deleted while its queued assignment is
        // still pending.
        auto* p = new Published;
        QThread* t = QThread::create([p] { p->set(5); });
        t->start();
        QVERIFY(t->wait(5000));
        delete t;
        delete p;
        QTest::qWait(20); // the queued assignment must find its owner gone, not crash
    }

    void debouncerRunsOnlyTheNewest()
    {
        Debouncer d;
        QStringList ran;
        // Delays are in seconds, so 0.05 is 50 ms; the second schedule replaces the first action.
        d.schedule(0.05, [&] { ran << "first"; });
        d.schedule(0.05, [&] { ran << "second"; });
        QVERIFY(d.pending());
        QTRY_COMPARE(ran, QStringList{"second"});
        // Waiting past the first action's delay proves the replaced action never runs late.
        QTest::qWait(80);
        QCOMPARE(ran, QStringList{"second"});
        QVERIFY(!d.pending());
    }

    void debouncerCancel()
    {
        Debouncer d;
        bool ran = false;
        d.schedule(0.02, [&] { ran = true; });
        d.cancel();
        // The wait of 60 ms is three times the cancelled 20 ms delay.
        QTest::qWait(60);
        QVERIFY(!ran);
    }

    void debouncerScheduledFromBackgroundRunsOnMain()
    {
        Debouncer d;
        bool onMainThread = false;
        bool ran = false;
        inBackground([&] {
            // The action is scheduled from a background thread but must run on the main thread.
            d.schedule(0.01, [&] {
                onMainThread = isMainThread();
                ran = true;
            });
        });
        QTRY_VERIFY(ran);
        QVERIFY(onMainThread);
    }

    // At quit, the saves waiting for their quiet time run at once, each once and only the newest; a wait that is no
    // save (a redraw, a guess) and a save already cancelled or gone do not run.
    void pendingSavesRunAtOnce()
    {
        QStringList ran;
        // Kind::Save marks the debouncers that runPendingSaves flushes; the default kind is left
        // waiting. The 10 s delays keep anything from firing on its own during the test.
        Debouncer save(nullptr, Debouncer::Kind::Save);
        Debouncer wait;
        Debouncer cancelled(nullptr, Debouncer::Kind::Save);
        auto gone = std::make_unique<Debouncer>(nullptr, Debouncer::Kind::Save);
        save.schedule(10, [&] { ran << "old save"; });
        save.schedule(10, [&] { ran << "save"; });
        wait.schedule(10, [&] { ran << "wait"; });
        cancelled.schedule(10, [&] { ran << "cancelled"; });
        cancelled.cancel();
        gone->schedule(10, [&] { ran << "gone"; });
        // Destroying the debouncer must remove its save from the set that runPendingSaves sees.
        gone.reset();
        // The return value counts the actions run: only the newest "save" runs, so a second call
        // finds nothing.
        QCOMPARE(Debouncer::runPendingSaves(), 1);
        QCOMPARE(ran, QStringList{"save"});
        QVERIFY(!save.pending());
        QVERIFY(wait.pending());
        QCOMPARE(Debouncer::runPendingSaves(), 0);
        QCOMPARE(ran, QStringList{"save"});
    }

    void hubDeliversOnMainWithUserInfo()
    {
        auto& hub = NotificationHub::instance();
        QSignalSpy spy(&hub, &NotificationHub::posted);
        bool deliveredOnMain = false;
        // A direct connection runs the lambda in the emitting thread, which shows where delivery
        // happens; the spy alone would not. The connection is dropped before the test's locals go
        // away.
        auto c = connect(
            &hub, &NotificationHub::posted, this, [&] { deliveredOnMain = isMainThread(); }, Qt::DirectConnection);
        inBackground([] { NotificationHub::instance().post(Notice::Open, {{"tab", "ledger"}}); });
        QTRY_COMPARE(spy.count(), 1);
        disconnect(c);
        QVERIFY(deliveredOnMain);
        // The first signal argument is the notice's name and the second is the user-info map.
        QCOMPARE(spy.at(0).at(0).toString(), QStringLiteral("pursletOpen"));
        QCOMPARE(spy.at(0).at(1).toMap().value("tab").toString(), QStringLiteral("ledger"));
    }

    void hubPostOnMainDeliversAtOnce()
    {
        QSignalSpy spy(&NotificationHub::instance(), &NotificationHub::posted);
        // Posting on the main thread emits at once, so the count is checked with no wait.
        NotificationHub::instance().post(Notice::Rendered);
        QCOMPARE(spy.count(), 1);
    }

    void thirteenNames()
    {
        const QStringList names = Notice::all();
        QCOMPARE(names.size(), 13);
        QCOMPARE(QSet<QString>(names.begin(), names.end()).size(), 13);
        for (const QString& n : names)
            QVERIFY2(n.startsWith("purslet") && n.at(7).isUpper(), qPrintable(n));
        QCOMPARE(Notice::SendToDevice, QStringLiteral("pursletSendToDevice"));
        QCOMPARE(Notice::ImportBudget, QStringLiteral("pursletImportBudget"));
    }
};

QTEST_GUILESS_MAIN(TstQueues)
#include "tst_queues.moc"
