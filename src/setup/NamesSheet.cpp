/*
 * A modal sheet lets the person name each account the feed found and pick the checking account,
 * with the edits going straight into the shared ConfigStore while it is open. On opening it
 * records, for each found id, the store's name or its absence, and the checking account; the
 * AccountNamer's signals then mark which ids were typed and whether checking was ticked. Cancel
 * uses those records to put back only what the sheet touched. Save writes the store, pulls and
 * renders in the background, and closes only once the render succeeded.
 */
#include "setup/NamesSheet.h"

#include "engine/Engine.h"
#include "model/ConfigStore.h"
#include "platform/Notifications.h"
#include "platform/Queues.h"
#include "core/SetupRules.h"
#include "setup/SetupWidgets.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

NamesSheet::NamesSheet(const QMap<QString, QString>& found, std::function<void()> done, Engine& engine,
                       ConfigStore& store, QWidget* parent)
    : QDialog(parent), m_found(found), m_done(std::move(done)), m_engine(engine), m_store(store)
{
    setWindowTitle(QStringLiteral("Name your accounts"));
    setModal(true);
    setFixedWidth(640);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(14);

    auto* title = SetupLook::text(QStringLiteral("Name your accounts"), this);
    QFont big = title->font();
    big.setPointSizeF(big.pointSizeF() + 5);
    big.setBold(true);
    title->setFont(big);
    column->addWidget(title);
    auto* explain = SetupLook::text(
        QStringLiteral("The Bridge gives each account an id; you give it a short name (“Checking”, “Savings”, "
                       "“Visa”). One of them must be your checking account — the chart is drawn for it."),
        this);
    SetupLook::style(explain, SetupLook::secondary());
    column->addWidget(explain);

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Only the found ids are recorded; an id with no name yet is kept as nullopt, so Cancel
    // removes it rather than setting an empty name.
    for (const QString& id : m_found.keys()) {
        const auto it = m_store.accounts().constFind(id);
        m_namesAtOpen.insert(id, it == m_store.accounts().constEnd() ? std::nullopt : std::optional<QString>(*it));
    }
    m_checkingAtOpen = m_store.tav().checking_account;
    m_namer = new AccountNamer(m_found, m_store, scroll);
    connect(m_namer, &AccountNamer::nameTyped, this, [this](const QString& id) { m_typed.insert(id); });
    connect(m_namer, &AccountNamer::checkingTicked, this, [this] { m_ticked = true; });
    scroll->setWidget(m_namer);
    scroll->setMaximumHeight(340);
    // Short lists show whole and long ones scroll: a namer hint of 120 gives a 124-pixel minimum,
    // one of 500 stays at 340.
    scroll->setMinimumHeight(std::min(340, m_namer->sizeHint().height() + 4));
    column->addWidget(scroll);

    m_msgLabel = SetupLook::text(QString(), this, true);
    column->addWidget(m_msgLabel);

    auto* bottom = new QHBoxLayout;
    m_status = SetupLook::text(QString(), this);
    bottom->addWidget(m_status, 1);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    connect(m_cancel, &QPushButton::clicked, this, &NamesSheet::reject);
    bottom->addWidget(m_cancel);
    // The doubled ampersand shows a single & on the button instead of marking a shortcut key.
    m_save = new QPushButton(QStringLiteral("Save && fetch again"), this);
    m_save->setDefault(true);
    m_save->setAutoDefault(true);
    connect(m_save, &QPushButton::clicked, this, &NamesSheet::save);
    bottom->addWidget(m_save);
    column->addLayout(bottom);

    // The status line and the Save button follow the store, so any change to its accounts or plan
    // updates them.
    connect(&m_store, &ConfigStore::accountsChanged, this, &NamesSheet::updateState);
    connect(&m_store, &ConfigStore::tavChanged, this, &NamesSheet::updateState);
    updateState();
}

bool NamesSheet::namesOK() const
{
    // Judged on the store's current, possibly unsaved, names and checking account, not on what is
    // on disk.
    return SetupRules::sheetNamesOK(m_store.accounts(), m_store.tav().checking_account);
}

QString NamesSheet::hint() const
{
    return SetupRules::sheetNamesHint(m_store.accounts());
}

QString NamesSheet::statusText() const
{
    return namesOK() ? QStringLiteral("Checking: ") + m_store.tav().checking_account : hint();
}

void NamesSheet::updateState()
{
    m_status->setText(statusText());
    SetupLook::style(m_status, namesOK() ? SetupLook::secondary() : SetupLook::orange(), -1);
    m_msgLabel->setText(m_msg);
    m_msgLabel->setVisible(!m_msg.isEmpty());
    m_save->setText(m_working ? QStringLiteral("Working…") : QStringLiteral("Save && fetch again"));
    // Save needs valid names and no pull in flight.
    m_save->setEnabled(namesOK() && !m_working);
}

void NamesSheet::reject()
{
    // Reading the files again would also throw away every other window's unsaved edits of the plan.
    AccountNameMap names = m_store.accounts();
    // Ids never typed in keep whatever the store holds now.
    for (const QString& id : std::as_const(m_typed)) {
        if (const std::optional<QString> was = m_namesAtOpen.value(id))
            names.insert(id, *was);
        else
            names.remove(id);
    }
    m_store.setAccounts(names);
    // The checking account is put back only when this sheet ticked one.
    if (m_ticked) {
        TavConfig tav = m_store.tav();
        tav.checking_account = m_checkingAtOpen;
        m_store.setTav(tav);
    }
    QDialog::reject();
}

void NamesSheet::save()
{
    // Checked again here because save is public and can be called without the button.
    if (!namesOK() || m_working)
        return;
    // The error is read right after saving to tell a failed write from a good one.
    m_store.save();
    if (!m_store.error().isEmpty()) {
        // Moving on would close the sheet over names that never reached the disk; keep them here with the reason.
        m_msg = m_store.error();
        updateState();
        return;
    }
    // Saved: from here on Cancel has nothing of its own to put back.
    m_typed.clear();
    m_ticked = false;
    // Blocks a second save until the background work reports back.
    m_working = true;
    updateState();

    QPointer<NamesSheet> self(this);
    Engine* engine = &m_engine;
    auto done = m_done;
    auto pullNote = m_pullNote;
    // done and pullNote are copies, so they still run if the sheet is deleted before the work
    // ends; the sheet itself is reached only through the QPointer.
    inBackground([self, engine, done, pullNote] {
        const Engine::Result pulled = engine->pull(true);
        const Engine::Result drawn = engine->render();
        onMain([self, done, pullNote, pulled, drawn] {
            // A failed pull does not stop the sheet from closing; its message goes to pullNote
            // instead.
            const QString pullMessage = pulled.status == 0 ? QString() : Engine::friendly(pulled.output);
            if (self)
                self->m_working = false;
            // A failed render keeps the sheet open with the reason and skips done, the Rendered
            // notice and the pull note.
            if (drawn.status != 0) {
                if (self) {
                    self->m_msg = Engine::friendly(drawn.output);
                    self->updateState();
                }
                return;
            }
            // Posted before done, so each view listening for Rendered refreshes.
            NotificationHub::instance().post(Notice::Rendered);
            if (done)
                done();
            if (!pullMessage.isEmpty() && pullNote)
                pullNote(pullMessage);
            if (self)
                self->accept();
        });
    });
}
