#pragma once

#include <QObject>
#include <QString>
#include <QVariantMap>

// The in-process notification names the windows and the engine exchange.
namespace Notice {
inline const QString Rendered = QStringLiteral("pursletRendered");
inline const QString CardsRendered = QStringLiteral("pursletCardsRendered");
inline const QString PlansRendered = QStringLiteral("pursletPlansRendered");
inline const QString Open = QStringLiteral("pursletOpen");
inline const QString NewCard = QStringLiteral("pursletNewCard");
inline const QString FirstRun = QStringLiteral("pursletFirstRun");
inline const QString Ingest = QStringLiteral("pursletIngest");
inline const QString Import = QStringLiteral("pursletImport");
inline const QString ImportBudget = QStringLiteral("pursletImportBudget");
inline const QString EditBudget = QStringLiteral("pursletEditBudget");
inline const QString Statements = QStringLiteral("pursletStatements");
inline const QString Investments = QStringLiteral("pursletInvestments");
inline const QString SendToDevice = QStringLiteral("pursletSendToDevice");

QStringList all();
} // namespace Notice

// One hub for the whole process. post() may be called from any thread; `posted` is always emitted on the main thread
// (at once when posting on the main thread, else queued there).
class NotificationHub : public QObject
{
    Q_OBJECT
public:
    static NotificationHub& instance();

    void post(const QString& name, const QVariantMap& userInfo = {});

signals:
    void posted(const QString& name, const QVariantMap& userInfo);

private:
    NotificationHub() = default;
};
