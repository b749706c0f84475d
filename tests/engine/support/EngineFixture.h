#pragma once

// The common ground of the engine operation tests: a temporary root with a home
// folder, a fake tav folder holding every tool, private settings, and an engine
// made over them.

#include "engine/Engine.h"
#include "platform/UserDefaults.h"

#include "FakeTav.h"

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

Q_DECLARE_METATYPE(FakeBehaviour)

inline const QStringList kAllPages{"gen_today.py",    "gen_spend_calendar.py", "gen_ledger.py", "gen_cards.py",
                                   "gen_holdings.py", "gen_accounts.py",       "gen_budget.py"};

inline int countOf(const QSignalSpy& spy, const QString& name)
{
    int n = 0;
    for (const QList<QVariant>& args : spy)
        n += args.at(0).toString() == name ? 1 : 0;
    return n;
}

class EngineFixture
{
protected:
    std::unique_ptr<QTemporaryDir> m_root;
    std::unique_ptr<FakeTav> m_tav;
    std::unique_ptr<UserDefaults> m_defaults;
    std::unique_ptr<Engine> m_engine;

    QString dataPath(const QString& rel) const { return m_root->filePath("data/" + rel); }

    bool setUpFixture()
    {
        m_root = std::make_unique<QTemporaryDir>();
        if (!m_root->isValid() || !QDir(m_root->path()).mkpath("home"))
            return false;
        m_tav = std::make_unique<FakeTav>();
        m_tav->addAll();
        m_defaults = std::make_unique<UserDefaults>(m_root->filePath("settings.ini"));
        return m_tav->isValid();
    }

    void tearDownFixture()
    {
        m_engine.reset();
        m_defaults.reset();
        m_tav.reset();
        m_root.reset();
    }

    // Makes the engine over the fake tools; `linked` decides the link-status answer at start-up.
    bool makeEngine(bool linked)
    {
        m_tav->set("simplefin_pull.py", {linked ? "access URL: configured\n" : "no access URL configured\n", 0});
        m_engine = std::make_unique<Engine>(m_root->filePath("home"), m_root->filePath("data"), m_tav->path());
        m_engine->setUserDefaults(m_defaults.get());
        m_tav->clearCalls();
        return m_engine->linked() == linked;
    }

    // One fake plays both the link-status check and the pull: when linked, the pull's output carries the status
    // phrase, which the status check reads and the pull's callers ignore.
    void setPull(bool linked, const FakeBehaviour& pull)
    {
        FakeBehaviour b = pull;
        if (linked)
            b.output = "access URL: configured\n" + b.output;
        m_tav->set("simplefin_pull.py", b);
    }
};
