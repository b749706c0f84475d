// The daily automatic refresh: today's refresh moment across daylight-saving
// changes, the catch-up check and the launch refresh, with the clock, the time
// zone and the engine handed in.

#include "app/DailyRefresh.h"
#include "platform/UserDefaults.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {

// Keeps only the wall date and time read from the text and pins them to the given zone, so
// "…T09:15:00" with New York means 9:15 there, which in June is 13:15 UTC.
QDateTime local(const QString& text, const QTimeZone& zone)
{
    const QDateTime wall = QDateTime::fromString(text, Qt::ISODate);
    return QDateTime(wall.date(), wall.time(), zone);
}

// Stands in for the clock, the machine's zone and the app's state. Every hook closure captures
// this and reads or bumps these fields on each call, so a test can change a field between checks.
// The World must outlive any DailyRefresh given its hooks, and catchUp fills the first five fields
// by position.
struct World
{
    QDateTime now;
    bool linked = true;
    bool statements = false;
    bool busy = false;
    bool demo = false;
    bool otherForms = false;
    // Counts calls of the seventh hook in the list below; redraws counts calls of the ninth.
    int mornings = 0;
    int redraws = 0;

    // Stays invalid until hooks() is given a zone or a test assigns one.
    QTimeZone zone;

    // The zone is the one given, or, without one, whatever `zone` holds at each check.
    DailyRefresh::Hooks hooks(const QTimeZone& fixed = {})
    {
        // An invalid argument leaves zone untouched, so the zone hook returns whatever the test
        // last stored.
        if (fixed.isValid())
            zone = fixed;
        // Hooks takes the nine callables by position, so this order has to follow its declaration.
        return {[this] { return now; },        [this] { return zone; },       [this] { return linked; },
                [this] { return statements; }, [this] { return busy; },       [this] { return demo; },
                [this] { ++mornings; },        [this] { return otherForms; }, [this] { ++redraws; }};
    }
};

const QTimeZone kNewYork("America/New_York");

} // namespace

// QtTest runs each private slot as one test and feeds the rows of each name_data slot to the slot
// of the same name.
class TstDailyRefresh : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void refreshDue_data();
    void refreshDue();
    void catchUp_data();
    void catchUp();
    void startBeforeTheSetTime();
    void startAfterTheDaysRefresh();
    void startAfterTheSetTimeCountsAsTheDays();
    void nothingWithoutLinkOrStatements();
    void pagesInAnotherLocalesFormsDrawnAtTheStart_data();
    void pagesInAnotherLocalesFormsDrawnAtTheStart();
    void scheduledOnce();
    void setTimeReadAtEveryCheck();
    void zoneReadAtEveryCheck_data();
    void zoneReadAtEveryCheck();
    void wakeSeenByTheMinuteTimer_data();
    void wakeSeenByTheMinuteTimer();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<UserDefaults> m_defaults;
};

void TstDailyRefresh::init()
{
    m_defaults.reset(); // settings flush on destruction: before their folder goes
    // QtTest calls init before every test and every data row, so no set time or last refresh day
    // carries over from one to the next.
    m_dir = std::make_unique<QTemporaryDir>();
    m_defaults = std::make_unique<UserDefaults>(m_dir->filePath(QStringLiteral("settings.ini")));
}

