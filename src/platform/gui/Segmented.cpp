#include "platform/gui/Segmented.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QEvent>
#include <QHBoxLayout>
#include <QPushButton>

namespace {

void paintChoice(QAbstractButton* button)
{
    const QPalette app = QApplication::palette(button);
    QPalette palette = button->palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        const bool on = button->isChecked();
        palette.setColor(group, QPalette::Button, app.color(group, on ? QPalette::Highlight : QPalette::Button));
        palette.setColor(group, QPalette::ButtonText,
                         app.color(group, on ? QPalette::HighlightedText : QPalette::ButtonText));
    }
    if (palette != button->palette())
        button->setPalette(palette);
}

// Repaints a segment's colours when the application's palette changes (a theme chosen, light or dark).
// Setting them changes the button's palette once more, which then finds nothing left to set.
class PaletteFollower : public QObject
{
public:
    explicit PaletteFollower(QAbstractButton* button) : QObject(button) { button->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // A theme chosen changes the application's palette, which reaches the button as a change of its own
        // (the roles set here stay as they were until they are set again).
        if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange)
            paintChoice(static_cast<QAbstractButton*>(watched));
        return false;
    }
};

} // namespace

namespace Segmented {

QButtonGroup* make(QWidget* parent, QHBoxLayout* row, const QStringList& titles, int checked)
{
    auto* group = new QButtonGroup(parent);
    group->setExclusive(true);
    row->setSpacing(0);
    for (int i = 0; i < titles.size(); ++i) {
        auto* b = new QPushButton(titles.at(i), parent);
        b->setCheckable(true);
        b->setChecked(i == checked);
        b->setAutoDefault(false);
        b->setFocusPolicy(Qt::TabFocus);
        mark(b);
        group->addButton(b, i);
        row->addWidget(b);
    }
    return group;
}

void mark(QAbstractButton* button)
{
    QObject::connect(button, &QAbstractButton::toggled, button, [button] { paintChoice(button); });
    new PaletteFollower(button);
    paintChoice(button);
}

} // namespace Segmented
