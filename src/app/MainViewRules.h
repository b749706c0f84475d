#pragma once

#include <QList>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QUuid>

// The main window's decisions that need no window: the toolbar's state, the
// provisional-rows alert, the demo import list and the first-appearance rules.
namespace MainViewRules {

struct Toolbar
{
    bool busyShown = false;
    bool revealShown = false;
    QString revealTitle;
    QString revealSymbol;
    QString revealHelp;
    bool refreshEnabled = false;
    QString refreshHelp;
    bool pageHide = false;
};
Toolbar toolbar(bool busy, bool linked, bool hasStatements, bool hideNumbersDefault, bool revealed);

QString budgetMenuTitle(bool budgetExists);

struct IngestPreview
{
    QUuid id;
    QString text;
    int rows = 0;
    bool failed = false;
};
IngestPreview ingestPreviewFrom(int status, const QString& output);

struct IngestAlert
{
    QString title;
    QString message;
    QStringList buttons; // the cancel-role button last
    bool offersFiling = false;
};
IngestAlert ingestAlert(const IngestPreview& preview);

// Files named by PURSLET_DEMO_IMPORT; read only in demo mode.
QList<QUrl> demoImportFiles(bool demoMode, const QProcessEnvironment& env);

// With neither a bank link nor a statement the window starts on Setup.
bool startsOnSetup(bool linked, bool hasStatements);
bool opensFirstRun(bool firstRunDone, bool linked, bool hasStatements);

// Whether an error the banner shows is about the person's file `fileName` ("tav.json"): it names the file itself,
// not a file named after it ("tav.json.bak").
bool errorNamesFile(const QString& error, const QString& fileName);

} // namespace MainViewRules
