#include "setup/LinkSheet.h"

#include "engine/Engine.h"
#include "platform/Queues.h"
#include "setup/SetupRules.h"

#include <QFontDatabase>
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

    m_field = new QLineEdit(this);
    m_field->setEchoMode(QLineEdit::Password);
    m_field->setPlaceholderText(QStringLiteral("Setup token"));
    m_field->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    connect(m_field, &QLineEdit::textChanged, this, &LinkSheet::updateState);
    column->addWidget(m_field);

    m_warning = SetupLook::text(
        QStringLiteral("That doesn't look like a setup token (it's a single long line, usually ending in =)."), this);
    SetupLook::style(m_warning, SetupLook::orange(), -2);
    column->addWidget(m_warning);

    m_resultLabel = SetupLook::text(QString(), this, true);
    column->addWidget(m_resultLabel);

    auto* bottom = new QHBoxLayout;
    auto* site = new QPushButton(QStringLiteral("Open the Bridge"), this);
    site->setFlat(true);
    site->setAutoDefault(false);
    site->setCursor(Qt::PointingHandCursor);
    QPalette linkPalette = site->palette();
    linkPalette.setColor(QPalette::ButtonText, SetupLook::accent());
    site->setPalette(linkPalette);
    connect(site, &QPushButton::clicked, this, [this] { m_open(Engine::bankFeedSite()); });
    bottom->addWidget(site);
    bottom->addStretch(1);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_cancel->setAutoDefault(false);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    bottom->addWidget(m_cancel);
    m_button = new QPushButton(QStringLiteral("Link"), this);
    m_button->setDefault(true);
    connect(m_button, &QPushButton::clicked, this, &LinkSheet::press);
    bottom->addWidget(m_button);
    column->addLayout(bottom);
    updateState();
}

bool LinkSheet::looksRight() const
{
    return SetupRules::looksRight(m_field->text());
}

void LinkSheet::updateState()
{
    m_warning->setVisible(!m_field->text().isEmpty() && !looksRight());
    m_resultLabel->setText(m_result);
    m_resultLabel->setVisible(!m_result.isEmpty());
    SetupLook::style(m_resultLabel, m_ok ? SetupLook::green() : SetupLook::red(), -1);
    m_button->setText(m_working ? QStringLiteral("Linking…") : m_ok ? QStringLiteral("Done") : QStringLiteral("Link"));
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
    if (m_working || !looksRight())
        return;
    m_working = true;
    m_result.clear();
    const QString token = SetupRules::trimmedToken(m_field->text());
    m_field->clear(); // the field is empty before the claim runs
    updateState();

    QPointer<LinkSheet> self(this);
    Engine* engine = &m_engine;
    auto done = m_done;
    inBackground([self, engine, done, token] {
        const QString secret = token;
        const Engine::Result claimed = engine->claim(secret);
        onMain([self, done, claimed] {
            const bool ok = claimed.status == 0;
            if (self) {
                self->m_working = false;
                self->m_ok = self->m_ok || ok;
                self->m_result = ok ? QStringLiteral("✓ Linked. Next: Pull now, then name the accounts.")
                                    : QStringLiteral("✗ ") + Engine::friendly(claimed.output);
                self->updateState();
            }
            if (ok && done)
                done();
        });
    });
}
