#pragma once

// A temporary data folder with an engine over it for the board's sheets: either the real engine tools of this
// checkout, or a tav folder of stand-ins that only record that they ran.

#include "engine/Engine.h"
#include "platform/UserDefaults.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

class SheetFixture
{
public:
    std::unique_ptr<QTemporaryDir> root;
    std::unique_ptr<QTemporaryDir> fakeTav;
    std::unique_ptr<UserDefaults> defaults;
    std::unique_ptr<Engine> engine;

    QString dataPath(const QString& rel = {}) const
    {
        return root->filePath(rel.isEmpty() ? QStringLiteral("data") : QStringLiteral("data/") + rel);
    }

    static bool write(const QString& path, const QByteArray& bytes)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
    }

    static QByteArray read(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // The engine over the real tools of this checkout.
    bool makeWithRealTools() { return make(QStringLiteral(PURSLET_SOURCE_DIR "/tav")); }

    // The engine over stand-in tools: each prints one line, appends its name to <tav>/ran.txt and succeeds.
    bool makeWithStandIns(const QStringList& scripts)
    {
        fakeTav = std::make_unique<QTemporaryDir>();
        for (const QString& script : scripts) {
            const QByteArray body = "import os, sys\n"
                                    "here = os.path.dirname(os.path.abspath(__file__))\n"
                                    "with open(os.path.join(here, '..', 'ran.txt'), 'a') as f:\n"
                                    "    f.write(os.path.basename(__file__) + '\\n')\n"
                                    "print('ok')\n";
            if (!write(fakeTav->filePath(QStringLiteral("bin/") + script), body))
                return false;
        }
        return make(fakeTav->path());
    }

    QStringList standInsRan() const
    {
        return QString::fromUtf8(read(fakeTav->filePath(QStringLiteral("ran.txt")))).split('\n', Qt::SkipEmptyParts);
    }

    // The folders alone, so a test can lay files out before the engine starts.
    bool prepareRoot()
    {
        if (root)
            return true;
        root = std::make_unique<QTemporaryDir>();
        return root->isValid() && QDir(root->path()).mkpath(QStringLiteral("home"))
               && QDir(root->path()).mkpath(QStringLiteral("data"));
    }

private:
    bool make(const QString& tav)
    {
        if (!prepareRoot())
            return false;
        defaults = std::make_unique<UserDefaults>(root->filePath(QStringLiteral("settings.ini")));
        engine = std::make_unique<Engine>(root->filePath(QStringLiteral("home")), dataPath(), tav);
        engine->setUserDefaults(defaults.get());
        return true;
    }
};
