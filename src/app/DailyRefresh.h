#pragma once

// The daily automatic refresh: once a day after the set time (refreshHour:refreshMinute,
// 9:15 unless changed), and once at every start, the application refreshes by itself.
// The clock, the time zone and the engine are handed in, so the rule can be checked
// at any hour of any day without waiting. The zone is asked for at every check: a
// machine carried into another zone refreshes by its new wall clock.

#include <QDateTime>
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QTimeZone>
#include <QTimer>

#include <functional>
#include <optional>

class UserDefaults;

class DailyRefresh : public QObject
{
    Q_OBJECT
public:
    // What the rule needs of the world around it.
    struct Hooks
    {
        std::function<QDateTime()> now;          // the current moment
        std::function<QTimeZone()> zone;         // the machine's time zone now
        std::function<bool()> linked;            // the engine has a bank link
        std::function<bool()> hasStatements;     // the engine has imported statements
        std::function<bool()> busy;              // the engine is running something
        std::function<bool()> demo;              // a demo data folder is in use
        std::function<void()> morning;           // start a refresh (never a fresh pull)
        std::function<bool()> pagesInOtherForms; // the pages were drawn in other money or day forms
        std::function<void()> redraw;            // draw every page again, without a pull
    };

    DailyRefresh(Hooks hooks, UserDefaults& defaults, QObject* parent = nullptr);

    // Today's refresh moment for the day of `date` in `zone` at hour:minute:00.
    // A wall-clock time that falls in a daylight-saving gap gives the first moment
    // after the gap; one that occurs twice gives the earlier. Nothing for an hour
    // or minute out of range.
    static std::optional<QDateTime> refreshDue(const QDateTime& date, int hour, int minute, const QTimeZone& zone);
    // The day text ("yyyy-MM-dd") of a moment in `zone`.
    static QString dayText(const QDateTime& moment, const QTimeZone& zone);

    // Bank link or statements, nothing running, no demo folder.
    bool guardsHold() const;

    // The check run by the minute timer and after a wake-up: refreshes at most once
    // a day, once the set time has passed.
    void catchUpRefresh();

    // Sets up the minute timer and the wake-up check and refreshes once at once;
    // acts only the first time. Where no refresh may run at the start (a demo folder,
    // neither link nor statements), pages drawn in other money or day forms than the person's
    // (the locale changed since) are drawn again all the same.
    void scheduleDailyRefresh();
    bool scheduled() const { return m_scheduled; }

    // The machine woke from sleep: check again 15 seconds later.
    void wokeUp();

    // Whether a minute tick saw the wall clock run ahead of the steady clock, as it
    // does across a suspend (the steady clock stops while the machine sleeps).
    static bool looksLikeWake(qint64 wallElapsedMs, qint64 steadyElapsedMs);

    static constexpr int kTickSeconds = 60;
    static constexpr int kWakeDelaySeconds = 15;

private slots:
    void prepareForSleep(bool start);

private:
    void tick();
    void launchRefresh();
    void watchSleep();

    struct Reading
    {
        QDateTime now;
        std::optional<QDateTime> due; // today's refresh moment
        QString today;                // the day text of now
    };
    Reading readClock() const;

    Hooks m_hooks;
    UserDefaults& m_defaults;
    bool m_scheduled = false;
    QTimer m_timer;
    QElapsedTimer m_steady;
    QDateTime m_lastTickWall;
    bool m_sleepWatched = false;
};
