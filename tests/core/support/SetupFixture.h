#pragma once

// The common ground of the setup tests: the SimpleFIN server the bank-feed tool's own tests use, run on 127.0.0.1,
// and an engine with the real engine tools over a temporary home and data folder.

#include "engine/Engine.h"
#include "model/ConfigStore.h"
#include "platform/UserDefaults.h"

#include <QProcess>
#include <QTemporaryDir>

#include <memory>

class FakeBridgeServer
{
public:
    explicit FakeBridgeServer(const QString& mode = QStringLiteral("ok"));
    ~FakeBridgeServer();

    bool isRunning() const { return m_port > 0; }
    int port() const { return m_port; }
    // A setup token that claims an access link on this server.
    QString token() const;
    void stop();

private:
    QProcess m_process;
    int m_port = 0;
};

class SetupFolders
{
public:
    SetupFolders();
    // Background tool runs read the engine and its settings: they finish before the folders go.
    ~SetupFolders();

    bool isValid() const { return m_root.isValid(); }
    QString home() const { return m_root.filePath(QStringLiteral("home")); }
    QString data() const { return m_root.filePath(QStringLiteral("data")); }
    QString dataPath(const QString& rel) const { return data() + QLatin1Char('/') + rel; }
    QString root() const { return m_root.path(); }

    // Writes a file below the root (folders made as needed).
    static void write(const QString& path, const QByteArray& content);

    // Makes the engine (real tools), its settings and the plan store. Call after the fixture files are in place.
    void start();
    Engine& engine() { return *m_engine; }
    ConfigStore& store() { return *m_store; }
    UserDefaults& defaults() { return *m_defaults; }

private:
    QTemporaryDir m_root;
    std::unique_ptr<UserDefaults> m_defaults;
    std::unique_ptr<Engine> m_engine;
    std::unique_ptr<ConfigStore> m_store;
};