void TstDailyRefresh::refreshDue_data()
{
    QTest::addColumn<QString>("zone");
    QTest::addColumn<QString>("date"); // any moment of the day, as UTC
    QTest::addColumn<int>("hour");
    QTest::addColumn<int>("minute");
    QTest::addColumn<QString>("due"); // UTC, or empty for none

    // New York in June is UTC−4, so 9:15 there is 13:15 UTC.
    QTest::newRow("ordinary day") << "America/New_York"
                                  << "2026-06-10T12:00:00Z" << 9 << 15 << "2026-06-10T13:15:00Z";
    // 20:00 UTC is already 5:00 the next morning in Tokyo (UTC+9), so the due moment is that day's
    // 9:15, which is 00:15 UTC.
    QTest::newRow("day taken in the machine's zone, not UTC")
        << "Asia/Tokyo"
        << "2026-05-01T20:00:00Z" << 9 << 15 << "2026-05-02T00:15:00Z";
    // Clocks jump from 2:00 EST to 3:00 EDT, so 2:30 never happens; the gap's end, 3:00 EDT, is
    // 07:00 UTC.
    QTest::newRow("spring forward: time in the gap takes the gap's end")
        << "America/New_York"
        << "2026-03-08T12:00:00Z" << 2 << 30 << "2026-03-08T07:00:00Z";
    // 2:00 itself lies in the gap, so it maps to the same 07:00 UTC as 2:30.
    QTest::newRow("spring forward: the gap's first minute")
        << "America/New_York"
        << "2026-03-08T12:00:00Z" << 2 << 0 << "2026-03-08T07:00:00Z";
    QTest::newRow("spring forward: a time after the gap is on summer time")
        << "America/New_York"
        << "2026-03-08T12:00:00Z" << 9 << 15 << "2026-03-08T13:15:00Z";
    // Berlin skips from 2:00 CET to 3:00 CEST; the gap's end, 3:00 at UTC+2, is 01:00 UTC.
    QTest::newRow("spring forward in Europe") << "Europe/Berlin"
                                              << "2026-03-29T12:00:00Z" << 2 << 15 << "2026-03-29T01:00:00Z";
    // Lord Howe moves from UTC+10:30 to UTC+11 by jumping from 2:00 to 2:30; 2:10 takes 2:30 at
    // UTC+11, which is 15:30 UTC on the previous UTC day.
    QTest::newRow("half-hour shift") << "Australia/Lord_Howe"
                                     << "2026-10-04T02:00:00Z" << 2 << 10 << "2026-10-03T15:30:00Z";
    // 1:30 comes first on EDT (05:30 UTC) and again an hour later on EST (06:30 UTC); the earlier
    // one is expected.
    QTest::newRow("fall back: a time that occurs twice takes the first")
        << "America/New_York"
        << "2026-11-01T12:00:00Z" << 1 << 30 << "2026-11-01T05:30:00Z";
    // After the shift New York is UTC−5, so 9:15 is 14:15 UTC.
    QTest::newRow("fall back: a time after the overlap is on standard time")
        << "America/New_York"
        << "2026-11-01T12:00:00Z" << 9 << 15 << "2026-11-01T14:15:00Z";
    // Hour 24 or minute 60 gives no moment at all, not a rollover into the next hour or day.
    QTest::newRow("hour out of range") << "America/New_York"
                                       << "2026-06-10T12:00:00Z" << 24 << 0 << "";
    QTest::newRow("minute out of range") << "America/New_York"
                                         << "2026-06-10T12:00:00Z" << 9 << 60 << "";
}

void TstDailyRefresh::refreshDue()
{
    QFETCH(QString, zone);
    QFETCH(QString, date);
    QFETCH(int, hour);
    QFETCH(int, minute);
    QFETCH(QString, due);
    const QTimeZone tz(zone.toLatin1());
    // Fails early if the system time zone database lacks the name, rather than running the row
    // with an invalid zone.
    QVERIFY(tz.isValid());
    const auto got = DailyRefresh::refreshDue(QDateTime::fromString(date, Qt::ISODate), hour, minute, tz);
    if (due.isEmpty()) {
        QVERIFY(!got);
        return;
    }
    QVERIFY(got);
    // Both sides go to UTC, so the check compares instants whatever zone the result carries.
    QCOMPARE(got->toUTC(), QDateTime::fromString(due, Qt::ISODate).toUTC());
}

