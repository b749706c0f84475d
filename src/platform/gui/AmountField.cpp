#include "platform/gui/AmountField.h"

#include "platform/Texts.h"
#include "platform/gui/FieldNote.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QLocale>

namespace {

QString notAnAmount(const QLocale& locale)
{
    return QStringLiteral("Not an amount. Type one like %1.").arg(locale.toString(1650.5, 'f', 2));
}

} // namespace

AmountField::AmountField(const QString& text, QWidget* parent) : QLineEdit(text, parent)
{
    // Red at once only where no more typing can make an amount of it; the rest waits for Return or the field to be
    // left.
    connect(this, &QLineEdit::textEdited, this, &AmountField::edited);
    connect(this, &QLineEdit::textChanged, this, [this](const QString& t) { setRefused(!amount() && !onTheWay(t)); });
}

std::optional<double> AmountField::amount() const
{
    return Texts::readAmount(text(), locale());
}

bool AmountField::take()
{
    setRefused(!amount());
    return !m_refused;
}

void AmountField::edited(const QString& text)
{
    Q_UNUSED(text);
    if (const auto value = amount())
        emit amountEdited(*value);
}

bool AmountField::onTheWay(const QString& text) const
{
    const QLocale here = locale();
    const QString marks = QStringLiteral("+-.,' \u2212\u00A0\u202F") + here.groupSeparator() + here.decimalPoint()
        + here.negativeSign() + here.positiveSign();
    for (const QChar c : text)
        if (!c.isDigit() && !marks.contains(c) && c != QLatin1Char('e') && c != QLatin1Char('E'))
            return false;
    return true;
}

void AmountField::setRefused(bool refused)
{
    // The state first: painting sends a palette change, and that repaints from the state.
    const bool changed = refused != m_refused;
    m_refused = refused;
    FieldNote::showRefusal(this, refused, notAnAmount(locale()));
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

void AmountField::focusOutEvent(QFocusEvent* event)
{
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
