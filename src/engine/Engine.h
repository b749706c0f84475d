#pragma once

#include "engine/CategoryRecords.h"
#include "engine/ImportResult.h"
#include "engine/LinkStatus.h"
#include "engine/ToolCommands.h"

#include <QByteArray>
#include <QJsonValue>
#include <QMap>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <optional>
#include <utility>

class Debouncer;
class UserDefaults;

// The one object through which the application reaches its data folder and its engine tools. It owns the three
// folders (home, data, tav), holds the state every window shows, and runs every tool through one runner.
//
// Published properties change on the main thread only; the setters follow the main-thread rule: on the main thread
// the value is assigned at once, on any other thread the assignment is queued on the main thread.
class Engine : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool busy READ busy WRITE setBusy NOTIFY busyChanged)
    Q_PROPERTY(QString log READ log WRITE setLog NOTIFY logChanged)
    Q_PROPERTY(bool linked READ linked WRITE setLinked NOTIFY linkedChanged)
    Q_PROPERTY(bool pythonOK READ pythonOK WRITE setPythonOK NOTIFY pythonOKChanged)
    Q_PROPERTY(QString lastError READ lastError WRITE setLastError NOTIFY lastErrorChanged)
    Q_PROPERTY(AccountNames unnamedAccounts READ unnamedAccounts WRITE setUnnamedAccounts NOTIFY unnamedAccountsChanged)
    Q_PROPERTY(bool hasStatements READ hasStatements WRITE setHasStatements NOTIFY hasStatementsChanged)
    Q_PROPERTY(OptionalSummary summary READ summary WRITE setSummary NOTIFY summaryChanged)

