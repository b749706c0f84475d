#pragma once

#include <QMutex>
#include <QObject>
#include <QRect>
#include <QSettings>
#include <QString>

#include <memory>

// The application's settings with their defaults. Backed by QSettings (organisation and application "Purslet");
// tests point an instance at an ini file of their own. Readable from any thread; `changed` is emitted on the
// object's thread after a setter changed a stored value.
class UserDefaults : public QObject
{
    Q_OBJECT
public:
    static UserDefaults& shared();
    explicit UserDefaults(const QString& iniPath, QObject* parent = nullptr);
    ~UserDefaults() override;

    // Key names, as stored.
    static inline const QString RefreshHour = QStringLiteral("refreshHour");
    static inline const QString RefreshMinute = QStringLiteral("refreshMinute");
    static inline const QString HideNumbers = QStringLiteral("hideNumbers");
    static inline const QString LastAutoRefreshDay = QStringLiteral("lastAutoRefreshDay");
    static inline const QString FirstRunDone = QStringLiteral("firstRunDone");
    static inline const QString Theme = QStringLiteral("theme");
    static inline const QString TickerOn = QStringLiteral("tickerOn");
    static inline const QString TickerMinutes = QStringLiteral("tickerMinutes");
    static inline const QString MainWindowFrame = QStringLiteral("mainWindowFrame");

    int refreshHour() const;            // 9
    int refreshMinute() const;          // 15
    bool hideNumbers() const;           // true
    QString lastAutoRefreshDay() const; // "" (never)
    bool firstRunDone() const;          // false
    QString theme() const;              // "classic" when unset
    bool tickerOn() const;              // false
    int tickerMinutes() const;          // 5
    QRect mainWindowFrame() const;      // an empty rectangle (never kept)

    void setRefreshHour(int hour);
    void setRefreshMinute(int minute);
    void setHideNumbers(bool hide);
    void setLastAutoRefreshDay(const QString& day);
    void setFirstRunDone(bool done);
    void setTheme(const QString& theme);
    void setTickerOn(bool on);
    void setTickerMinutes(int minutes);
    void setMainWindowFrame(const QRect& frame);

    bool contains(const QString& key) const;
    void remove(const QString& key);
    void sync();

signals:
    void changed(const QString& key);

private:
    UserDefaults(std::unique_ptr<QSettings> settings, QObject* parent);
    QVariant value(const QString& key, const QVariant& fallback) const;
    void setValue(const QString& key, const QVariant& value);
    int intValue(const QString& key, int fallback) const;
    bool boolValue(const QString& key, bool fallback) const;

    mutable QMutex m_lock;
    std::unique_ptr<QSettings> m_settings;
};
