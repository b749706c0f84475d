#pragma once

#include <QObject>

// Whether the desktop has a tray to hold Purslet's item. At login Purslet may start before the desktop's panel, so
// a tray can appear later; the host says so once, and from then on the item can be shown. Main thread.
//
// The tray entry asks TrayHost::shared(); tests hand it a FakeTrayHost through setShared().
class TrayHost : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    virtual bool available() const = 0;

    // The desktop's tray, watched for as long as the application runs. Tests may replace it (nullptr restores).
    static TrayHost& shared();
    static void setShared(TrayHost* host);

signals:
    // The tray came up after the application started; emitted once.
    void becameAvailable();
};

// The desktop's own tray: a StatusNotifier host on the session bus or an X11 tray manager, as Qt finds them.
class DesktopTrayHost : public TrayHost
{
    Q_OBJECT
public:
    explicit DesktopTrayHost(QObject* parent = nullptr);

    bool available() const override { return m_available; }

private slots:
    void askAgain();

private:
    bool m_available = false;
};

// A tray that is there or not as the test says; appear() brings it up as a panel starting late would.
class FakeTrayHost : public TrayHost
{
    Q_OBJECT
public:
    using TrayHost::TrayHost;

    bool on = false;

    bool available() const override { return on; }
    void appear()
    {
        if (on)
            return;
        on = true;
        emit becameAvailable();
    }
};
