#pragma once

#include <QHash>
#include <QString>
#include <QUrl>
#include <QVariantMap>

#include <optional>

// The decisions behind the pages' messages and jumps, kept free of any window so
// they can be judged by themselves. The main window only carries out what these
// functions return.
namespace PageMessages {

// The tabs a page or the tray may jump to, in tab order.
const QStringList& jumpTabs();

// The characters a jump fragment may hold.
const QString& fragmentCharacters();

// A message value counts only when it is text.
std::optional<QString> textValue(const QVariantMap& message, const QString& key);

struct Jump
{
    QString tab;
    QString fragment; // without the "&n=" stamp; empty = only switch the tab
};

// The jump a message asks for, or nothing when it must be dropped.
std::optional<Jump> decideJump(const QVariantMap& message);

// The fragment kept for a tab: the page's fragment and a stamp that makes
// every jump a new address.
QString stampedFragment(const QString& fragment, qint64 msecsSinceEpoch);

// The page's address with the tab's last jump fragment, if any.
QUrl at(const QUrl& url, const QString& tab, const QHash<QString, QString>& jumps);

struct PickCategory
{
    QString payee;
    QString current;
};
std::optional<PickCategory> decidePickCategory(const QVariantMap& message);

struct BudgetAction
{
    enum Kind
    {
        Drop,
        Categorize,
        BudgetMap,
        Import,
        ImportBudget,
        EditBudget,
        PickCategory,
        Statements
    };
    Kind kind = Drop;
    QString match;
    QString category;
    QString line;
    std::optional<QString> part;
    std::optional<QString> focusLine;
    PageMessages::PickCategory pick;
};
BudgetAction decideBudgetMessage(const QVariantMap& message);

struct LedgerAction
{
    enum Kind
    {
        Drop,
        PickCategory,
        ToCards
    };
    Kind kind = Drop;
    PageMessages::PickCategory pick;
};
LedgerAction decideLedgerMessage(const QVariantMap& message);

// The "Budget" alert's message after a spreadsheet import.
QString budgetImportNote(int status, const QString& output, bool budgetExistedBefore, const QString& fileName);

} // namespace PageMessages
