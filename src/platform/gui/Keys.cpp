#include "platform/gui/Keys.h"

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

// Runs an action on Return and Enter and keeps the key from the window.
class ReturnOnly : public QObject
{
public:
    ReturnOnly(std::function<void()> action, QObject* parent) : QObject(parent), m_action(std::move(action)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress) {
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
};

// The same for every field of a container, seen as the key comes up from the field.
class ReturnWithin : public QObject
{
public:
    ReturnWithin(std::function<void()> action, QObject* parent) : QObject(parent), m_action(std::move(action)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress
            && !qobject_cast<QAbstractButton*>(QApplication::focusWidget())) {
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
};

} // namespace

void saveWith(QWidget* pane, QPushButton* save)
{
    // A window shortcut answers only while the widget that holds it is visible, so the save of a hidden tab
    // stays out of the way of the shown one's.
    auto* shortcut = new QShortcut(QKeySequence::Save, pane);
    shortcut->setContext(Qt::WindowShortcut);
    QObject::connect(shortcut, &QShortcut::activated, save, [save] {
        // A date field takes what was typed into it when it is left; the shortcut leaves it in place, so it takes
        // it here.
        if (auto* field = qobject_cast<QAbstractSpinBox*>(QApplication::focusWidget()))
            field->interpretText();
        save->click();
    });
    pane->installEventFilter(new DefaultWhileShown(save, pane));
    if (pane->isVisible())
        save->setDefault(true);
}

void returnOnly(QLineEdit* field, std::function<void()> action)
{
    field->installEventFilter(new ReturnOnly(std::move(action), field));
}

void returnWithin(QWidget* container, std::function<void()> action)
{
    container->installEventFilter(new ReturnWithin(std::move(action), container));
}

void closeWithCtrlW(QWidget* window)
{
    auto* shortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_W), window);
    shortcut->setContext(Qt::WindowShortcut);
    QObject::connect(shortcut, &QShortcut::activated, window, &QWidget::close);
}

} // namespace Keys
