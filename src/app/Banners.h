#pragma once

#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;
class QToolButton;

// A warning row across the window with a dismiss button. The text is shown
// exactly as given, never read as markup. Pressing the button only runs the
// action; the owner decides whether the banner goes away.
class ErrorBanner : public QWidget
{
    Q_OBJECT
public:
    explicit ErrorBanner(const QString& text, std::function<void()> action = {}, QWidget* parent = nullptr);

    void setText(const QString& text);
    QString text() const;
    void setAction(std::function<void()> action);

    QToolButton* dismissButton() const { return m_dismiss; }

private:
    QLabel* m_text = nullptr;
    QToolButton* m_dismiss = nullptr;
    std::function<void()> m_action;
};

// The notice that Python 3, which runs the engine tools, is missing, with a
// button that asks the system to install it.
class PythonBanner : public QWidget
{
    Q_OBJECT
public:
    explicit PythonBanner(std::function<void()> install, QWidget* parent = nullptr);

    static QString headline();
    static QString detail();

    QPushButton* installButton() const { return m_install; }

private:
    QPushButton* m_install = nullptr;
    std::function<void()> m_action;
};
