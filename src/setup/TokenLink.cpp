/*
 * Helpers for entering a setup token: a masked fixed-width field, a flat link-coloured button that
 * opens the bank-feed site through the given opener, claim, and outcome. claim runs Engine::claim
 * on a background queue and passes the result back on the main thread. outcome turns that result
 * into a one-line message.
 */
#include "setup/TokenLink.h"

#include "platform/Queues.h"
#include "core/SetupRules.h"

#include <QFontDatabase>
#include <QLineEdit>
#include <QPushButton>

namespace TokenLink {

QLineEdit* tokenField(QWidget* parent)
{
    auto* field = new QLineEdit(parent);
    field->setEchoMode(QLineEdit::Password);
    field->setPlaceholderText(QStringLiteral("Setup token"));
    field->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    return field;
}

QPushButton* siteButton(const QString& title, SetupLook::Opener open, QWidget* parent)
{
    auto* site = new QPushButton(title, parent);
    site->setFlat(true);
    site->setAutoDefault(false);
    site->setCursor(Qt::PointingHandCursor);
    QPalette linkPalette = site->palette();
    linkPalette.setColor(QPalette::ButtonText, SetupLook::accent());
    site->setPalette(linkPalette);
    QObject::connect(site, &QPushButton::clicked, site, [open = std::move(open)] { open(Engine::bankFeedSite()); });
    return site;
}

bool claim(Engine& engine, QLineEdit* field, bool running, std::function<void(const Engine::Result&)> done)
{
    // The call returns false, leaving the field untouched, if a claim is already running, there is
    // no field, or the text fails SetupRules::looksRight.
    if (running || !field || !SetupRules::looksRight(field->text()))
        return false;
    const QString token = SetupRules::trimmedToken(field->text());
    // The field is cleared before the background work starts, and the trimmed token travels only
    // in the lambda's own copy.
    field->clear();
    // Only a pointer to the engine is captured, so the engine must outlive the background job.
    Engine* claimer = &engine;
    inBackground([claimer, token, done = std::move(done)] {
        const Engine::Result claimed = claimer->claim(token);
        // The result is delivered on the main thread so `done` can update widgets. An empty
        // callback is skipped.
        onMain([done, claimed] {
            if (done)
                done(claimed);
        });
    });
    return true;
}

QString outcome(const Engine::Result& claimed, const QString& linked)
{
    // A status of 0 counts as success: with `linked` set to "Linked" this gives "✓ Linked". Any
    // other status gives "✗ " followed by Engine::friendly of the output.
    return claimed.status == 0 ? QStringLiteral("✓ ") + linked
                               : QStringLiteral("✗ ") + Engine::friendly(claimed.output);
}

} // namespace TokenLink
