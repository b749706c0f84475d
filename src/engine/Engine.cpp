#include "engine/Engine.h"

#include "engine/MoneyForms.h"
#include "engine/ToolCommands.h"
#include "engine/ToolErrors.h"
#include "engine/ToolReplies.h"
#include "platform/Files.h"
#include "platform/Json.h"
#include "platform/Process.h"
#include "platform/Queues.h"
#include "platform/UserDefaults.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QStandardPaths>
#include <QPointer>
#include <QThread>

#include <algorithm>
#include <future>
#include <mutex>
#include <vector>

namespace {

// The grace a child gets between SIGTERM and SIGKILL at its time-out.
constexpr double TerminateGrace = 1.0;

QString executablePath()
{
    if (QCoreApplication::instance())
        return QCoreApplication::applicationFilePath();
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
}

QString chooseTavDir()
{
    // The executable's own path, so that the answer is the same before the application object exists.
    const QString installed =
        QDir::cleanPath(QFileInfo(executablePath()).absolutePath() + QStringLiteral("/../share/purslet/tav"));
    if (QFileInfo::exists(installed + QStringLiteral("/bin/gen_today.py")))
        return installed;
    return QStringLiteral(PURSLET_DEV_TAV_DIR);
}

// The three folders a tool run depends on.
struct Places
{
    QString home;
    QString data;
    QString tav;

    bool operator==(const Places&) const = default;
};

// The shared engine's folders, from the environment.
Places standardPlaces()
{
    const auto root = Engine::demoRoot();
    return {root ? QDir(*root).absoluteFilePath(QStringLiteral("home")) : QDir::homePath(), Engine::standardDataDir(),
            chooseTavDir()};
}

QStringList pyArgumentsIn(const QString& tavDir, const QString& script, const QStringList& args)
{
    return QStringList{QStringLiteral("-I"), tavDir + QStringLiteral("/bin/") + script} + args;
}

Engine::Result runIn(const Places& places, const QString& theme, const QString& program, const QStringList& args,
                     double timeout, const QMap<QString, QString>& env, const std::optional<QByteArray>& input)
{
    static const QString appBin = executablePath();
    QMap<QString, QString> vars{
        {QStringLiteral("HOME"), places.home},
        {QStringLiteral("PATH"), QStringLiteral("/usr/bin:/bin")},
        {QStringLiteral("LANG"), QStringLiteral("en_US.UTF-8")},
        {QStringLiteral("PURSLET_ROOT"), places.data},
        {QStringLiteral("PURSLET_THEME"), theme},
        {QStringLiteral("PURSLET_APP_BIN"), appBin},
    };
    // The person's currency and number marks; LANG stays fixed, so the tools' own parsing never changes with them.
    if (const QString money = engine::moneyFormsVariable(QLocale()); !money.isEmpty())
        vars.insert(engine::moneyFormsVariableName(), money);
    if (const QString days = engine::dayFormsVariable(QLocale()); !days.isEmpty())
        vars.insert(engine::dayFormsVariableName(), days);
    for (auto it = env.begin(); it != env.end(); ++it)
        vars.insert(it.key(), it.value());
    QStringList environment;
    for (auto it = vars.begin(); it != vars.end(); ++it)
        environment << it.key() + QLatin1Char('=') + it.value();

    const ChildOutcome child = runChild(program, args, places.data, environment, input, timeout, TerminateGrace);
    switch (child.end) {
    case ChildOutcome::End::NotStarted:
        return {-1, QStringLiteral("could not start %1: %2").arg(program, child.launchError)};
    case ChildOutcome::End::Signalled:
        return {-2, QString::fromUtf8(child.output) + QLatin1Char('\n') + ToolErrors::timeOutNote(qint64(timeout))};
    case ChildOutcome::End::Exited:
        break;
    }
    return {child.code, QString::fromUtf8(child.output)};
}

Engine::Result runToolIn(const Places& places, const QString& theme, const ToolCommand& command)
{
    if (!command.script.isEmpty())
        return runIn(places, theme, ToolCommands::Python, pyArgumentsIn(places.tav, command.script, command.args),
                     command.timeout, {}, command.input);
    return runIn(places, theme, command.program, command.args, command.timeout, {}, command.input);
}

// Runs begun before the engine was made, waiting to be taken.
struct AheadRun
{
    ToolCommand command;
    Places places;
    QString theme;
    std::shared_future<Engine::Result> result;
};
std::mutex g_aheadLock;
std::vector<AheadRun> g_ahead;

} // namespace

// --- Making the engine ---------------------------------------------------------------------------------------------

Engine& Engine::shared()
{
    static Engine* engine = [] {
        auto* e = new Engine;
        auto* app = QCoreApplication::instance();
        if (app && e->thread() != app->thread())
            e->moveToThread(app->thread());
        return e;
    }();
    return *engine;
}

