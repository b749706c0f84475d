/*
 * Keeps the application's settings in one QSettings store behind a mutex, so reads and writes from
 * any thread reach it one at a time. Typed getters read through value with their own fallback, and
 * every setter goes through setValue. setValue writes only when the stored value differs, then
 * emits changed for that key through nowOnMainOrQueued. remove does the same for a key that is
 * present. The shared instance uses the store named by organisation and application; the ini
 * constructor gives a store of its own file.
 */
#include "platform/UserDefaults.h"

#include "platform/Queues.h"

#include <QCoreApplication>
#include <QMutexLocker>

UserDefaults& UserDefaults::shared()
{
    // Built once on the first call (static initialisation runs only once, even across threads) and
    // never deleted. It is moved to the application's thread so it lives there even when the first
    // call comes from another thread; before an application exists, it stays on the calling
    // thread.
    static UserDefaults* defaults = [] {
        auto* d = new UserDefaults(std::make_unique<QSettings>(QStringLiteral("Purslet"), QStringLiteral("Purslet")),
                                   nullptr);
        if (auto* app = QCoreApplication::instance())
            d->moveToThread(app->thread());
        return d;
    }();
    return *defaults;
}

UserDefaults::UserDefaults(const QString& iniPath, QObject* parent)
    : UserDefaults(std::make_unique<QSettings>(iniPath, QSettings::IniFormat), parent)
{
}

UserDefaults::UserDefaults(std::unique_ptr<QSettings> settings, QObject* parent)
    : QObject(parent), m_settings(std::move(settings))
{
}

UserDefaults::~UserDefaults() = default;

QVariant UserDefaults::value(const QString& key, const QVariant& fallback) const
{
    QMutexLocker locker(&m_lock);
    return m_settings->value(key, fallback);
}

int UserDefaults::intValue(const QString& key, int fallback) const
{
    bool ok = false;
    // A stored text that is no number, such as "abc", gives ok false and so the fallback rather
    // than 0.
    const int v = value(key, fallback).toInt(&ok);
    return ok ? v : fallback;
}

bool UserDefaults::boolValue(const QString& key, bool fallback) const
{
    const QVariant v = value(key, fallback);
    // An ini file holds texts; "true"/"false" and 1/0 are what QSettings writes and reads back.
    if (v.typeId() == QMetaType::QString) {
        // Trimmed and lowered so " TRUE " counts as true; any other text, such as "yes", gives the
        // fallback.
        const QString s = v.toString().trimmed().toLower();
        if (s == QLatin1String("true") || s == QLatin1String("1"))
            return true;
        if (s == QLatin1String("false") || s == QLatin1String("0"))
            return false;
        return fallback;
    }
    // A value that is not a string, such as the fallback of an unset key, uses QVariant's own
    // conversion.
    return v.toBool();
}

void UserDefaults::setValue(const QString& key, const QVariant& newValue)
{
    {
        QMutexLocker locker(&m_lock);
        // contains is checked first so an absent key is always written; an equal value already
        // stored returns without a signal.
        if (m_settings->contains(key) && m_settings->value(key) == newValue)
            return;
        m_settings->setValue(key, newValue);
    }
    // The lock's scope has ended here, so a handler that reads the settings again does not wait on
    // m_lock.
    nowOnMainOrQueued(this, [this, key] { emit changed(key); });
}

int UserDefaults::refreshHour() const
{
    return intValue(RefreshHour, 9);
}
int UserDefaults::refreshMinute() const
{
    return intValue(RefreshMinute, 15);
}
bool UserDefaults::hideNumbers() const
{
    return boolValue(HideNumbers, true);
}
QString UserDefaults::lastAutoRefreshDay() const
{
    return value(LastAutoRefreshDay, QString()).toString();
}
bool UserDefaults::firstRunDone() const
{
    return boolValue(FirstRunDone, false);
}
QString UserDefaults::theme() const
{
    return value(Theme, QStringLiteral("classic")).toString();
}
bool UserDefaults::tickerOn() const
{
    return boolValue(TickerOn, false);
}
int UserDefaults::tickerMinutes() const
{
    return intValue(TickerMinutes, 5);
}
QRect UserDefaults::mainWindowFrame() const
{
    return value(MainWindowFrame, QRect()).toRect();
}

void UserDefaults::setRefreshHour(int hour)
{
    setValue(RefreshHour, hour);
}
void UserDefaults::setRefreshMinute(int minute)
{
    setValue(RefreshMinute, minute);
}
void UserDefaults::setHideNumbers(bool hide)
{
    setValue(HideNumbers, hide);
}
void UserDefaults::setLastAutoRefreshDay(const QString& day)
{
    setValue(LastAutoRefreshDay, day);
}
void UserDefaults::setFirstRunDone(bool done)
{
    setValue(FirstRunDone, done);
}
void UserDefaults::setTheme(const QString& theme)
{
    setValue(Theme, theme);
}
void UserDefaults::setTickerOn(bool on)
{
    setValue(TickerOn, on);
}
void UserDefaults::setTickerMinutes(int minutes)
{
    setValue(TickerMinutes, minutes);
}
void UserDefaults::setMainWindowFrame(const QRect& frame)
{
    setValue(MainWindowFrame, frame);
}

bool UserDefaults::contains(const QString& key) const
{
    QMutexLocker locker(&m_lock);
    return m_settings->contains(key);
}

void UserDefaults::remove(const QString& key)
{
    {
        QMutexLocker locker(&m_lock);
        // An absent key returns without a signal, as an unchanged value does in setValue.
        if (!m_settings->contains(key))
            return;
        m_settings->remove(key);
    }
    nowOnMainOrQueued(this, [this, key] { emit changed(key); });
}

void UserDefaults::sync()
{
    QMutexLocker locker(&m_lock);
    // Held under the lock so no setter changes the store while it is written out.
    m_settings->sync();
}
