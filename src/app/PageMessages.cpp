/*
 * Reads the loose QVariantMap messages that pages send and turns them into typed decisions, or
 * into nothing. textValue admits only string values, and every limit counts user characters
 * through Texts::userCharacterCount. decideJump checks the tab against a fixed list and the
 * fragment against a length cap and an allowed character set. stampedFragment and at then build
 * the page address that carries the jump. The budget and ledger deciders begin from Drop and
 * change the kind only when each of the fields they need passes its checks.
 */
#include "app/PageMessages.h"

#include "platform/Texts.h"

namespace PageMessages {

// Built once on first call and handed out by reference.
const QStringList& jumpTabs()
{
    static const QStringList tabs = {QStringLiteral("today"),    QStringLiteral("plans"),   QStringLiteral("budget"),
                                     QStringLiteral("calendar"), QStringLiteral("board"),   QStringLiteral("ledger"),
                                     QStringLiteral("accounts"), QStringLiteral("holdings")};
    return tabs;
}

const QString& fragmentCharacters()
{
    // The set includes '%', '&' and '=', so percent-encoded values and key=value pairs pass. It
    // leaves out '#', '?', '/' and blanks.
    static const QString chars =
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789%&=-_.!~*'(),");
    return chars;
}

std::optional<QString> textValue(const QVariantMap& message, const QString& key)
{
    const auto it = message.constFind(key);
    // A key whose value is not a string counts as absent, so {"tab": 3} gives nullopt.
    if (it == message.constEnd() || it->typeId() != QMetaType::QString)
        return std::nullopt;
    return it->toString();
}

// Both bounds are inclusive.
static bool inRange(const QString& text, int least, int most)
{
    const qsizetype n = Texts::userCharacterCount(text);
    return n >= least && n <= most;
}

std::optional<Jump> decideJump(const QVariantMap& message)
{
    auto tab = textValue(message, QStringLiteral("tab"));
    if (!tab)
        return std::nullopt;
    // "cards" is accepted as another name for the board tab.
    if (*tab == QLatin1String("cards"))
        tab = QStringLiteral("board");
    if (!jumpTabs().contains(*tab))
        return std::nullopt;

    // An explicit hash wins; the account is used only when the hash is missing or empty.
    QString fragment = textValue(message, QStringLiteral("hash")).value_or(QString());
    if (fragment.isEmpty()) {
        const auto account = textValue(message, QStringLiteral("account"));
        // If encoding fails or the account is outside 1 to 199 characters, the fragment stays
        // empty and the jump only switches the tab.
        if (account && inRange(*account, 1, 199)) {
            if (const auto encoded = Texts::percentEncodeAlphanumeric(*account))
                fragment = QStringLiteral("account=") + *encoded;
        }
    }
    // A fragment that is too long drops the whole jump, not just the fragment.
    if (Texts::userCharacterCount(fragment) > 7999)
        return std::nullopt;
    // A single character outside the set drops the jump; "a b" fails on its blank.
    for (const QChar c : fragment) {
        if (!fragmentCharacters().contains(c))
            return std::nullopt;
    }
    return Jump{*tab, fragment};
}

QString stampedFragment(const QString& fragment, qint64 msecsSinceEpoch)
{
    // Keeps the last six digits, so 2500123 gives "&n=500123". A negative input such as -1500 has
    // remainder -1500 and is lifted to 998500.
    qint64 stamp = msecsSinceEpoch % 1000000;
    if (stamp < 0)
        stamp += 1000000;
    return fragment + QStringLiteral("&n=") + QString::number(stamp);
}

QUrl at(const QUrl& url, const QString& tab, const QHash<QString, QString>& jumps)
{
    // A tab with no stored jump leaves the address unchanged.
    const QString jump = jumps.value(tab);
    if (jump.isEmpty())
        return url;
    // The fragment is added to the fully encoded address and parsed strictly; if that fails, the
    // plain address is returned, so the page still loads.
    const QUrl withJump(url.toString(QUrl::FullyEncoded) + QLatin1Char('#') + jump, QUrl::StrictMode);
    if (!withJump.isValid())
        return url;
    return withJump;
}

std::optional<PickCategory> decidePickCategory(const QVariantMap& message)
{
    const auto payee = textValue(message, QStringLiteral("payee"));
    // The current category is optional and defaults to empty, and no length limit is applied to
    // it.
    if (!payee || !inRange(*payee, 1, 299))
        return std::nullopt;
    return PickCategory{*payee, textValue(message, QStringLiteral("current")).value_or(QString())};
}

BudgetAction decideBudgetMessage(const QVariantMap& message)
{
    // Every early return below keeps the default Drop.
    BudgetAction action;
    const auto type = textValue(message, QStringLiteral("type"));
    if (!type)
        return action;

    if (*type == QLatin1String("categorize")) {
        const auto match = textValue(message, QStringLiteral("match"));
        const auto category = textValue(message, QStringLiteral("category"));
        if (!match || !category)
            return action;
        // The match becomes a rule over every payee: blanks around it would widen
        // it, and a match of blanks alone would catch nearly everything.
        const QString trimmed = match->trimmed();
        // Example: "  a  " trims to "a", one character, and is dropped.
        if (!inRange(trimmed, 2, 80) || !inRange(*category, 1, 40))
            return action;
        action.kind = BudgetAction::Categorize;
        action.match = trimmed;
        action.category = *category;
    } else if (*type == QLatin1String("budget-map")) {
        const auto line = textValue(message, QStringLiteral("line"));
        const auto category = textValue(message, QStringLiteral("category"));
        // Only upper limits apply here, so an empty line or category passes.
        if (!line || !category || Texts::userCharacterCount(*line) > 60 || Texts::userCharacterCount(*category) > 40)
            return action;
        action.kind = BudgetAction::BudgetMap;
        action.line = *line;
        action.category = *category;
        const auto part = textValue(message, QStringLiteral("part"));
        // A part that is out of range is left out, but the mapping still goes ahead.
        if (part && inRange(*part, 1, 60))
            action.part = *part;
    } else if (*type == QLatin1String("import")) {
        action.kind = BudgetAction::Import;
    } else if (*type == QLatin1String("import-budget")) {
        action.kind = BudgetAction::ImportBudget;
    } else if (*type == QLatin1String("edit-budget")) {
        action.kind = BudgetAction::EditBudget;
        const auto line = textValue(message, QStringLiteral("line"));
        // A line over 60 characters still opens the editor, just without a focus line.
        if (line && Texts::userCharacterCount(*line) <= 60)
            action.focusLine = *line;
    } else if (*type == QLatin1String("pick-category")) {
        const auto pick = decidePickCategory(message);
        if (!pick)
            return action;
        action.kind = BudgetAction::PickCategory;
        action.pick = *pick;
    } else if (*type == QLatin1String("statements")) {
        // Any other type stays Drop.
        action.kind = BudgetAction::Statements;
    }
    return action;
}

LedgerAction decideLedgerMessage(const QVariantMap& message)
{
    LedgerAction action;
    // A missing or non-string type compares unequal and goes to the cards. A pick-category message
    // with a bad payee becomes Drop, not ToCards.
    if (textValue(message, QStringLiteral("type")) == QStringLiteral("pick-category")) {
        if (const auto pick = decidePickCategory(message)) {
            action.kind = LedgerAction::PickCategory;
            action.pick = *pick;
        }
        return action;
    }
    action.kind = LedgerAction::ToCards;
    return action;
}

QString budgetImportNote(int status, const QString& output, bool budgetExistedBefore, const QString& fileName)
{
    QString note;
    // Only a zero status gets the heading. Status 0 for a new budget from "b.xlsx" with output "
    // ok\n" gives "Budget imported from b.xlsx.\n\nok".
    if (status == 0) {
        note = (budgetExistedBefore ? QStringLiteral("Budget updated from ") : QStringLiteral("Budget imported from "))
               + fileName + QStringLiteral(".\n\n");
    }
    return note + output.trimmed();
}

} // namespace PageMessages
