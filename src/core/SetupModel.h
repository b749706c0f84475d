#pragma once

#include "engine/LinkStatus.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

class ConfigStore;
class Engine;

// The Setup tab's decisions, without widgets: what would stop the morning refresh, the status card's texts and the
// two checklists with every row, button, enabling rule and text. The tab reads one of these on every redraw.
class SetupModel
{
public:
    // What the tab looks at, gathered at one moment.
    struct Inputs
    {
        bool pythonOK = true;
        bool hasStatements = false;
        QMap<QString, QString> unnamedAccounts; // the last pull's new accounts (feed id -> the bank's name)
        QMap<QString, QString> accounts;        // the plan store's names (feed id -> short name)
        QString checkingAccount;
        int bills = 0;
        int incomes = 0;
        QStringList known; // every account name known, sorted (names and the ledger files)
        engine::LinkStatus status;
        bool budgetExists = false;
        bool loginItem = false;
        int refreshHour = 9;
        int refreshMinute = 15;
        bool working = false;
        bool copied = false;
        QString dataDir;
        QString bankFeedHost;
        QDateTime now;
    };

    // The tab's view of the engine and the store now; `known` is read from the ledger files.
    static Inputs gather(const Engine& engine, const ConfigStore& store, const engine::LinkStatus& status,
                         bool loginItem, int refreshHour, int refreshMinute, bool working, bool copied);

    explicit SetupModel(Inputs inputs) : m_in(std::move(inputs)) {}
    const Inputs& inputs() const { return m_in; }

    int namedCount() const;
    int unnamed() const;
    bool checkingOK() const;
    bool statementsOnly() const;
    bool linked() const { return m_in.status.linked; }
    bool pulled() const { return m_in.status.lastPull.has_value(); }
    QStringList blocking() const;
    QMap<QString, QString> mergedFound() const;

    // The status card and the warning box.
    QString statusTitle() const;
    QString statusSummary() const;
    QString dataFolderLine() const;
    QString warningTitle() const; // empty when nothing blocks
    QStringList warningLines() const;

    // What a row's button or further control does; the tab maps each to its handler.
    enum class Action
    {
        None,
        Import,
        Manage,
        EditBudget,
        ImportBudget,
        Send,
        Investments,
        Install,
        OpenSite,
        Link,
        Pull,
        Names,
        CopyPrompt,
        OpenFolder,
        OpenSettings,
    };
    enum class Trailing
    {
        None,
        Button,
        CheckingPicker,
        LoginSwitch,
        SettingsLink
    };

    struct Row
    {
        bool ok = false;
        bool neutral = false;
        QString label;
        QString detail;
        QString actionTitle; // empty: no button
        Action action = Action::None;
        bool disabled = false;
        Trailing trailing = Trailing::None;
        QString trailingTitle;
        Action trailingAction = Action::None;
        bool trailingDisabled = false;
        bool last = false;

        QString mark() const
        {
            return ok ? QStringLiteral("OK") : neutral ? QStringLiteral("optional") : QStringLiteral("MISSING");
        }
    };

    QString statementsTitle() const { return QStringLiteral("No bank link? Start from statements"); }
    QList<Row> statementsRows() const;
    QString linkTitle() const;
    QList<Row> linkRows() const;

    // The refresh-time caption of the "Refreshes by itself" row.
    QString refreshDetail() const;

    // The picker's choices: "choose…" for the empty text, then every known name; and the index shown for the
    // current checking account (-1 when it matches none).
    QStringList pickerChoices() const;
    int pickerIndex() const;

    // The message after a pull from the tab: `found` new accounts, the status of the pull, the friendly text.
    static QString pullMessage(int found, int status, const QString& friendly);

private:
    QString checkingText() const;
    Inputs m_in;
};

// "1 account", "2 accounts".
QString countOf(int n, const QString& noun);