void TstDailyRefresh::catchUp_data()
{
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<int>("hour");
    QTest::addColumn<int>("minute");
    QTest::addColumn<QString>("lastDay");
    QTest::addColumn<bool>("linked");
    QTest::addColumn<bool>("statements");
    QTest::addColumn<bool>("busy");
    QTest::addColumn<bool>("demo");
    QTest::addColumn<bool>("refreshes");

    const auto ny = [](const char* t) { return local(QString::fromLatin1(t), kNewYork); };
    // One second before 9:15 nothing runs; the next row shows that 9:15:00 itself already counts.
    QTest::newRow("before the set time") << ny("2026-06-10T09:14:59") << 9 << 15 << "" << true << false << false
                                         << false << false;
    QTest::newRow("exactly at the set time")
        << ny("2026-06-10T09:15:00") << 9 << 15 << "" << true << false << false << false << true;
    // A stored day equal to today's local date blocks the refresh; the next row shows an earlier
    // day does not.
    QTest::newRow("already refreshed today")
        << ny("2026-06-10T11:00:00") << 9 << 15 << "2026-06-10" << true << false << false << false << false;
    QTest::newRow("last refresh yesterday")
        << ny("2026-06-10T11:00:00") << 9 << 15 << "2026-06-09" << true << false << false << false << true;
    QTest::newRow("a refresh running") << ny("2026-06-10T11:00:00") << 9 << 15 << "" << true << false << true << false
                                       << false;
    // Statements alone are enough; only the lack of both stops it, as the next row shows.
    QTest::newRow("statements without a bank link")
        << ny("2026-06-10T11:00:00") << 9 << 15 << "" << false << true << false << false << true;
    QTest::newRow("neither bank link nor statements")
        << ny("2026-06-10T11:00:00") << 9 << 15 << "" << false << false << false << false << false;
    QTest::newRow("demo data folder") << ny("2026-06-10T11:00:00") << 9 << 15 << "" << true << false << false << true
                                      << false;
    // 3:00 EDT is the gap's end, which refreshDue gives for 2:30, so the set moment has been
    // reached.
    QTest::newRow("spring forward: set time in the gap, just after it")
        << ny("2026-03-08T03:00:00") << 2 << 30 << "" << true << false << false << false << true;
    // 1:59 EST is still before the gap, so it is before the set moment.
    QTest::newRow("spring forward: just before the gap")
        << ny("2026-03-08T01:59:00") << 2 << 30 << "" << true << false << false << false << false;
    // 06:10 UTC is 1:10 EST, the second 1:10, which comes after the first 1:30 at 05:30 UTC.
    QTest::newRow("fall back: second 1:10 comes after the first 1:30")
        << QDateTime::fromString(QStringLiteral("2026-11-01T06:10:00Z"), Qt::ISODate).toTimeZone(kNewYork) << 1 << 30
        << "" << true << false << false << false << true;
    // 05:10 UTC is 1:10 EDT, twenty minutes before the first 1:30.
    QTest::newRow("fall back: first 1:10 is before it")
        << QDateTime::fromString(QStringLiteral("2026-11-01T05:10:00Z"), Qt::ISODate).toTimeZone(kNewYork) << 1 << 30
        << "" << true << false << false << false << false;
    // 23:30 EDT is already 03:30 UTC of the next day, yet the day compared is New York's, the one
    // already stored.
    QTest::newRow("late evening counts for its own local day")
        << ny("2026-06-10T23:30:00") << 9 << 15 << "2026-06-10" << true << false << false << false << false;
}

void TstDailyRefresh::catchUp()
{
    QFETCH(QDateTime, now);
    QFETCH(int, hour);
    QFETCH(int, minute);
    QFETCH(QString, lastDay);
    QFETCH(bool, linked);
    QFETCH(bool, statements);
    QFETCH(bool, busy);
    QFETCH(bool, demo);
    QFETCH(bool, refreshes);

    m_defaults->setRefreshHour(hour);
    m_defaults->setRefreshMinute(minute);
    // An empty row value leaves the key unwritten rather than storing an empty day.
    if (!lastDay.isEmpty())
        m_defaults->setLastAutoRefreshDay(lastDay);
    // Aggregate initialisation by position: now, linked, statements, busy, demo; otherForms and
    // the counters keep their defaults.
    World world{now, linked, statements, busy, demo};
    DailyRefresh refresh(world.hooks(kNewYork), *m_defaults);
    refresh.catchUpRefresh();
    QCOMPARE(world.mornings, refreshes ? 1 : 0);
    // Formatted with the C locale from New York's date, so a refresh near midnight UTC still names
    // the local day.
    const QString today = QLocale::c().toString(now.toTimeZone(kNewYork).date(), QStringLiteral("yyyy-MM-dd"));
    QCOMPARE(m_defaults->lastAutoRefreshDay(), refreshes ? today : lastDay);
    // A second check at the same moment finds the day stored and must not call the hook again.
    refresh.catchUpRefresh();
    QCOMPARE(world.mornings, refreshes ? 1 : 0);
}

void TstDailyRefresh::startBeforeTheSetTime()
{
    World world;
    world.now = local(QStringLiteral("2026-06-10T08:00:00"), kNewYork);
    DailyRefresh refresh(world.hooks(kNewYork), *m_defaults);
    refresh.scheduleDailyRefresh();
    // Starting at 8:00 runs one refresh at once. The set time, which the later checks place
    // between 9:14 and 9:15:30, has not come, so no day is stored and the day's refresh is still
    // owed.
    QCOMPARE(world.mornings, 1);
    QCOMPARE(m_defaults->lastAutoRefreshDay(), QString());
    world.now = local(QStringLiteral("2026-06-10T09:14:00"), kNewYork);
    refresh.catchUpRefresh();
    QCOMPARE(world.mornings, 1);
    world.now = local(QStringLiteral("2026-06-10T09:15:30"), kNewYork);
    refresh.catchUpRefresh();
    QCOMPARE(world.mornings, 2);
    QCOMPARE(m_defaults->lastAutoRefreshDay(), QStringLiteral("2026-06-10"));
    world.now = local(QStringLiteral("2026-06-10T17:00:00"), kNewYork);
    refresh.catchUpRefresh();
    QCOMPARE(world.mornings, 2);
    world.now = local(QStringLiteral("2026-06-11T09:20:00"), kNewYork);
    refresh.catchUpRefresh();
    QCOMPARE(world.mornings, 3);
}

