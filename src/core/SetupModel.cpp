/*
 * Turns one snapshot of the engine, the config store and the link status into the Setup tab's
 * texts and checklist rows. gather reads every input once, along with the current UTC time. A
 * SetupModel built from that snapshot derives everything from it, so the tab must gather again to
 * see any newer state. The small tests (linked, pulled, unnamed, checkingOK, statementsOnly) feed
 * blocking(), which drives both the warning title and its lines, and they also feed the two row
 * builders. Every accessor recomputes its result on each call; nothing is cached.
 */
#include "core/SetupModel.h"

#include "engine/Engine.h"
#include "model/ConfigStore.h"
#include "platform/Texts.h"

#include <QFileInfo>
#include <QSet>

// Appends "s" for every n other than 1, so 0 gives "0 accounts". The suffix goes on the whole
// noun, so "known income" becomes "known incomes".
QString countOf(int n, const QString& noun)
{
    // The two-argument arg fills %2 and %3 in one pass, so text inside the noun is never
    // substituted again.
    return QStringLiteral("%1 %2%3").arg(n).arg(noun, n == 1 ? QString() : QStringLiteral("s"));
}

// Reads the data folder twice and checks the budget file's existence now, so changes made after
// this call show only in the next gather.
SetupModel::Inputs SetupModel::gather(const Engine& engine, const ConfigStore& store, const engine::LinkStatus& status,
                                      bool loginItem, int refreshHour, int refreshMinute, bool working, bool copied)
{
    Inputs in;
    in.pythonOK = engine.pythonOK();
    in.hasStatements = engine.hasStatements();
    in.unnamedAccounts = engine.unnamedAccounts();
    in.accounts = store.accounts();
    in.checkingAccount = store.tav().checking_account;
    in.bills = int(store.tav().monthly.size());
    in.incomes = int(store.tav().incomes.size());
    in.known = engine.knownAccounts(store.accounts().values());
    in.status = status;
    in.budgetExists = QFileInfo::exists(engine.dataDir() + QStringLiteral("/budget.json"));
    in.loginItem = loginItem;
    in.refreshHour = refreshHour;
    in.refreshMinute = refreshMinute;
    in.working = working;
    in.copied = copied;
    in.dataDir = engine.dataDir();
    in.bankFeedHost = Engine::bankFeedHost();
    // The time is fixed once here, so every relative "last pull" text in this model is measured
    // from the same moment.
    in.now = QDateTime::currentDateTimeUtc();
    return in;
}

// Counts only the store's non-empty names; for example {a: "Checking", b: ""} gives 1.
int SetupModel::namedCount() const
{
    int n = 0;
    for (const QString& name : m_in.accounts)
        n += name.isEmpty() ? 0 : 1;
    return n;
}

// The accounts the link reports beyond the named ones, floored at zero, plus the last pull's new
// accounts. For example, 5 found, 3 named and 1 new give 2 + 1 = 3; with 2 found and 4 named the
// first part is 0.
int SetupModel::unnamed() const
{
    return std::max(0, m_in.status.accountsFound - namedCount()) + int(m_in.unnamedAccounts.size());
}

// A checking name that is not among the known names, such as one left over from a renamed account,
// counts as not set.
bool SetupModel::checkingOK() const
{
    return m_in.known.contains(m_in.checkingAccount);
}

bool SetupModel::statementsOnly() const
{
    return !m_in.status.linked && m_in.hasStatements;
}

// The items are listed in the order the warning box shows them; an empty list means nothing
// blocks.
QStringList SetupModel::blocking() const
{
    QStringList items;
    if (!m_in.pythonOK)
        items << QStringLiteral("Python 3 is not installed");
    if (!linked() && !m_in.hasStatements)
        items << QStringLiteral("no bank link and no statements imported yet");
    // Being linked is not enough by itself; until a first pull there is nothing to refresh from.
    if (linked() && !pulled())
        items << QStringLiteral("nothing pulled yet");
    // Unnamed accounts count only after a pull, because before one the link has reported none.
    if (pulled() && unnamed() > 0)
        items << countOf(unnamed(), QStringLiteral("account")) + QStringLiteral(" still unnamed");
    // The checking account is required once data exists from either source, whether a pull or
    // imported statements.
    if ((pulled() || m_in.hasStatements) && !checkingOK())
        items << QStringLiteral("which account is checking isn't set");
    return items;
}

