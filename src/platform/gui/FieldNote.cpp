#include "platform/gui/FieldNote.h"

#include "platform/gui/Appearance.h"

#include <QEvent>
#include <QLineEdit>
#include <QMetaProperty>
#include <QVBoxLayout>

namespace {

// Whether the field says it holds no value: the date and amount fields have a "refused" property.
bool isRefused(const QLineEdit* field)
{
    return field->property("refused").toBool();
}

} // namespace

FieldNote::FieldNote(QWidget* parent) : QLabel(parent)
{
    dress();
    hide();
}

void FieldNote::dress()
{
    setObjectName(QStringLiteral("fieldNote"));
    setWordWrap(true);
    setTextFormat(Qt::PlainText);
    QFont caption = font();
    caption.setPointSizeF(caption.pointSizeF() * 0.85);
    setFont(caption);
    Appearance::setTextRole(this, Appearance::Role::Red);
    // As wide as the room it is given, so that a word longer than its field wraps instead of widening the form.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

void FieldNote::say(const QString& why)
{
    if (text() != why)
        setText(why);
    setVisible(!why.isEmpty());
}

FieldNote::FieldNote(QLineEdit* field, QWidget* parent) : QLabel(parent), m_field(field)
{
    dress();
    field->installEventFilter(this);
    const QMetaObject* meta = field->metaObject();
    if (const int at = meta->indexOfProperty("refused"); at >= 0 && meta->property(at).hasNotifySignal())
        connect(field, meta->property(at).notifySignal(), this,
                metaObject()->method(metaObject()->indexOfSlot("follow()")));
    connect(field, &QObject::destroyed, this, [this] {
        m_field = nullptr;
        hide();
    });
    follow();
}

QWidget* FieldNote::under(QLineEdit* field, QWidget* parent)
{
    auto* column = new QWidget(parent);
    column->setObjectName(QStringLiteral("fieldWithNote"));
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    field->setParent(column);
    layout->addWidget(field);
    layout->addWidget(new FieldNote(field, column));
    // The column takes the field's place: as wide as the field asks, its height grown by the note while shown.
    column->setSizePolicy(field->sizePolicy().horizontalPolicy(), QSizePolicy::Preferred);
    return column;
}

void FieldNote::showRefusal(QLineEdit* field, bool refused, const QString& why)
{
    QPalette palette;
    if (refused) {
        palette = field->palette();
        palette.setColor(QPalette::Text, Appearance::color(Appearance::Role::Red, palette));
    }
    // An empty palette follows the window's again, theme and all.
    field->setPalette(palette);
    field->setToolTip(refused ? why : QString());
}

bool FieldNote::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_field && event->type() == QEvent::ToolTipChange)
        follow();
    return QLabel::eventFilter(watched, event);
}

void FieldNote::follow()
{
    // The field's word is its tooltip while it is refused; showRefusal sets both together.
    const bool shown = m_field && isRefused(m_field) && !m_field->toolTip().isEmpty();
    if (shown && text() != m_field->toolTip())
        setText(m_field->toolTip());
    setVisible(shown);
}