Engine::Engine() : QObject(nullptr)
{
    const Places places = standardPlaces();
    m_homeDir = places.home;
    m_dataDir = places.data;
    m_tavDir = places.tav;
    followDefaults(UserDefaults::shared());
    makePrivateDir(m_dataDir);
    startUp();
}

Engine::Engine(const QString& homeDir, const QString& dataDir, const QString& tavDir, QObject* parent)
    : QObject(parent), m_homeDir(homeDir), m_dataDir(dataDir), m_tavDir(tavDir)
{
    followDefaults(UserDefaults::shared());
    makePrivateDir(m_dataDir);
    startUp();
}

Engine::~Engine()
{
    // Background work holds the engine by pointer, and its results come back to objects that check they still
    // exist; the engine itself is kept until that work has ended. The queued steps it leaves for the main thread
    // that use the engine are posted with it as their context and go with it.
    waitForBackgroundWork(-1);
}

void Engine::startUp()
{
    clearLeftovers(m_dataDir);
    seedDefaults();
    writeAIFolder();
    // The link-status run starts the interpreter as well. When the tool gave one of its answers, Python is there and
    // works, and the tools check would only start it a second time before the first window; without an answer the
    // check runs as ever, so a missing or broken interpreter shows as before.
    const ToolCommand check = ToolCommands::linkStatus();
    const std::optional<Result> ahead = takeAhead(check);
    const Result status = ahead ? *ahead : runTool(check);
    if (ToolReplies::statusAnswered(status.output))
        setPythonOK(true);
    else
        checkPython();
    reloadSummary();
    setLinked(ToolReplies::linkAnswer(status.output));
    refreshStatements();
}

void Engine::clearLeftovers(const QString& dataDir)
{
    // What a writer killed in the middle of a write left (this application at its last start, a tool, a statement's
    // text during an import): the folders below the data folder that are written in, as the tools clear them when
    // they take the data folder's lock. A commit's own files are left to the tools, whose journal may need them.
    for (const char* sub : {"", "ai", "cards", "ledger", "ledger/inbox", ".cache"}) {
        const QString folder = *sub ? QDir(dataDir).filePath(QString::fromLatin1(sub)) : dataDir;
        clearPrivateTemps(folder,
                          qstrcmp(sub, "ledger") == 0 ? QStringList{QStringLiteral("pending-")} : QStringList{});
    }
}

std::optional<QString> Engine::demoRoot()
{
    static const std::optional<QString> root = []() -> std::optional<QString> {
        if (!qEnvironmentVariableIsSet("PURSLET_DEMO_ROOT"))
            return std::nullopt;
        const QString value = qEnvironmentVariable("PURSLET_DEMO_ROOT");
        if (value.isEmpty())
            return std::nullopt;
        return QDir(value).absolutePath();
    }();
    return root;
}

QString Engine::standardDataDir()
{
    if (const auto root = demoRoot())
        return QDir(*root).absoluteFilePath(QStringLiteral("data"));
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Purslet");
}

QUrl Engine::bankFeedSite()
{
    return QUrl(QStringLiteral("https://bridge.simplefin.org"));
}

QString Engine::bankFeedHost()
{
    return bankFeedSite().host();
}

QString Engine::aiDir() const
{
    return m_dataDir + QStringLiteral("/ai");
}

QString Engine::guideHTML() const
{
    // Run from the build tree, the tools are the checkout's and the guide is the one this build drew.
    if (m_tavDir == QStringLiteral(PURSLET_DEV_TAV_DIR)) {
        const QString drawn = QStringLiteral(PURSLET_DEV_DRAWN_TAV_DIR "/help/index.html");
        if (QFileInfo::exists(drawn))
            return drawn;
    }
    return m_tavDir + QStringLiteral("/help/index.html");
}

void Engine::setUserDefaults(UserDefaults* defaults)
{
    m_defaults = defaults;
    followDefaults(userDefaults());
}

void Engine::followDefaults(UserDefaults& defaults)
{
    QObject::disconnect(m_followed);
    const auto copy = [this, &defaults] {
        const QString theme = defaults.theme();
        const QMutexLocker hold(&m_themeLock);
        m_theme = theme;
    };
    copy();
    m_followed = connect(&defaults, &UserDefaults::changed, this, [copy](const QString& key) {
        if (key == UserDefaults::Theme)
            copy();
    });
}

QString Engine::runnerTheme() const
{
    const QMutexLocker hold(&m_themeLock);
    return m_theme;
}

UserDefaults& Engine::userDefaults() const
{
    return m_defaults ? *m_defaults : UserDefaults::shared();
}

// --- Published state -------------------------------------------------------------------------------------------

