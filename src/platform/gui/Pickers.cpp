#include "platform/gui/Pickers.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QEvent>

namespace Pickers {

namespace {

bool isPicker(QObject* object)
{
    return qobject_cast<QComboBox*>(object) || qobject_cast<QAbstractSpinBox*>(object);
}

class WheelRule : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Polish && isPicker(watched)) {
            // A wheel turned over a picker would first give it the focus and then change it.
            auto* picker = static_cast<QWidget*>(watched);
            if (picker->focusPolicy() == Qt::WheelFocus)
                picker->setFocusPolicy(Qt::StrongFocus);
        } else if (event->type() == QEvent::Wheel && isPicker(watched) && !static_cast<QWidget*>(watched)->hasFocus()) {
            // Ignored, the wheel goes on to the picker's parents: the list or page around it scrolls.
            event->ignore();
            return true;
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

void wheelOnlyWhenFocused(QApplication& app)
{
    const QString name = QStringLiteral("pickerWheelRule");
    if (app.findChild<QObject*>(name, Qt::FindDirectChildrenOnly))
        return;
    auto* rule = new WheelRule(&app);
    rule->setObjectName(name);
    app.installEventFilter(rule);
}

} // namespace Pickers
