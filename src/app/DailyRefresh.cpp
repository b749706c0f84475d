#include "app/DailyRefresh.h"

#include "platform/UserDefaults.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QLocale>

namespace {

qint64 offsetAt(const QTimeZone& zone, qint64 secs)
{
    return zone.offsetFromUtc(QDateTime::fromSecsSinceEpoch(secs, QTimeZone::utc()));
}

} // namespace

DailyRefresh::DailyRefresh(Hooks hooks, UserDefaults& defaults, QObject* parent)
    : QObject(parent), m_hooks(std::move(hooks)), m_defaults(defaults)
{
    m_timer.setInterval(kTickSeconds * 1000);
    m_timer.setTimerType(Qt::CoarseTimer);
    connect(&m_timer, &QTimer::timeout, this, &DailyRefresh::tick);
}

std::optional<QDateTime> DailyRefresh::refreshDue(const QDateTime& date, int hour, int minute, const QTimeZone& zone)
{
    if (!date.isValid() || !zone.isValid() || hour < 0 || hour > 23 || minute < 0 || minute > 59)
        return std::nullopt;
    const QDate day = date.toTimeZone(zone).date();
    // The wall-clock time read as if it were UTC; subtracting an offset gives a moment.
    const qint64 wall = QDateTime(day, QTime(hour, minute), QTimeZone::utc()).toSecsSinceEpoch();
    const qint64 early = offsetAt(zone, wall - 24 * 3600);
    const qint64 late = offsetAt(zone, wall + 24 * 3600);
    const qint64 middle = offsetAt(zone, wall);

    // Every offset in use around the day that shows exactly this wall-clock time;
    // where two do (the clock went back), the earlier moment.
    std::optional<qint64> best;
    for (const qint64 offset : {early, middle, late}) {
        const qint64 moment = wall - offset;
        if (offsetAt(zone, moment) == offset && (!best || moment < *best))
            best = moment;
    }
    if (best)
        return QDateTime::fromSecsSinceEpoch(*best, zone);

    // The time was skipped (the clock went forward across it): take the first
    // moment after the gap, the change itself.
    const qint64 before = std::min(early, late);
    const qint64 after = std::max(early, late);
    if (before == after)
        return std::nullopt;
    qint64 lo = wall - after;  // still on the old offset
    qint64 hi = wall - before; // already on the new one
    const qint64 oldOffset = offsetAt(zone, lo);
    if (offsetAt(zone, hi) == oldOffset)
        return std::nullopt;
    while (hi - lo > 1) {
        const qint64 mid = lo + (hi - lo) / 2;
        if (offsetAt(zone, mid) == oldOffset)
            lo = mid;
        else
            hi = mid;
    }
    return QDateTime::fromSecsSinceEpoch(hi, zone);
}

// One reading of the clock and of the zone serves a whole check, so the set time and today are taken in the same
// zone even when the machine changes zone meanwhile.
DailyRefresh::Reading DailyRefresh::readClock() const
{
    const QTimeZone zone = m_hooks.zone ? m_hooks.zone() : QTimeZone::systemTimeZone();
    const QDateTime now = m_hooks.now();
    return {now, refreshDue(now, m_defaults.refreshHour(), m_defaults.refreshMinute(), zone), dayText(now, zone)};
}

QString DailyRefresh::dayText(const QDateTime& moment, const QTimeZone& zone)
{
    return QLocale::c().toString(moment.toTimeZone(zone).date(), QStringLiteral("yyyy-MM-dd"));
}

bool DailyRefresh::guardsHold() const
{
    const bool haveData = (m_hooks.linked && m_hooks.linked()) || (m_hooks.hasStatements && m_hooks.hasStatements());
    const bool busy = m_hooks.busy && m_hooks.busy();
    const bool demo = m_hooks.demo && m_hooks.demo();
    return haveData && !busy && !demo;
}

void DailyRefresh::catchUpRefresh()
{
    if (!guardsHold())
        return;
    const Reading clock = readClock();
    if (!clock.due || clock.now < *clock.due)
        return;
    if (m_defaults.lastAutoRefreshDay() == clock.today)
        return;
    // Written before the refresh starts, so a refresh that fails is not repeated today.
    m_defaults.setLastAutoRefreshDay(clock.today);
    if (m_hooks.morning)
        m_hooks.morning();
}

void DailyRefresh::launchRefresh()
{
    if (!guardsHold()) {
        // No refresh draws the pages now; those drawn in the forms of another locale are drawn again, as after a
        // change to their files, so the person never reads another country's money until they refresh.
        const bool busy = m_hooks.busy && m_hooks.busy();
        if (!busy && m_hooks.pagesInOtherForms && m_hooks.redraw && m_hooks.pagesInOtherForms())
            m_hooks.redraw();
        return;
    }
    // Every start refreshes once; a start after the set time counts as the day's refresh.
    const Reading clock = readClock();
    if (clock.due && clock.now >= *clock.due)
        m_defaults.setLastAutoRefreshDay(clock.today);
    if (m_hooks.morning)
        m_hooks.morning();
}

void DailyRefresh::scheduleDailyRefresh()
{
    if (m_scheduled)
        return;
    m_scheduled = true;
    m_steady.start();
    m_lastTickWall = m_hooks.now();
    m_timer.start();
    watchSleep();
    launchRefresh();
}

void DailyRefresh::wokeUp()
{
    QTimer::singleShot(kWakeDelaySeconds * 1000, this, &DailyRefresh::catchUpRefresh);
}

bool DailyRefresh::looksLikeWake(qint64 wallElapsedMs, qint64 steadyElapsedMs)
{
    return wallElapsedMs - steadyElapsedMs > 30 * 1000;
}

void DailyRefresh::tick()
{
    const QDateTime now = m_hooks.now();
    const qint64 steady = m_steady.restart();
    const qint64 wall = m_lastTickWall.isValid() ? m_lastTickWall.msecsTo(now) : steady;
    m_lastTickWall = now;
    // Without logind the only sign of a suspend is the wall clock running ahead.
    if (!m_sleepWatched && looksLikeWake(wall, steady))
        wokeUp();
    catchUpRefresh();
}

void DailyRefresh::watchSleep()
{
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected() || !bus.interface()
        || !bus.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.login1")))
        return;
    m_sleepWatched = bus.connect(QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
                                 QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PrepareForSleep"),
                                 this, SLOT(prepareForSleep(bool)));
}

void DailyRefresh::prepareForSleep(bool start)
{
    if (!start)
        wokeUp();
}
