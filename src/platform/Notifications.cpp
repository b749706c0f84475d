#include "platform/Notifications.h"

#include "platform/Queues.h"

#include <QCoreApplication>

QStringList Notice::all()
{
    return {Rendered, CardsRendered, PlansRendered, Open,       NewCard,     FirstRun,    Ingest,
            Import,   ImportBudget,  EditBudget,    Statements, Investments, SendToDevice};
}

NotificationHub& NotificationHub::instance()
{
    // Made once per process; moved to the main thread so queued deliveries land there whoever touched it first.
    static NotificationHub* hub = [] {
        auto* h = new NotificationHub;
        if (auto* app = QCoreApplication::instance())
            h->moveToThread(app->thread());
        return h;
    }();
    return *hub;
}

void NotificationHub::post(const QString& name, const QVariantMap& userInfo)
{
    nowOnMainOrQueued(this, [this, name, userInfo] { emit posted(name, userInfo); });
}
