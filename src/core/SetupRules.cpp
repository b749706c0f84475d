/*
 * Pure checks over a pasted token, account-name maps and the wizard's step list; nothing is kept
 * between calls. The name tests share names(), which drops empty names, so blank entries neither
 * count as duplicates nor satisfy the checking test. The step helpers rebuild the list from
 * pythonOK on each call, so the Tools step exists only while Python is missing.
 */
#include "core/SetupRules.h"

#include "platform/Texts.h"

#include <QSet>
#include <QStringList>

#include <algorithm>

namespace SetupRules {

namespace {

QStringList names(const QMap<QString, QString>& accounts)
{
    QStringList out;
    for (const QString& name : accounts) {
        if (!name.isEmpty())
            out << name;
    }
    return out;
}

bool hasTwins(const QStringList& list)
{
    // The set shrinks when a name repeats, and the comparison is case-sensitive; ["Visa", "Visa"]
    // gives a set of 1 against a list of 2.
    return QSet<QString>(list.begin(), list.end()).size() != list.size();
}

bool someUnnamed(const QMap<QString, QString>& accounts, const QMap<QString, QString>& found)
{
    for (auto it = found.cbegin(); it != found.cend(); ++it) {
        // A found id that is absent from the store reads as an empty name and so counts as
        // unnamed.
        if (accounts.value(it.key()).isEmpty())
            return true;
    }
    return false;
}

} // namespace

QString trimmedToken(const QString& token)
{
    return token.trimmed();
}

bool looksRight(const QString& token)
{
    const QString t = trimmedToken(token);
    // The length is counted in user-perceived characters and must be at least 41. After the space
    // check, a trailing "=" accepts the token at once.
    if (Texts::userCharacterCount(t) < 41)
        return false;
    if (t.contains(QLatin1Char(' ')))
        return false;
    if (t.endsWith(QLatin1Char('=')))
        return true;
    for (int i = 0; i < t.size(); ++i) {
        // Surrogate pairs are joined into one code point and the low half is skipped, so a letter
        // outside the basic plane is judged as a single letter.
        const char32_t c = t.at(i).isHighSurrogate() && i + 1 < t.size() ? QChar::surrogateToUcs4(t.at(i), t.at(i + 1))
                                                                         : t.at(i).unicode();
        if (c > 0xFFFF)
            ++i;
        if (QChar::isLetterOrNumber(c) || c == U'+' || c == U'/' || c == U'=')
            continue;
        return false;
    }
    return true;
}

bool sheetNamesOK(const QMap<QString, QString>& accounts, const QString& checking)
{
    const QStringList list = names(accounts);
    return !hasTwins(list) && list.contains(checking);
}

QString sheetNamesHint(const QMap<QString, QString>& accounts)
{
    const QStringList list = names(accounts);
    // Duplicates are reported first, then having no names at all, and only then the missing
    // checking choice.
    if (hasTwins(list))
        return QStringLiteral("Two accounts have the same name");
    if (list.isEmpty())
        return QStringLiteral("Give the accounts names");
    return QStringLiteral("Tick which one is your checking account");
}

bool wizardNamesOK(const QMap<QString, QString>& accounts, const QString& checking, const QMap<QString, QString>& found)
{
    return sheetNamesOK(accounts, checking) && !someUnnamed(accounts, found);
}

QString wizardNamesHint(const QMap<QString, QString>& accounts, const QMap<QString, QString>& found)
{
    if (hasTwins(names(accounts)))
        return QStringLiteral("Two accounts have the same name");
    if (someUnnamed(accounts, found))
        return QStringLiteral("Give every account a name");
    return QStringLiteral("Tick which one is your checking account");
}

QList<Step> steps(bool pythonOK)
{
    QList<Step> out{Step::Welcome, Step::Tools, Step::Link, Step::Pull, Step::Names, Step::Done};
    if (pythonOK)
        out.removeOne(Step::Tools);
    return out;
}

int indexOf(Step step, bool pythonOK)
{
    // A step absent from the list, such as Tools when Python is installed, maps to index 0.
    return std::max(0, int(steps(pythonOK).indexOf(step)));
}

Step moved(Step step, int delta, bool pythonOK)
{
    const QList<Step> list = steps(pythonOK);
    // The result is clamped to the list. With Python installed the list has 5 steps, so Names
    // (index 3) moved by +5 lands on Done, and Welcome moved by -1 stays on Welcome.
    const int position = std::max(0, std::min(indexOf(step, pythonOK) + delta, int(list.size()) - 1));
    return list.at(position);
}

} // namespace SetupRules
