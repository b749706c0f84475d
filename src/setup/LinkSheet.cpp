/*
 * Builds a modal dialog that takes a pasted setup token, checks its shape as it is typed and hands
 * it to TokenLink::claim when Link is pressed. updateState turns the field's text and the three
 * state fields (m_working, m_ok, m_result) into what the labels and the default button show, and
 * each change to those fields ends by calling it. Once a claim has succeeded, the next press of
 * the same button accepts the dialog instead of claiming again.
 */
#include "setup/LinkSheet.h"

#include "engine/Engine.h"
#include "core/SetupRules.h"
#include "setup/TokenLink.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

LinkSheet::LinkSheet(Engine& engine, std::function<void()> done, QWidget* parent, SetupLook::Opener opener)
    : QDialog(parent), m_engine(engine), m_done(std::move(done)), m_open(std::move(opener))
{
    setWindowTitle(QStringLiteral("Link your bank"));
    setModal(true);
    // The width is fixed so the wrapping labels grow the sheet downwards; updateState calls
    // adjustSize to fit the height as labels appear and disappear.
    setFixedWidth(520);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(14);

    auto* title = SetupLook::text(QStringLiteral("Link your bank"), this);
    QFont big = title->font();
    big.setPointSizeF(big.pointSizeF() + 5);
    big.setBold(true);
    title->setFont(big);
    column->addWidget(title);

    auto* explain = new QLabel(this);
    explain->setWordWrap(true);
    explain->setTextFormat(Qt::RichText);
    explain->setText(QStringLiteral("At %1: connect your banks (checking first), then <b>Create an app</b> and copy "
                                    "its <b>Setup Token</b> — a long line of letters. Paste it here. It's used once, "
                                    "right now, and never stored; what's stored is a read-only link.")
                         .arg(Engine::bankFeedHost().toHtmlEscaped()));
    SetupLook::style(explain, SetupLook::secondary());
    column->addWidget(explain);

    m_field = TokenLink::tokenField(this);
    connect(m_field, &QLineEdit::textChanged, this, &LinkSheet::updateState);
    column->addWidget(m_field);

    m_warning = SetupLook::text(
        QStringLiteral("That doesn't look like a setup token (it's a single long line, usually ending in =)."), this);
    SetupLook::style(m_warning, SetupLook::orange(), -2);
    column->addWidget(m_warning);

    m_resultLabel = SetupLook::text(QString(), this, true);
    column->addWidget(m_resultLabel);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(TokenLink::siteButton(QStringLiteral("Open the Bridge"), m_open, this));
    bottom->addStretch(1);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    // Not an auto-default, so Return in the token field presses Link, the dialog's default, rather
    // than Cancel.
    m_cancel->setAutoDefault(false);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    bottom->addWidget(m_cancel);
    m_button = new QPushButton(QStringLiteral("Link"), this);
    m_button->setDefault(true);
    connect(m_button, &QPushButton::clicked, this, &LinkSheet::press);
    bottom->addWidget(m_button);
    column->addLayout(bottom);
    // Sets the starting state: no warning and a disabled Link button for the empty field.
    updateState();
}

bool LinkSheet::looksRight() const
{
    return SetupRules::looksRight(m_field->text());
}

void LinkSheet::updateState()
{
    // An empty field shows no warning; only text that fails the shape check does.
    m_warning->setVisible(!m_field->text().isEmpty() && !looksRight());
    m_resultLabel->setText(m_result);
    m_resultLabel->setVisible(!m_result.isEmpty());
    SetupLook::style(m_resultLabel, m_ok ? SetupLook::green() : SetupLook::red(), -1);
    // While a claim runs the button reads Linking…, even if an earlier claim already succeeded.
    m_button->setText(m_working ? QStringLiteral("Linking…") : m_ok ? QStringLiteral("Done") : QStringLiteral("Link"));
    // Once linked the button stays enabled so it can close the sheet; otherwise it needs a
    // well-shaped token and no claim in flight.
    m_button->setEnabled(m_ok || (looksRight() && !m_working));
    adjustSize();
}

void LinkSheet::press()
{
    if (m_ok) {
        accept();
        return;
    }
    link();
}

void LinkSheet::link()
{
    QPointer<LinkSheet> self(this);
    // The sheet may be closed before the claim returns, and the QPointer is null then; done is
    // captured by value so a successful link still reaches the opener.
    auto finished = [self, done = m_done](const Engine::Result& claimed) {
        const bool ok = claimed.status == 0;
        if (self) {
            self->m_working = false;
            // A later failed attempt does not undo an earlier success.
            self->m_ok = self->m_ok || ok;
            self->m_result =
                TokenLink::outcome(claimed, QStringLiteral("Linked. Next: Pull now, then name the accounts."));
            self->updateState();
        }
        if (ok && done)
            done();
    };
    // Called while m_working is still false; when claim returns false, nothing here changes.
    if (!TokenLink::claim(m_engine, m_field, m_working, std::move(finished)))
        return;
    m_working = true;
    m_result.clear();
    updateState();
}
