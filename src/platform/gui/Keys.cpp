#include "platform/gui/Keys.h"

#include "platform/gui/AmountField.h"
#include "platform/gui/DateField.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>

namespace Keys {

namespace {

// Makes a button the default of its window each time its pane comes on screen.
class DefaultWhileShown : public QObject
{
public:
    DefaultWhileShown(QPushButton* button, QObject* parent) : QObject(parent), m_button(button) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && m_button)
            m_button->setDefault(true);
        return QObject::eventFilter(watched, event);
    }

private:
    QPointer<QPushButton> m_button;
};

// Runs an action on Return and Enter and keeps the key from the window. Watching a container, it sees the key as it
// comes up from any of its fields, and leaves it to a focused button, which keeps its own keys.
class ReturnRuns : public QObject
{
public:
    ReturnRuns(std::function<void()> action, bool leaveButtons, QObject* parent)
        : QObject(parent), m_action(std::move(action)), m_leaveButtons(leaveButtons)
    {
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress
            && !(m_leaveButtons && qobject_cast<QAbstractButton*>(QApplication::focusWidget()))) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                if (m_action)
                    m_action();
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_action;
    bool m_leaveButtons;
};

} // namespace

void saveWith(QWidget* pane, QPushButton* save)
{
    // A window shortcut answers only while the widget that holds it is visible, so the save of a hidden tab
    // stays out of the way of the shown one's.
    auto* shortcut = new QShortcut(QKeySequence::Save, pane);
    shortcut->setContext(Qt::WindowShortcut);
    QObject::connect(shortcut, &QShortcut::activated, save, [save] {
        // A field takes what was typed into it when it is left; the shortcut leaves it in place, so it takes it
        // here. A day or amount field that holds no value turns red, and its form holds the save back.
        if (auto* day = qobject_cast<DateField*>(QApplication::focusWidget()))
            day->take();
        else if (auto* amount = qobject_cast<AmountField*>(QApplication::focusWidget()))
            amount->take();
        else if (auto* field = qobject_cast<QAbstractSpinBox*>(QApplication::focusWidget()))
            field->interpretText();
        save->click();
    });
    pane->installEventFilter(new DefaultWhileShown(save, pane));
    if (pane->isVisible())
        save->setDefault(true);
}

void returnOnly(QLineEdit* field, std::function<void()> action)
{
    field->installEventFilter(new ReturnRuns(std::move(action), false, field));
}

void returnWithin(QWidget* container, std::function<void()> action)
{
    container->installEventFilter(new ReturnRuns(std::move(action), true, container));
}

void closeWithCtrlW(QWidget* window)
{
    auto* shortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_W), window);
    shortcut->setContext(Qt::WindowShortcut);
    QObject::connect(shortcut, &QShortcut::activated, window, &QWidget::close);
}

} // namespace Keys
