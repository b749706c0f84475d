#include "platform/Queues.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>
#include <QList>
#include <QThreadPool>

namespace {

QThreadPool* backgroundPool()
{
    // Deliberately never destroyed: a tool run may still be blocking a pool thread while the process ends, and
    // waiting for it at exit would hang the quit.
    static QThreadPool* pool = [] {
        auto* p = new QThreadPool;
        p->setMaxThreadCount(64);
        p->setExpiryTimeout(30000);
        return p;
    }();
    return pool;
}

} // namespace

bool isMainThread()
{
    auto* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

void onMain(std::function<void()> fn)
{
    auto* app = QCoreApplication::instance();
    if (!app || !fn)
        return;
    QMetaObject::invokeMethod(app, std::move(fn), Qt::QueuedConnection);
}

void onMain(QObject* context, std::function<void()> fn)
{
    if (!context || !fn || !QCoreApplication::instance())
        return;
    // Queued calls to an object are removed with it.
    QMetaObject::invokeMethod(context, std::move(fn), Qt::QueuedConnection);
}

void inBackground(std::function<void()> fn)
{
    if (!fn)
        return;
    backgroundPool()->start(std::move(fn));
}

bool waitForBackgroundWork(int msecs)
{
    return backgroundPool()->waitForDone(msecs);
}

void nowOnMainOrQueued(QObject* owner, std::function<void()> assign)
{
    if (isMainThread()) {
        assign();
        return;
    }
    QPointer<QObject> guard(owner);
    onMain([guard, assign = std::move(assign)] {
        if (guard)
            assign();
    });
}

namespace {

// The debouncers that hold saves, in the order they were made (main thread).
QList<Debouncer*>& saveDebouncers()
{
    static QList<Debouncer*> all;
    return all;
}

} // namespace

Debouncer::Debouncer(QObject* parent, Kind kind) : QObject(parent), m_kind(kind)
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &Debouncer::runNow);
    if (m_kind == Kind::Save)
        saveDebouncers().append(this);
}

Debouncer::~Debouncer()
{
    if (m_kind == Kind::Save)
        saveDebouncers().removeAll(this);
}

void Debouncer::runNow()
{
    m_timer.stop();
    auto fn = std::move(m_fn);
    m_fn = nullptr;
    if (fn)
        fn();
}

int Debouncer::runPendingSaves()
{
    int run = 0;
    // A save may make or end other debouncers: each is looked up again, and run once.
    QList<QPointer<Debouncer>> pending;
    for (Debouncer* d : std::as_const(saveDebouncers()))
        if (d->pending())
            pending << d;
    for (const QPointer<Debouncer>& d : std::as_const(pending)) {
        if (d && d->pending()) {
            d->runNow();
            ++run;
        }
    }
    return run;
}

void Debouncer::schedule(double seconds, std::function<void()> fn)
{
    if (QThread::currentThread() != thread()) {
        QPointer<Debouncer> self(this);
        QMetaObject::invokeMethod(
            this,
            [self, seconds, fn = std::move(fn)]() mutable {
                if (self)
                    self->schedule(seconds, std::move(fn));
            },
            Qt::QueuedConnection);
        return;
    }
    m_fn = std::move(fn);
    m_timer.start(qMax(0, int(seconds * 1000.0 + 0.5)));
}

void Debouncer::cancel()
{
    if (QThread::currentThread() != thread()) {
        QPointer<Debouncer> self(this);
        QMetaObject::invokeMethod(
            this,
            [self] {
                if (self)
                    self->cancel();
            },
            Qt::QueuedConnection);
        return;
    }
    m_timer.stop();
    m_fn = nullptr;
}

bool Debouncer::pending() const
{
    return m_timer.isActive();
}