public:
    using AccountNames = QMap<QString, QString>; // feed account id -> the bank's name

    // One tool run's outcome. status: the exit status; -1 when the program could not start (output: the launch
    // failure); -2 when the child ended by a signal, as the time-out does (output ends with "(timed out after Ns)").
    // output: standard output and standard error together, in the order written, as UTF-8 (bad bytes as U+FFFD).
    struct Result
    {
        int status = 0;
        QString output;
        bool operator==(const Result&) const = default;
    };

    // The content of today.json, written by the today page's generator.
    struct Summary
    {
        QString generated;
        QString checkingAccount; // "checking_account"
        double checking = 0;
        double effective = 0;
        double networth = 0;
        double assets = 0;
        double debts = 0;
        qint64 staleDays = 0; // "stale_days", a whole number
        QString balanceDate;  // "balance_date", yyyy-MM-dd
        QMap<QString, double> accounts;
        std::optional<QMap<QString, QString>> accountDates; // "account_dates"
        std::optional<QMap<QString, double>> scenarioLows;  // "scenario_lows"
        std::optional<QMap<QString, double>> scenarioEnds;  // "scenario_ends"
        std::optional<QString> source;                      // "statements" when the figures come from statements
        // "networth_problem": why `networth` is not known (holdings.json could not be read); `networth` then lacks
        // the investments and is not to be shown. Read tolerantly: any value there but null means not known.
        std::optional<QString> networthProblem;

        // Strict decoding; nothing on any fault (a required key missing or null, a wrong type, a fractional
        // stale_days, anything after the object).
        static std::optional<Summary> fromJson(const QByteArray& utf8);

        // The ledger page's address fragment that opens the ledger on `account`.
        QString ledgerHash(const QString& account, const QString& via) const;

        bool operator==(const Summary&) const = default;
    };
    using OptionalSummary = std::optional<Summary>;

    // The engine's members are grouped by the part they serve; each section names the file that holds it.

    // --- Making the engine, its folders (Engine.cpp) ------------------------------------------------------------
    // The single engine, made on first use (thread-safe) and never released. Touch it first on the main thread.
    static Engine& shared();

    // For tests: the three folders given; start-up runs as for the shared engine (the data folder is created,
    // seeded, the assistant folder written, the checks made).
    Engine(const QString& homeDir, const QString& dataDir, const QString& tavDir, QObject* parent = nullptr);
    // Waits for the background work in flight (inBackground), which may be running this engine's tools: an engine is
    // not destroyed under them. The shared engine is never destroyed.
    ~Engine() override;

    // PURSLET_DEMO_ROOT when set (read once per process), else nothing.
    static std::optional<QString> demoRoot();
    // Removes what writers killed in the middle of a write left below the data folder: temporary files no writer
    // holds any more, named as this application and the engine tools name theirs; nothing else. Runs at start-up.
    static void clearLeftovers(const QString& dataDir);
    static bool demoMode() { return demoRoot().has_value(); }
    // The data folder the shared engine works in: `<demo root>/data`, else the XDG data folder's "Purslet".
    static QString standardDataDir();

    // The bank-feed service's web site, opened in the browser by the setup views, and its host name.
    static QUrl bankFeedSite();
    static QString bankFeedHost();

    // Folders, fixed at start-up.
    QString homeDir() const { return m_homeDir; }
    QString dataDir() const { return m_dataDir; }
    QString tavDir() const { return m_tavDir; }
    QString aiDir() const; // <data>/ai
    // <tav>/help/index.html (run from the build tree, the guide the build drew)
    QString guideHTML() const;

    // --- Published state (Engine.cpp) ---------------------------------------------------------------------------
    // Read on the main thread.
    bool busy() const { return m_busy; }
    QString log() const { return m_log; }
    const OptionalSummary& summary() const { return m_summary; }
    bool linked() const { return m_linked; }
    bool pythonOK() const { return m_pythonOK; }
    QString lastError() const { return m_lastError; } // empty: none
    AccountNames unnamedAccounts() const { return m_unnamedAccounts; }
    bool hasStatements() const { return m_hasStatements; }

    // Setters by the main-thread rule (callable from any thread).
    void setBusy(bool busy);
    void setLog(const QString& log);
    void setSummary(const OptionalSummary& summary);
    void setLinked(bool linked);
    void setPythonOK(bool ok);
    void setLastError(const QString& error);
    void clearLastError() { setLastError(QString()); }
    void setUnnamedAccounts(const AccountNames& accounts);
    void setHasStatements(bool has);

    // Settings read by the runner (the theme); tests point this at their own. Defaults to UserDefaults::shared().
    // Main thread. The runner reads its own copy of what it needs, kept as the settings change, so that a run in the
    // background never reaches into a settings object (which a test may destroy before the run ends).
    void setUserDefaults(UserDefaults* defaults);
    UserDefaults& userDefaults() const;

    // --- The runner (Engine.cpp) --------------------------------------------------------------------------------
    // Runs `program` with `args` in the data folder with a fresh environment (HOME, PATH, LANG, PURSLET_ROOT,
    // PURSLET_THEME, PURSLET_APP_BIN, PURSLET_MONEY when the locale names a currency, PURSLET_DAYS but in the C
    // locale, then `env` laid over them), `input` on standard input (its end closed after
    // it; the null device when absent), and waits for it. At the time-out the child's process group gets SIGTERM,
    // then SIGKILL after a short grace. Synchronous; callable from any thread, any number at once; changes no state.
    Result run(const QString& program, const QStringList& args, double timeout, const QMap<QString, QString>& env = {},
               const std::optional<QByteArray>& input = std::nullopt) const;

    // Runs the engine tool <tav>/bin/<script> with /usr/bin/python3 -I.
    Result py(const QString& script, const QStringList& args, double timeout,
              const std::optional<QByteArray>& input = std::nullopt) const;

    // Runs one command of the tool table (an engine tool or a system program) with its own time-out and input.
    Result runTool(const ToolCommand& command) const;

    // Start-up runs begun before the application object exists, so that they run while it is made: each command
    // runs at once in the background, as the shared engine would run it (its folders, the theme setting as it is
    // now). Call once, on the main thread, after this copy has claimed its data folder.
    static void startAhead(const QList<ToolCommand>& commands);
    // The result of a run begun ahead with this command for this engine's folders, waited for and taken (a second
    // call finds none); nothing when none was begun.
    std::optional<Result> takeAhead(const ToolCommand& command) const;

    // The interpreter's argument list for one tool: "-I", <tav>/bin/<script>, then the arguments.
    QStringList pyArguments(const QString& script, const QStringList& args) const;

    // Runs a tool (60 s) and reads its JSON reply from the first "{" or "[" of its output; nothing on a non-zero
    // status, a missing bracket or a decoding failure.
    std::optional<QJsonValue> toolJSON(const QString& script, const QStringList& args) const;

    // The same, decoded into a reply record by `decode` (nothing when it gives nothing).
    template <class T>
    std::optional<T> toolJSON(const QString& script, const QStringList& args,
                              const std::function<std::optional<T>(const QJsonValue&)>& decode) const
    {
        const auto value = toolJSON(script, args);
        if (!value)
            return std::nullopt;
        return decode(*value);
    }

    // --- Messages (Engine.cpp, the table in ToolErrors.cpp) ------------------------------------------------------
    // The sentence to show a person for a failing tool's output: by the code the tool gives, else its last line.
    static QString friendly(const QString& output);

    // --- Start-up pieces, also used later (Engine.cpp; the assistant folder, Seeding.cpp) -----------------------
    // Reads today.json into `summary` (absent on any fault). Any thread.
    void reloadSummary();
    // Sets `hasStatements` from ledger/statements.csv. Any thread.
    void refreshStatements();
    // Asks the bank-feed tool for its link status (10 s) and sets `linked`. Any thread.
    void refreshStatus();
    // Checks that the Python interpreter runs (5 s) and sets `pythonOK`; returns the answer. Any thread.
    bool checkPython();
    // Starts the desktop's package installer for Python in the background, when there is one; reports nothing.
    void installCommandLineTools();
    // Rewrites <data>/ai: README.md (from <tav>/docs/AI.md), the wrapper script and the prompt.
    void writeAIFolder();

    // The wrapper script and the prompt written into the assistant folder.
    static QByteArray wrapperScript(const QString& dataDir, const QString& tavDir);
    static QString assistantPrompt(const QString& dataDir);
    // A path quoted for bash so that no character of it is interpreted.
    static QString shellQuoted(const QString& path);

    // --- Rendering and the refresh (EngineRender.cpp) ------------------------------------------------------------
    // The render sequences run their page generators in order (60 s each, all of them whatever the earlier ones
    // returned), then the theme pass (not needed after every page was drawn in one theme) and, where the sequence
    // has them, the summary reload and the statements flag.
    // Each returns the first failing generator's status (0 when none failed) and all outputs concatenated in run
    // order; all but renderBudget put the first failing generator's friendly message into `lastError`.
    // Synchronous, any thread; callers keep them off the main thread and post pursletRendered themselves.
    Result render();           // every page; summary and statements flag
    Result renderCards();      // ledger and cards
    Result renderBudget();     // budget and today; summary; never touches lastError
    Result renderToday();      // today; summary
    Result renderCategories(); // ledger, spending calendar, cards and budget
    // Applies the chosen colour theme to the rendered pages; nothing for "classic". Any thread.
    void themePass();

    // The refresh: pull the bank feed (when linked and not in demo mode), then render everything; leaves the
    // transcript in `log` and posts pursletRendered. Returns at once; call on the main thread.
    void morning(bool fresh = false);
    // Files the feed's provisional rows (ingest.py), then renders everything. Returns at once; main thread.
    void fileProvisional();
    // Renders everything without a pull, as the refresh does after it; leaves the transcript in `log` and posts
    // pursletRendered. Returns at once; main thread.
    void redraw();
    // Whether a page in the data folder was drawn in other money or day forms than those of the person's locale now
    // (the locale changed since): the pages then want drawing again. Any thread.
    bool pagesInOtherForms() const;
    // Asks for a redraw of the pages categories touch, `after` seconds from now; a newer request replaces a pending
    // one. Posts pursletRendered when done. Main thread.
    void redrawSoon(double after);
    // How long a redraw waits after an edit of the rules that more may follow (keys typed, clicks in a row): edits
    // that close together make one redraw, and a single edit is not kept waiting past the time a person notices.
    static constexpr double kEditBurstSeconds = 0.3;

    // --- The bank-feed link (EngineLink.cpp) ---------------------------------------------------------------------
    using LinkStatus = engine::LinkStatus;
    // Hands a setup token to the bank-feed tool on its standard input (never in its arguments, environment or any
    // file or log), then re-checks the link status. Returns the claim's own result. Any thread (blocks up to 70 s).
    Result claim(const QString& token);
    // Pulls the bank feed (180 s) and publishes the new accounts it reports in `unnamedAccounts`. Any thread.
    Result pull(bool fresh);
    // The new accounts a pull's output reports (feed id -> bank's name); empty when there is no usable report.
    static AccountNames newAccounts(const QString& output);
    // The link as the bank-feed tool's own files tell it, read without running anything.
    LinkStatus linkStatus() const;

    // --- Statements (EngineImport.cpp) ---------------------------------------------------------------------------
    using ImportResult = engine::ImportResult;
    // Imports one statement, or previews it when `dryRun`. A PDF is read here and its text handed to the tool in a
    // private temporary file, removed again whatever happens. Returns the tool's first result (or nothing) and the
    // text to show beside it: the tool's whole output, or "Could not open <name> as a PDF.". Any thread.
    std::pair<std::optional<ImportResult>, QString> importStatement(const QString& path, const QString& account = {},
                                                                    const QString& kind = {}, bool flip = false,
                                                                    bool force = false, bool dryRun = false);
    // Removes one imported statement by its id, then refreshes the statements flag. Any thread.
    Result removeStatement(const QString& id);
    // What removing that statement would do, changing nothing; nothing on any failure. Any thread.
    std::optional<engine::StatementRemoval> removalPreview(const QString& id) const;
    // The imported statements as the import tool lists them; empty on any failure.
    QList<QMap<QString, QString>> statementRecords() const;
    // Every account the ledger knows: the given linked names, those of ledger/balances.csv and
    // ledger/statements.csv, and those of the last render's summary. Any thread.
    QStringList knownAccounts(const QStringList& linked) const;
    // Those and the investment accounts of holdings.json: every account a balance can be watched on. Any thread.
    QStringList accountsToWatch(const QStringList& linked) const;
    // The accounts with statements but no balance.
    QStringList accountsWithoutBalance() const;
    // The names in the "account" column of one CSV file, without duplicates, sorted.
    static QStringList knownAccountsIn(const QString& path);
    // The cells of one CSV line.
    static QStringList csvCells(const QString& line);
    // The two readings of a PDF's text; nothing when the file cannot be opened as a PDF. Makes no engine.
    static std::optional<QString> pdfText(const QString& path);

    // --- Categories and the budget (EngineCategorize.cpp) -------------------------------------------------------
    using Rule = engine::Rule;
    using BudgetGuess = engine::BudgetGuess;
    using Spending = engine::Spending;
    // The words a new rule for `payee` should match; the payee lower-cased when the tool gives no answer.
    QString payeeKey(const QString& payee) const;
    // Adds or changes a rule (30 s). Redraws nothing: callers ask for redrawSoon.
    Result categorize(const QString& match, const QString& category) const;
    QList<Rule> rules() const;           // empty on any failure
    QStringList categoryChoices() const; // empty on any failure
    // The categories a budget line most likely covers; nothing on any failure.
    std::optional<BudgetGuess> guessBudgetLine(const QString& line, const QStringList& taken, bool income) const;
    // Puts a category under a budget line, with a part when one is given (even an empty one). 30 s.
    Result budgetAdd(const QString& line, const QString& category,
                     const std::optional<QString>& part = std::nullopt) const;

