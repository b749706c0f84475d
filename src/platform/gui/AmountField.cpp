#include "platform/gui/AmountField.h"

#include "platform/Texts.h"
#include "platform/gui/FieldNote.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QLocale>

#include <cmath>
#include <utility>

QString AmountField::refusal(const QLocale& locale)
{
    return QStringLiteral("Not an amount. Type one like %1.").arg(locale.toString(1650.5, 'f', 2));
}

AmountField::AmountField(const QString& text, QWidget* parent) : QLineEdit(text, parent)
{
    m_kept = amount();
    m_given = m_kept;
    // Red at once only where no more typing can make an amount of it; the rest waits for Return or the field to be
    // left.
    connect(this, &QLineEdit::textEdited, this, &AmountField::edited);
    connect(this, &QLineEdit::textChanged, this, [this](const QString& t) {
        // The person's own edits are told first, through textEdited; any other text is the program's (the form drawn
        // anew, the amount shown another way), and where it names an amount it is what the form holds.
        const bool typed = m_typing && t == m_typed;
        m_typing = false;
        setRefused(!amount() && !onTheWay(t));
        if (typed) {
            give();
        } else if (const auto value = amount()) {
            m_kept = value;
            m_given = value;
        }
    });
}

std::optional<double> AmountField::amount() const
{
    return Texts::readAmount(text(), locale());
}

bool AmountField::take()
{
    if (m_emptyAllowed && text().trimmed().isEmpty()) {
        setRefused(false);
        return true;
    }
    const std::optional<double> value = amount();
    setRefused(!value);
    if (value)
        m_kept = value;
    return value.has_value();
}

void AmountField::edited(const QString& text)
{
    m_typing = true;
    m_typed = text;
}

void AmountField::give()
{
    const std::optional<double> value = amount() ? amount() : m_kept;
    if (!value || (m_given && *value == *m_given && std::signbit(*value) == std::signbit(*m_given)))
        return;
    m_given = value;
    emit amountEdited(*value);
}

bool AmountField::onTheWay(const QString& text) const
{
    // Only what more typing at the end can still make an amount of: "1," of "1,650", "-" of "-5", "1.650," of
    // "1.650,50"; not "0,9" in the US, which no more digits make a group of.
    if (text.trimmed().isEmpty())
        return true;
    for (const char* more : {"0", "00", "000"})
        if (Texts::readAmount(text + QLatin1String(more), locale()))
            return true;
    return false;
}

void AmountField::setRefused(bool refused)
{
    // The state first: painting sends a palette change, and that repaints from the state.
    const bool changed = refused != m_refused;
    m_refused = refused;
    FieldNote::showRefusal(this, refused, refusal(locale()));
    if (changed)
        emit refusedChanged(refused);
}

void AmountField::keyPressEvent(QKeyEvent* event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !take()) {
        // No amount: nothing goes on to the window's buttons; the field says so.
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void AmountField::focusInEvent(QFocusEvent* event)
{
    QLineEdit::focusInEvent(event);
    m_clickedIn = event->reason() == Qt::MouseFocusReason;
}

void AmountField::mouseReleaseEvent(QMouseEvent* event)
{
    QLineEdit::mouseReleaseEvent(event);
    // The click that brought the focus selects the text, unless it dragged out a selection of its own.
    if (std::exchange(m_clickedIn, false) && !hasSelectedText())
        selectAll();
}

void AmountField::focusOutEvent(QFocusEvent* event)
{
    m_clickedIn = false;
    // Leaving the field takes what it shows; its context menu does not leave it, and a field that goes out of sight
    // with its window takes nothing.
    if (event->reason() != Qt::PopupFocusReason && isVisible() && window()->isVisible())
        take();
    QLineEdit::focusOutEvent(event);
}

void AmountField::changeEvent(QEvent* event)
{
    QLineEdit::changeEvent(event);
    if (event->type() == QEvent::PaletteChange && m_refused)
        FieldNote::showRefusal(this, true, toolTip()); // the red of the theme of the moment
}