// Store names win over the bank's names for the same id, and an id only in the pull keeps the
// bank's name. For example, {a: "Checking"} merged with {a: "BANK 1", b: "BANK 2"} gives {a:
// "Checking", b: "BANK 2"}. An id already in the store keeps its stored name even when that name
// is empty.
QMap<QString, QString> SetupModel::mergedFound() const
{
    QMap<QString, QString> merged = m_in.accounts;
    for (auto it = m_in.unnamedAccounts.cbegin(); it != m_in.unnamedAccounts.cend(); ++it) {
        if (!merged.contains(it.key()))
            merged.insert(it.key(), it.value());
    }
    return merged;
}

QString SetupModel::checkingText() const
{
    return checkingOK() ? m_in.checkingAccount : QStringLiteral("not set");
}

// A link takes priority over statements, so a linked user with imports still sees the link title.
QString SetupModel::statusTitle() const
{
    if (linked())
        return QStringLiteral("Linked to SimpleFIN Bridge");
    if (statementsOnly())
        return QStringLiteral("Running from your statements");
    return QStringLiteral("Not linked to a bank yet");
}

QString SetupModel::statusSummary() const
{
    if (linked()) {
        // lastPull is dereferenced only when pulled() has confirmed that it holds a value.
        const QString last = pulled() ? Texts::relativeTime(*m_in.status.lastPull, m_in.now) : QStringLiteral("never");
        return countOf(m_in.status.accountsFound, QStringLiteral("account")) + QStringLiteral(" · ")
               + QString::number(namedCount()) + QStringLiteral(" named · checking = ") + checkingText()
               + QStringLiteral(" · last pull ") + last;
    }
    if (statementsOnly()) {
        // Without a link there is no found count from the feed, so the summary counts the known
        // names instead.
        return countOf(int(m_in.known.size()), QStringLiteral("account"))
               + QStringLiteral(" from imported statements · checking = ") + checkingText()
               + QStringLiteral(
                   ". No bank link: import each new statement as it comes, or link a bank below for a daily "
                   "refresh.");
    }
    return QStringLiteral("Two ways in: import statements you download from your bank's website (no account "
                          "anywhere), or link your banks through SimpleFIN Bridge for a daily refresh.");
}

QString SetupModel::dataFolderLine() const
{
    return QStringLiteral("Data folder: ") + m_in.dataDir + QStringLiteral(" — never synced anywhere by this app.");
}

QString SetupModel::warningTitle() const
{
    // blocking() is computed once here; for example, 2 items give "2 things would stop the morning
    // refresh right now".
    const int n = int(blocking().size());
    if (n == 0)
        return {};
    return countOf(n, QStringLiteral("thing")) + QStringLiteral(" would stop the morning refresh right now");
}

QStringList SetupModel::warningLines() const
{
    QStringList lines;
    // This calls blocking() again, which yields the same items as warningTitle because both read
    // the same snapshot.
    for (const QString& item : blocking())
        lines << QStringLiteral("· ") + item;
    return lines;
}