void TstDailyRefresh::startAfterTheDaysRefresh()
{
    m_defaults->setLastAutoRefreshDay(QStringLiteral("2026-06-10"));
    World world;
    world.now = local(QStringLiteral("2026-06-10T10:00:00"), kNewYork);
    DailyRefresh refresh(world.hooks(kNewYork), *m_defaults);
    refresh.scheduleDailyRefresh();
    // The start refreshes even though the day is already stored; the catch-up after it adds
    // nothing.
    QCOMPARE(world.mornings, 1);
    refresh.catchUpRefresh();
    QCOMPARE(world.mornings, 1);
}

void TstDailyRefresh::startAfterTheSetTimeCountsAsTheDays()
{
    World world;
    world.now = local(QStringLiteral("2026-06-10T10:00:00"), kNewYork);
    DailyRefresh refresh(world.hooks(kNewYork), *m_defaults);
    refresh.scheduleDailyRefresh();
    QCOMPARE(world.mornings, 1);
    // Starting after the set time counts as the day's refresh and stores the day, so the check a
    // minute later runs nothing.
    QCOMPARE(m_defaults->lastAutoRefreshDay(), QStringLiteral("2026-06-10"));
    world.now = local(QStringLiteral("2026-06-10T10:01:00"), kNewYork);
    refresh.catchUpRefresh();
    QCOMPARE(world.mornings, 1);
}

void TstDailyRefresh::nothingWithoutLinkOrStatements()
{
    World world;
    world.linked = false;
    world.now = local(QStringLiteral("2026-06-10T10:00:00"), kNewYork);
    DailyRefresh refresh(world.hooks(kNewYork), *m_defaults);
    refresh.scheduleDailyRefresh();
    refresh.catchUpRefresh();
    QCOMPARE(world.mornings, 0);
    // Without a refresh the key is never written, not even with an empty value.
    QVERIFY(!m_defaults->contains(UserDefaults::LastAutoRefreshDay));
    // The bank link arrives later: the next check takes the day's refresh.
    world.linked = true;
    // Same DailyRefresh and same moment: the link is read at each check, so the owed refresh runs
    // now.
    refresh.catchUpRefresh();
    QCOMPARE(world.mornings, 1);
}

void TstDailyRefresh::scheduledOnce()
{
    World world;
    world.now = local(QStringLiteral("2026-06-10T08:00:00"), kNewYork);
    DailyRefresh refresh(world.hooks(kNewYork), *m_defaults);
    QVERIFY(!refresh.scheduled());
    refresh.scheduleDailyRefresh();
    // A second call must neither start another launch refresh nor change what scheduled() reports.
    refresh.scheduleDailyRefresh();
    QVERIFY(refresh.scheduled());
    QCOMPARE(world.mornings, 1);
}

void TstDailyRefresh::setTimeReadAtEveryCheck()
{
    World world;
    world.now = local(QStringLiteral("2026-06-10T08:30:00"), kNewYork);
    DailyRefresh refresh(world.hooks(kNewYork), *m_defaults);
    // With no time stored, 8:30 does not start a refresh.
    refresh.catchUpRefresh();
    QCOMPARE(world.mornings, 0);
    m_defaults->setRefreshHour(8);
    m_defaults->setRefreshMinute(0);
    // Storing 8:00 after construction takes effect at the next check, so the set time is read from
    // the settings each time, not kept from construction.
    refresh.catchUpRefresh();
    QCOMPARE(world.mornings, 1);
}

// The machine changes zone between two checks at the same moment: the second check works by the new wall clock,
// both for the set time and for which day it is.
void TstDailyRefresh::zoneReadAtEveryCheck_data()
{
    QTest::addColumn<QString>("moment");
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    QTest::addColumn<QString>("lastDay");
    QTest::addColumn<QString>("refreshedDay");

    // 13:10 UTC is 9:10 in New York, before the set time; in London it is 14:10, past it.
    QTest::newRow("flown east past the set time") << "2026-06-10T13:10:00Z"
                                                  << "America/New_York"
                                                  << "Europe/London"
                                                  << ""
                                                  << "2026-06-10";
    // 02:00 UTC is still the evening of the 10th in New York, whose refresh ran; in Tokyo it is 11:00 on the 11th.
    QTest::newRow("flown west into tomorrow") << "2026-06-11T02:00:00Z"
                                              << "America/New_York"
                                              << "Asia/Tokyo"
                                              << "2026-06-10"
                                              << "2026-06-11";
}

