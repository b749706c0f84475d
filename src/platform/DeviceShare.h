#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QProcess;

// Sends a file to the person's phone or tablet. KDE Connect does it here; tests use a fake.
class DeviceShare
{
public:
    // What a finished transfer reports: ok, or the reason it failed; `cancelled` when the person stopped it.
    struct Outcome
    {
        bool ok = false;
        bool cancelled = false;
        QString error;
    };
    using Done = std::function<void(const Outcome&)>;

    virtual ~DeviceShare() = default;
    // The service is installed at all.
    virtual bool available() const = 0;
    // A device that can take the file now (paired and reachable).
    virtual bool canSend(const QString& path) const = 0;
    // Starts the transfer; `done` runs once on the main thread when it ends.
    virtual void send(const QString& path, Done done) = 0;

    // KDE Connect through kdeconnect-cli, or nothing-available when it is not installed.
    static std::unique_ptr<DeviceShare> system();
};

// kdeconnect-cli: the first paired, reachable device gets the file.
class KdeConnectShare : public DeviceShare
{
public:
    explicit KdeConnectShare(QString program);
    ~KdeConnectShare() override;

    static QString findProgram();

    bool available() const override;
    bool canSend(const QString& path) const override;
    void send(const QString& path, Done done) override;

private:
    QString firstDevice() const;

    QString m_program;
    std::unique_ptr<QObject> m_context; // owns the running transfer; gone with this object
};

// A stand-in that records what it was asked and answers as told.
class FakeDeviceShare : public DeviceShare
{
public:
    bool isAvailable = true;
    bool canSendNow = true;
    QStringList sent;
    Done pending;

    bool available() const override { return isAvailable; }
    bool canSend(const QString&) const override { return canSendNow; }
    void send(const QString& path, Done done) override
    {
        sent << path;
        pending = std::move(done);
    }
    // Ends the transfer under way with `outcome`.
    void finish(const Outcome& outcome)
    {
        auto done = std::move(pending);
        pending = nullptr;
        if (done)
            done(outcome);
    }
};