// Builds five rows in a fixed order. Every button except the checking picker is disabled while
// Python is missing.
QList<SetupModel::Row> SetupModel::statementsRows() const
{
    const bool toolsMissing = !m_in.pythonOK;
    const bool has = m_in.hasStatements;
    QList<Row> rows;

    Row statements;
    statements.ok = has;
    // A neutral row's mark reads "optional" instead of "MISSING", so having no statements is not
    // shown as an error.
    statements.neutral = !has;
    statements.label = QStringLiteral("Statements from your bank's website");
    statements.detail = has ? QStringLiteral("imported — the Budget tab shows which months each account still needs; "
                                             "import the next one whenever it comes")
                            : QStringLiteral("a few months for checking and every card: the CSV, QFX or PDF your bank "
                                             "lets you download. Read on this computer, checked against the "
                                             "statement's own balances");
    statements.actionTitle = QStringLiteral("Import statements…");
    statements.action = Action::Import;
    statements.disabled = toolsMissing;
    // The Manage button appears only once something has been imported, because before that there
    // is nothing to manage.
    if (has) {
        statements.trailing = Trailing::Button;
        statements.trailingTitle = QStringLiteral("Manage…");
        statements.trailingAction = Action::Manage;
    }
    rows << statements;

    Row budget;
    budget.ok = m_in.budgetExists;
    budget.neutral = !m_in.budgetExists;
    budget.label = QStringLiteral("Your budget (optional)");
    budget.detail =
        m_in.budgetExists
            ? QStringLiteral("on the Budget tab, line by line against what happened")
            : QStringLiteral(
                "type it in, start from what you actually spend, or bring a spreadsheet — the Budget tab sets "
                "it against what happened");
    budget.actionTitle = m_in.budgetExists ? QStringLiteral("Edit…") : QStringLiteral("Type a budget…");
    budget.action = Action::EditBudget;
    budget.disabled = toolsMissing;
    budget.trailing = Trailing::Button;
    budget.trailingTitle = QStringLiteral("Import a spreadsheet…");
    budget.trailingAction = Action::ImportBudget;
    budget.trailingDisabled = toolsMissing;
    rows << budget;

    Row device;
    // The device and investments rows are always marked OK, since both are optional extras with no
    // state of their own to check.
    device.ok = true;
    device.label = QStringLiteral("Your iPhone, iPad or Vision Pro (optional)");
    device.detail = QStringLiteral("send your data to Purslet on the device by KDE Connect — device to device, no "
                                   "cloud; the bank link stays here");
    device.actionTitle = QStringLiteral("Send…");
    device.action = Action::Send;
    device.disabled = toolsMissing;
    rows << device;

    Row investments;
    investments.ok = true;
    investments.label = QStringLiteral("Investments (optional)");
    investments.detail = QStringLiteral("brokerage and retirement accounts: type the positions in, or import the "
                                        "positions file your brokerage lets you download");
    investments.actionTitle = QStringLiteral("Investments…");
    investments.action = Action::Investments;
    investments.disabled = toolsMissing;
    rows << investments;

    Row checking;
    checking.ok = checkingOK();
    // Neutral follows whether statements exist. Without imports an unset checking account reads
    // "optional"; with imports it reads "MISSING" until it is set.
    checking.neutral = !has;
    checking.label = QStringLiteral("Which one is checking");
    checking.detail =
        checkingOK() ? m_in.checkingAccount : QStringLiteral("the projection on Today is drawn for this account");
    checking.trailing = Trailing::CheckingPicker;
    // last marks the final row of the list.
    checking.last = true;
    rows << checking;
    return rows;
}

QString SetupModel::linkTitle() const
{
    return statementsOnly() ? QStringLiteral("Or link your bank (optional): daily, automatic")
                            : QStringLiteral("What has to exist");
}

// %02d pads both parts; for example, hour 9 and minute 5 give "every day at 09:05".
QString SetupModel::refreshDetail() const
{
    return QString::asprintf("every day at %02d:%02d", m_in.refreshHour, m_in.refreshMinute)
           + (m_in.loginItem ? QStringLiteral(" · starts at login") : QStringLiteral(" · only while the app is open"));
}