void TstDailyRefresh::zoneReadAtEveryCheck()
{
    QFETCH(QString, moment);
    QFETCH(QString, before);
    QFETCH(QString, after);
    QFETCH(QString, lastDay);
    QFETCH(QString, refreshedDay);

    if (!lastDay.isEmpty())
        m_defaults->setLastAutoRefreshDay(lastDay);
    World world;
    world.now = QDateTime::fromString(moment, Qt::ISODate);
    world.zone = QTimeZone(before.toLatin1());
    // No zone is passed, so the zone hook returns world.zone as it stands at each check.
    DailyRefresh refresh(world.hooks(), *m_defaults);
    refresh.catchUpRefresh();
    QCOMPARE(world.mornings, 0);

    world.zone = QTimeZone(after.toLatin1());
    refresh.catchUpRefresh();
    QCOMPARE(world.mornings, 1);
    // The stored day is the new zone's date, so for Tokyo it is the 11th.
    QCOMPARE(m_defaults->lastAutoRefreshDay(), refreshedDay);
}

void TstDailyRefresh::wakeSeenByTheMinuteTimer_data()
{
    QTest::addColumn<qint64>("wall");
    QTest::addColumn<qint64>("steady");
    QTest::addColumn<bool>("wake");
    QTest::newRow("an ordinary minute") << qint64(60000) << qint64(60000) << false;
    QTest::newRow("a late tick of a busy loop") << qint64(64000) << qint64(64000) << false;
    QTest::newRow("a small clock correction") << qint64(65000) << qint64(60000) << false;
    // These rows bound the test: a wall clock 5 s ahead of the steady clock is still an ordinary
    // minute, while one 7,200 s ahead counts as a wake.
    QTest::newRow("two hours asleep") << qint64(7200000 + 20000) << qint64(20000) << true;
}

void TstDailyRefresh::wakeSeenByTheMinuteTimer()
{
    QFETCH(qint64, wall);
    QFETCH(qint64, steady);
    QFETCH(bool, wake);
    QCOMPARE(DailyRefresh::looksLikeWake(wall, steady), wake);
}

// A start that does not refresh (a demo folder, neither link nor statements) still draws the pages again when they
// were drawn in another locale's money forms; a start that refreshes draws them anyway, once.
void TstDailyRefresh::pagesInAnotherLocalesFormsDrawnAtTheStart_data()
{
    QTest::addColumn<bool>("demo");
    QTest::addColumn<bool>("linked");
    QTest::addColumn<bool>("busy");
    QTest::addColumn<bool>("otherForms");
    QTest::addColumn<int>("mornings");
    QTest::addColumn<int>("redraws");
    QTest::newRow("demo, other forms: drawn again") << true << false << false << true << 0 << 1;
    QTest::newRow("demo, the same forms: nothing") << true << false << false << false << 0 << 0;
    QTest::newRow("no link, no statements, other forms: drawn again") << false << false << false << true << 0 << 1;
    // With a link, the launch refresh itself redraws, so no separate redraw is called even with
    // other forms.
    QTest::newRow("linked: the refresh draws them") << false << true << false << true << 1 << 0;
    // A running refresh suppresses both the launch refresh and the redraw.
    QTest::newRow("busy: nothing on top of it") << true << false << true << true << 0 << 0;
}

void TstDailyRefresh::pagesInAnotherLocalesFormsDrawnAtTheStart()
{
    QFETCH(bool, demo);
    QFETCH(bool, linked);
    QFETCH(bool, busy);
    QFETCH(bool, otherForms);
    QFETCH(int, mornings);
    QFETCH(int, redraws);
    World world;
    world.now = local(QStringLiteral("2026-12-16T08:00:00"), kNewYork);
    world.demo = demo;
    world.linked = linked;
    world.busy = busy;
    world.otherForms = otherForms;
    DailyRefresh refresh(world.hooks(kNewYork), *m_defaults);
    refresh.scheduleDailyRefresh();
    // Called twice so the counts also prove that each action happens once per DailyRefresh.
    refresh.scheduleDailyRefresh();
    QCOMPARE(world.mornings, mornings);
    QCOMPARE(world.redraws, redraws);
}

// Creates only a QCoreApplication, which is enough because nothing in this file shows a widget.
QTEST_GUILESS_MAIN(TstDailyRefresh)
#include "tst_dailyrefresh.moc"
