/*
 * The bar at the foot of a settings tab shows the store's error, saves or reverts the store and,
 * while its tab holds the save, names the first red field in a link that scrolls to it. Tabs call
 * holdSave whenever their red fields change; the bar then finds the red field itself by climbing
 * to its tab and searching for line edits with the refused property. Saving first makes a focused
 * day or amount field take what it shows, then writes through the store and runs the render
 * callback on a background queue, posting a notice on the main queue when it returns.
 */
#include "settings/SaveBar.h"

#include "engine/Engine.h"
#include "model/ConfigStore.h"
#include "platform/Notifications.h"
#include "platform/Queues.h"
#include "platform/gui/Keys.h"
#include "platform/gui/Appearance.h"
#include "platform/gui/AmountField.h"
#include "platform/gui/DateField.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

// The engine is captured by reference, so it must outlive the bar.
SaveBar::SaveBar(ConfigStore& store, Engine& engine, QWidget* parent)
    : SaveBar(
        store, [&engine] { engine.render(); }, parent)
{
}

SaveBar::SaveBar(ConfigStore& store, std::function<void()> render, QWidget* parent)
    : QWidget(parent), m_store(store), m_render(std::move(render))
{
    setObjectName(QStringLiteral("saveBar"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 6, 0, 0);
    m_error = new QLabel(this);
    m_error->setObjectName(QStringLiteral("saveBarError"));
    m_error->setWordWrap(true);
    m_error->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QFont caption = m_error->font();
    caption.setPointSizeF(caption.pointSizeF() * 0.85);
    m_error->setFont(caption);
    Appearance::setTextRole(m_error, Appearance::Role::Red);
    m_heldNote = new QLabel(this);
    m_heldNote->setObjectName(QStringLiteral("saveBarHeld"));
    m_heldNote->setWordWrap(true);
    m_heldNote->setTextFormat(Qt::RichText);
    m_heldNote->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    m_heldNote->setFont(caption);
    Appearance::setTextRole(m_heldNote, Appearance::Role::Red);
    m_heldNote->hide();
    connect(m_heldNote, &QLabel::linkActivated, this, &SaveBar::revealHeld);
    auto* messages = new QVBoxLayout;
    messages->setSpacing(2);
    messages->addWidget(m_error);
    messages->addWidget(m_heldNote);
    row->addLayout(messages, 1);
    row->addStretch();
    m_revert = new QPushButton(QStringLiteral("Revert"), this);
    m_save = new QPushButton(QStringLiteral("Save && redraw"), this);
    m_save->setToolTip(QStringLiteral("Save & redraw (Ctrl+S)"));
    row->addWidget(m_revert);
    row->addWidget(m_save);
    connect(m_revert, &QPushButton::clicked, this, &SaveBar::revert);
    connect(m_save, &QPushButton::clicked, this, &SaveBar::save);
    // Ctrl+S and Return save from anywhere in the tab that shows this bar, whichever field has the focus.
    Keys::saveWith(this, m_save);
    connect(&m_store, &ConfigStore::errorChanged, this, &SaveBar::showError);
    // Shows an error already set before the bar existed.
    showError();
}

void SaveBar::showError()
{
    const QString error = m_store.error();
    m_error->setText(error);
    m_error->setVisible(!error.isEmpty());
}

void SaveBar::revert()
{
    // Unsaved edits are dropped by reloading the store.
    m_store.load();
}

void SaveBar::holdSave(bool held)
{
    m_held = held;
    // Save stays disabled while held, so the button and the shortcut both stop.
    m_save->setEnabled(!held);
    showHeld();
}

void SaveBar::showHeld()
{
    QLineEdit* red = m_held ? firstRed() : nullptr;
    // When a different field becomes the first red one, the old textChanged connection is dropped
    // and one to the new field made, so the note follows what is typed there.
    if (red != m_named) {
        disconnect(m_following);
        m_named = red;
        if (red)
            m_following = connect(red, &QLineEdit::textChanged, this, &SaveBar::showHeld);
    }
    if (!red) {
        m_heldNote->hide();
        return;
    }
    // Named by its accessible name, else by its placeholder; with neither, the note leaves out the
    // " in …" part.
    const QString title = red->accessibleName().isEmpty() ? red->placeholderText() : red->accessibleName();
    const QString name = title.isEmpty() ? QString() : QStringLiteral(" in ") + title;
    m_heldNote->setText(
        QStringLiteral("<a href=\"#held\">“%1”%2</a> names no %3: nothing is saved until it is put "
                       "right.")
            .arg(red->text().toHtmlEscaped(), name.toHtmlEscaped(),
                 qobject_cast<const DateField*>(red) ? QStringLiteral("day") : QStringLiteral("amount")));
    m_heldNote->show();
}

QLineEdit* SaveBar::firstRed() const
{
    // The tab the bar ends; its fields in the order of the form.
    const QWidget* tab = parentWidget() ? parentWidget() : this;
    // Climbs until the parent is a stacked widget, taken as the holder of the tab pages, or until
    // a window is reached.
    while (tab->parentWidget() && !tab->parentWidget()->inherits("QStackedWidget") && !tab->isWindow())
        tab = tab->parentWidget();
    // Returns the first match in findChildren order; nullptr when no field is refused.
    for (QLineEdit* field : tab->findChildren<QLineEdit*>())
        if (field->property("refused").toBool())
            return field;
    return nullptr;
}

void SaveBar::revealHeld()
{
    QLineEdit* red = firstRed();
    if (!red)
        return;
    for (QWidget* up = red->parentWidget(); up; up = up->parentWidget()) {
        if (auto* scroll = qobject_cast<QScrollArea*>(up)) {
            // Scrolls the nearest enclosing scroll area so the field shows with a 40-pixel margin
            // before it takes the focus.
            scroll->ensureWidgetVisible(red, 40, 40);
            break;
        }
    }
    red->setFocus(Qt::OtherFocusReason);
}

void SaveBar::save()
{
    // A day or amount field being typed in takes what it shows first, as leaving it would; one that holds no value
    // holds the save back.
    if (QWidget* focused = QApplication::focusWidget(); focused && focused->window() == window()) {
        if (auto* day = qobject_cast<DateField*>(focused))
            day->take();
        else if (auto* amount = qobject_cast<AmountField*>(focused))
            amount->take();
    }
    // Checked only after the focused field took what it shows.
    if (m_held)
        return;
    // The store decides what may be written; whatever it decided, the pages are drawn again from what is on disk.
    m_store.save();
    // The callback is copied into the job, so it does not depend on the bar still existing; the
    // notice is posted back on the main queue.
    inBackground([render = m_render] {
        render();
        onMain([] { NotificationHub::instance().post(Notice::Rendered); });
    });
}
