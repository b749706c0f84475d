#pragma once

#include <QList>
#include <QMap>
#include <QString>

// The small rules the setup sheets and the first-run wizard share: the setup-token test and the account-names tests.
namespace SetupRules {

// The pasted token without white space and line breaks at either end.
QString trimmedToken(const QString& token);
// Whether a pasted text looks like a bank-feed setup token.
bool looksRight(const QString& token);

// The names sheet: the non-empty names are distinct and one of them is the checking account.
bool sheetNamesOK(const QMap<QString, QString>& accounts, const QString& checking);
QString sheetNamesHint(const QMap<QString, QString>& accounts);

// The wizard's names step: as the sheet's test, and every account it found has a name.
bool wizardNamesOK(const QMap<QString, QString>& accounts, const QString& checking,
                   const QMap<QString, QString>& found);
QString wizardNamesHint(const QMap<QString, QString>& accounts, const QMap<QString, QString>& found);

// The first-run wizard's steps, in order.
enum class Step
{
    Welcome = 0,
    Tools,
    Link,
    Pull,
    Names,
    Done
};
QList<Step> steps(bool pythonOK);
int indexOf(Step step, bool pythonOK);
// The step `delta` places away from `step`, kept within the steps.
Step moved(Step step, int delta, bool pythonOK);

} // namespace SetupRules