signals:
    void busyChanged();
    void logChanged();
    void summaryChanged();
    void linkedChanged();
    void pythonOKChanged();
    void lastErrorChanged();
    void unnamedAccountsChanged();
    void hasStatementsChanged();

private:
    Engine(); // the shared engine: folders from the environment
    void startUp();
    void seedDefaults();

    struct RenderSteps
    {
        bool reloadSummary = false;
        bool refreshStatements = false;
        bool recordFailure = true;
    };
    Result renderSequence(const QStringList& scripts, RenderSteps steps);
    // The theme setting as the runner passes it to the tools: copied from the settings on the main thread.
    QString runnerTheme() const;
    void followDefaults(UserDefaults& defaults);

    Debouncer* m_pendingRedraw = nullptr; // the debounced redraw, made on first use (main thread)

    QString m_homeDir;
    QString m_dataDir;
    QString m_tavDir;
    UserDefaults* m_defaults = nullptr;
    QMetaObject::Connection m_followed; // the settings' changes, copied into m_theme
    mutable QMutex m_themeLock;
    QString m_theme;

    bool m_busy = false;
    QString m_log;
    std::optional<Summary> m_summary;
    bool m_linked = false;
    bool m_pythonOK = true;
    QString m_lastError;
    AccountNames m_unnamedAccounts;
    bool m_hasStatements = false;
};