// Builds seven rows, or eight when not in statements-only mode. In statements-only mode the link,
// pull and names rows are neutral, so they read "optional" rather than "MISSING".
QList<SetupModel::Row> SetupModel::linkRows() const
{
    const bool toolsMissing = !m_in.pythonOK;
    const bool only = statementsOnly();
    QList<Row> rows;

    Row tools;
    tools.ok = m_in.pythonOK;
    tools.label = QStringLiteral("Python 3");
    tools.detail =
        m_in.pythonOK ? QStringLiteral("installed") : QStringLiteral("the app's engine is Python 3 (free, ~5 min)");
    // The Install button exists only while Python is missing; an empty actionTitle otherwise means
    // no button.
    if (toolsMissing) {
        tools.actionTitle = QStringLiteral("Install…");
        tools.action = Action::Install;
    }
    rows << tools;

    Row account;
    account.ok = linked();
    account.neutral = !linked();
    account.label = QStringLiteral("A SimpleFIN Bridge account");
    account.detail = QStringLiteral("$1.50/mo · your bank logins go only to the Bridge; the app gets a read-only link");
    account.actionTitle = QStringLiteral("Open ") + m_in.bankFeedHost;
    account.action = Action::OpenSite;
    rows << account;

    Row link;
    link.ok = linked();
    link.neutral = only;
    link.label = QStringLiteral("Linked with a setup token");
    link.detail = linked() ? QStringLiteral("linked · the token was used once and never stored")
                           : QStringLiteral("make an “app” at the Bridge, copy its setup token, paste it here");
    link.actionTitle = linked() ? QStringLiteral("Re-link…") : QStringLiteral("Link…");
    link.action = Action::Link;
    link.disabled = toolsMissing;
    rows << link;

    Row pull;
    pull.ok = pulled();
    pull.neutral = only;
    pull.label = QStringLiteral("A first pull");
    pull.detail = pulled() ? QStringLiteral("last pull ") + Texts::relativeTime(*m_in.status.lastPull, m_in.now)
                                 + QStringLiteral(" · ") + countOf(m_in.status.accountsFound, QStringLiteral("account"))
                                 + QStringLiteral(" found")
                           : QStringLiteral("downloads the last 6 weeks from every connected bank");
    // The working state overrides the pulled state, so the button reads "Working…" during any
    // pull.
    pull.actionTitle = m_in.working ? QStringLiteral("Working…")
                       : pulled()   ? QStringLiteral("Pull again")
                                    : QStringLiteral("Pull now");
    pull.action = Action::Pull;
    // Disabled while a pull is running, so a second pull cannot start alongside it, and disabled
    // without a link, since there is nothing to pull from.
    pull.disabled = !linked() || m_in.working;
    rows << pull;

    Row names;
    // Zero unnamed accounts counts as done only after a pull; before that the count is trivially
    // zero.
    names.ok = pulled() && unnamed() == 0;
    names.neutral = only;
    names.label = QStringLiteral("Names for the accounts");
    if (!pulled())
        names.detail = QStringLiteral("after the first pull");
    else if (unnamed() > 0)
        names.detail = QString::number(unnamed()) + QStringLiteral(" still unnamed — “Checking”, “Savings”, “Visa”");
    else
        names.detail = QString::number(namedCount()) + QStringLiteral(" named");
    names.actionTitle = QStringLiteral("Name accounts…");
    names.action = Action::Names;
    names.disabled = !pulled();
    rows << names;

    // In statements-only mode the checking picker already sits in statementsRows, so it is left
    // out here to avoid showing it twice.
    if (!only) {
        Row checking;
        checking.ok = pulled() && checkingOK();
        checking.label = QStringLiteral("Which one is checking");
        checking.detail =
            checkingOK() ? m_in.checkingAccount : QStringLiteral("the projection is drawn for this account");
        checking.trailing = Trailing::CheckingPicker;
        rows << checking;
    }

    Row refresh;
    refresh.ok = m_in.loginItem;
    refresh.neutral = !m_in.loginItem;
    refresh.label = QStringLiteral("Refreshes by itself");
    refresh.detail = refreshDetail();
    refresh.trailing = Trailing::LoginSwitch;
    rows << refresh;

    Row bills;
    // Neutral exactly when there are no bills, so a missing bill list reads "optional" and never
    // "MISSING".
    bills.ok = m_in.bills > 0;
    bills.neutral = m_in.bills == 0;
    bills.label = QStringLiteral("Your bills & incomes (optional)");
    bills.detail = countOf(m_in.bills, QStringLiteral("bill")) + QStringLiteral(" · ")
                   + countOf(m_in.incomes, QStringLiteral("known income"))
                   + QStringLiteral(" — what makes the projection yours");
    bills.trailing = Trailing::SettingsLink;
    bills.trailingTitle = QStringLiteral("Open Settings…");
    bills.trailingAction = Action::OpenSettings;
    rows << bills;

    Row ai;
    ai.ok = true;
    ai.label = QStringLiteral("Your AI (optional)");
    ai.detail = QStringLiteral("a folder with a README written for Claude Code / Codex / any assistant with a shell, "
                               "and a tool it can use to make cards safely");
    // copied only changes the button title; the action stays CopyPrompt.
    ai.actionTitle = m_in.copied ? QStringLiteral("Prompt copied ✓") : QStringLiteral("Copy the prompt");
    ai.action = Action::CopyPrompt;
    ai.trailing = Trailing::Button;
    ai.trailingTitle = QStringLiteral("Open folder");
    ai.trailingAction = Action::OpenFolder;
    ai.last = true;
    rows << ai;
    return rows;
}

// Index 0 is the placeholder, so each known name sits one place after its index in known.
QStringList SetupModel::pickerChoices() const
{
    return QStringList{QStringLiteral("choose…")} + m_in.known;
}

// An empty checking name shows the placeholder, and a known name shows at its index plus one. A
// name not among the known names gives -1. For example, with known ["Checking", "Visa"], "Visa"
// gives 2 and "Old" gives -1.
int SetupModel::pickerIndex() const
{
    if (m_in.checkingAccount.isEmpty())
        return 0;
    const int i = int(m_in.known.indexOf(m_in.checkingAccount));
    return i < 0 ? -1 : i + 1;
}

// New accounts take precedence over the status; for example, found 2 gives "2 new accounts found —
// name them below.". With none found, status 0 gives "Pulled." and any other status returns the
// friendly text as given.
QString SetupModel::pullMessage(int found, int status, const QString& friendly)
{
    if (found > 0)
        return countOf(found, QStringLiteral("new account")) + QStringLiteral(" found — name them below.");
    if (status == 0)
        return QStringLiteral("Pulled.");
    return friendly;
}