void Engine::setBusy(bool busy)
{
    setOnMain(this, m_busy, busy, &Engine::busyChanged);
}
void Engine::setLog(const QString& log)
{
    setOnMain(this, m_log, log, &Engine::logChanged);
}
void Engine::setSummary(const std::optional<Summary>& summary)
{
    setOnMain(this, m_summary, summary, &Engine::summaryChanged);
}
void Engine::setLinked(bool linked)
{
    setOnMain(this, m_linked, linked, &Engine::linkedChanged);
}
void Engine::setPythonOK(bool ok)
{
    setOnMain(this, m_pythonOK, ok, &Engine::pythonOKChanged);
}
void Engine::setLastError(const QString& error)
{
    setOnMain(this, m_lastError, error, &Engine::lastErrorChanged);
}
void Engine::setUnnamedAccounts(const AccountNames& accounts)
{
    setOnMain(this, m_unnamedAccounts, accounts, &Engine::unnamedAccountsChanged);
}
void Engine::setHasStatements(bool has)
{
    setOnMain(this, m_hasStatements, has, &Engine::hasStatementsChanged);
}

// --- The runner ----------------------------------------------------------------------------------------------------

Engine::Result Engine::run(const QString& program, const QStringList& args, double timeout,
                           const QMap<QString, QString>& env, const std::optional<QByteArray>& input) const
{
    return runIn({m_homeDir, m_dataDir, m_tavDir}, runnerTheme(), program, args, timeout, env, input);
}

QStringList Engine::pyArguments(const QString& script, const QStringList& args) const
{
    return pyArgumentsIn(m_tavDir, script, args);
}

Engine::Result Engine::py(const QString& script, const QStringList& args, double timeout,
                          const std::optional<QByteArray>& input) const
{
    return run(ToolCommands::Python, pyArguments(script, args), timeout, {}, input);
}

Engine::Result Engine::runTool(const ToolCommand& command) const
{
    return runToolIn({m_homeDir, m_dataDir, m_tavDir}, runnerTheme(), command);
}

void Engine::startAhead(const QList<ToolCommand>& commands)
{
    const Places places = standardPlaces();
    makePrivateDir(places.data); // the runs start in it
    const QString theme = UserDefaults::shared().theme();
    const std::lock_guard<std::mutex> hold(g_aheadLock);
    for (const ToolCommand& command : commands) {
        g_ahead.push_back({command, places, theme, std::async(std::launch::async, [places, theme, command] {
                                                       return runToolIn(places, theme, command);
                                                   }).share()});
    }
}

std::optional<Engine::Result> Engine::takeAhead(const ToolCommand& command) const
{
    std::shared_future<Result> result;
    {
        const std::lock_guard<std::mutex> hold(g_aheadLock);
        const Places mine{m_homeDir, m_dataDir, m_tavDir};
        const QString theme = runnerTheme();
        const auto found = std::find_if(g_ahead.begin(), g_ahead.end(), [&](const AheadRun& run) {
            return run.command == command && run.places == mine && run.theme == theme;
        });
        if (found == g_ahead.end())
            return std::nullopt;
        result = found->result;
        g_ahead.erase(found);
    }
    return result.get();
}

std::optional<QJsonValue> Engine::toolJSON(const QString& script, const QStringList& args) const
{
    const Result r = py(script, args, 60);
    return ToolReplies::fromFirstBracket(r.status, r.output);
}

// --- Messages --------------------------------------------------------------------------------------------------------

QString Engine::friendly(const QString& output)
{
    return ToolErrors::message(output, QStringLiteral("Something went wrong — see the log."));
}

// --- Start-up checks -------------------------------------------------------------------------------------------------

void Engine::reloadSummary()
{
    std::optional<Summary> summary;
    if (const FileBytes read = readRegularFile(m_dataDir + QStringLiteral("/today.json"), kDataFileCap); read.ok())
        summary = Summary::fromJson(read.bytes);
    setSummary(summary);
}

void Engine::refreshStatements()
{
    setHasStatements(QFileInfo::exists(m_dataDir + QStringLiteral("/ledger/statements.csv")));
}

void Engine::refreshStatus()
{
    const Result r = runTool(ToolCommands::linkStatus());
    setLinked(ToolReplies::linkAnswer(r.output));
}

bool Engine::checkPython()
{
    const bool ok = runTool(ToolCommands::pythonCheck()).status == 0;
    setPythonOK(ok);
    return ok;
}

void Engine::installCommandLineTools()
{
    const ToolCommand installer = ToolCommands::pythonInstaller();
    if (!QFileInfo(installer.program).isExecutable())
        return; // no package installer on this desktop: nothing to start
    // The opener needs the desktop session to show its window; the tools' fixed environment has none of it.
    QMap<QString, QString> session;
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "XDG_RUNTIME_DIR", "DBUS_SESSION_BUS_ADDRESS",
                             "XDG_CURRENT_DESKTOP", "XDG_DATA_DIRS"}) {
        if (qEnvironmentVariableIsSet(name))
            session.insert(QString::fromLatin1(name), qEnvironmentVariable(name));
    }
    QPointer<Engine> self(this);
    inBackground([self, installer, session] {
        if (self)
            self->run(installer.program, installer.args, installer.timeout, session);
    });
}
