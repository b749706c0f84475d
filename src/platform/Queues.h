#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <concepts>
#include <functional>
#include <utility>

// The main queue and the background queues.
//
// onMain() always queues: the function runs on the main thread's event loop after the caller's current work, never
// at once, even when called on the main thread. inBackground() runs the function on a pool thread; tool runs block
// their thread for up to minutes, so the pool is large enough that slow runs do not starve short ones.
//
// A function handed to inBackground() holds what it uses: values copied on the main thread, or objects that outlive
// it. The engine waits for background work before it goes (~Engine); the application's own engine and settings live
// to the end of the process, which does not tear them down under a run still going at quit (main.cpp).
void onMain(std::function<void()> fn);
// The same, dropped when `context` is gone by the time it would run: for work that comes back to an object that may
// be destroyed meanwhile.
void onMain(QObject* context, std::function<void()> fn);
void inBackground(std::function<void()> fn);
bool isMainThread();

// Waits up to `msecs` (-1: as long as it takes) for every function handed to inBackground() to end; true when none
// is left running or queued.
bool waitForBackgroundWork(int msecs);

// On the main thread: runs `assign` at once. On any other thread: queues it on the main thread and returns before it
// runs. The queued assignment is dropped when `owner` is gone by then.
void nowOnMainOrQueued(QObject* owner, std::function<void()> assign);

// The main-thread setter for a published property: assigns `value` to `field` and emits `changed` (a member signal
// without arguments) when the value differs; at once on the main thread, else queued on the main thread.
template <class Owner, class T>
void setOnMain(Owner* owner, T& field, T value, void (Owner::*changed)())
{
    nowOnMainOrQueued(owner, [owner, &field, v = std::move(value), changed]() mutable {
        if constexpr (std::equality_comparable<T>) {
            if (field == v)
                return;
        }
        field = std::move(v);
        (owner->*changed)();
    });
}

// Runs the latest scheduled function after its delay on the main thread; a newer request cancels a pending one.
// Lives on the main thread; schedule() and cancel() may be called from any thread.
//
// A debouncer that saves what the person typed is a save, not a wait: made with `Kind::Save`, what it holds runs at
// once when runPendingSaves() is called (the application does so on every way it quits), so no edit waits out its
// quiet time past the end of the process.
class Debouncer : public QObject
{
    Q_OBJECT
public:
    enum class Kind
    {
        Wait,
        Save
    };
    explicit Debouncer(QObject* parent = nullptr, Kind kind = Kind::Wait);
    ~Debouncer() override;

    void schedule(double seconds, std::function<void()> fn);
    void cancel();
    bool pending() const;
    // Runs the pending function now (main thread); nothing when none is pending.
    void runNow();

    // Runs every pending save now, main thread only. The number run.
    static int runPendingSaves();

private:
    QTimer m_timer;
    std::function<void()> m_fn;
    Kind m_kind = Kind::Wait;
};
