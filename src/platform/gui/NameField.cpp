#include "platform/gui/NameField.h"

#include "platform/Texts.h"
#include "platform/gui/FieldNote.h"

#include <QFocusEvent>

NameField::NameField(QWidget* parent) : QLineEdit(parent)
{
    connect(this, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (!blank(text)) {
            m_kept = text;
            emit nameEdited(text);
        }
        follow();
    });
    connect(this, &QLineEdit::textChanged, this, &NameField::follow);
}

bool NameField::blank(const QString& text)
{
    return Texts::trimBlanksAndTabs(text).isEmpty();
}

void NameField::showName(const QString& name)
{
    m_kept = name;
    // What the person is typing stays; the name comes back when they leave the field.
    if (!(hasFocus() && blank(text())) && text() != name)
        setText(name);
    follow();
}

void NameField::follow()
{
    const bool refused = blank(text()) && !blank(m_kept);
    const bool changed = refused != m_refused;
    m_refused = refused;
    // Emptied, the field shows in grey the name the row keeps, in place of its own placeholder.
    if (changed && refused)
        m_placeholder = placeholderText();
    if (refused)
        setPlaceholderText(m_kept);
    else if (changed)
        setPlaceholderText(m_placeholder);
    FieldNote::showRefusal(this, refused,
                           QStringLiteral("Still “%1”: it keeps its name until you type another.").arg(m_kept));
    if (changed)
        emit refusedChanged(refused);
}

void NameField::focusOutEvent(QFocusEvent* event)
{
    // Left blank: the name the row kept is shown again. A context menu does not leave the field.
    if (event->reason() != Qt::PopupFocusReason && m_refused)
        setText(m_kept);
    QLineEdit::focusOutEvent(event);
}

void NameField::changeEvent(QEvent* event)
{
    QLineEdit::changeEvent(event);
    if (event->type() == QEvent::PaletteChange && m_refused)
        FieldNote::showRefusal(this, true, toolTip()); // the red of the theme of the moment
}
