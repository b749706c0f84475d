#pragma once

#include <QDBusPendingCall>
#include <QDBusMessage>
#include <QObject>
#include <QPalette>
#include <QVariant>

#include <optional>

// Whether the desktop asks for a dark look: the XDG desktop portal's "color-scheme" setting where a portal answers
// with a preference, otherwise the platform's palette as it was before the application dressed itself. Main thread.
//
// The window dressing asks DesktopScheme::shared(); tests hand it a FakeDesktopScheme through setShared().
class DesktopScheme : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    virtual bool dark() const = 0;
    // Whether the platform's own palette, as it was before the application dressed itself, is dark: where it
    // agrees with dark(), the windows may wear it as it is.
    virtual bool paletteDark() const = 0;

    // The desktop's, made on first use from the application's palette of that moment; tests may replace it
    // (nullptr restores). Made before the dressing first sets the application's palette, so its fallback is the
    // platform's own palette.
    static DesktopScheme& shared();
    static void setShared(DesktopScheme* scheme);

    // The portal's "color-scheme" value as a preference: 1 dark, 2 light, anything else (0, "no preference", or a
    // value of another type) none. A variant wrapped in variants, as the portal's older Read gives it, is unwrapped.
    static std::optional<bool> preferenceOf(const QVariant& value);

signals:
    // The answer may have changed (the desktop's setting did).
    void changed();
};

// The portal on the session bus, asked once when made (its reply is waited for at the first dark(), at most a
// moment), then followed through its SettingChanged signal.
class PortalDesktopScheme : public DesktopScheme
{
    Q_OBJECT
public:
    explicit PortalDesktopScheme(const QPalette& platform, QObject* parent = nullptr);

    bool dark() const override;
    bool paletteDark() const override { return m_platformDark; }

private slots:
    void settingChanged(const QDBusMessage& signal);

private:
    // Takes in the first reading's reply, waiting for it when it has not come yet.
    void settle() const;

    bool m_platformDark = false;
    mutable std::optional<QDBusPendingCall> m_reading;
    mutable std::optional<bool> m_portal;
};

// A desktop whose preference the test sets; set() reports a change as the portal's signal would.
class FakeDesktopScheme : public DesktopScheme
{
    Q_OBJECT
public:
    using DesktopScheme::DesktopScheme;

    bool on = false;
    bool palette = false;

    bool dark() const override { return on; }
    bool paletteDark() const override { return palette; }
    void set(bool dark)
    {
        if (on == dark)
            return;
        on = dark;
        emit changed();
    }
};
