#pragma once

#include "update/Updater.h"

#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <optional>

class Engine;
class QBoxLayout;
class QLabel;
class QPushButton;

// What the update window shows for one moment: worked out from the updater's state, why this copy cannot install,
// the running version and whether the engine is busy.
struct UpdatePresentation
{
    enum class Line
    {
        Text,
        Caption,
        Warning,
        Link,
        Spinner,
        Progress
    };
    enum class Action
    {
        Close,
        OpenDownloadAndClose,
        OpenDownload,
        Install,
        TryAgain
    };
    struct Detail
    {
        Line kind = Line::Text;
        QString text;
        QUrl url;         // Link
        double value = 0; // Progress
        bool operator==(const Detail&) const = default;
    };
    struct Button
    {
        QString title;
        Action action = Action::Close;
        bool isDefault = false;
        bool enabled = true;
        bool operator==(const Button&) const = default;
    };

    QString headline;
    QList<Detail> details;
    QList<Button> buttons;
    QString footer; // "You have …"

    static UpdatePresentation of(const Updater& updater, const Updater::State& state,
                                 const std::optional<QString>& cantInstall, bool busy);
    // A release's day in the locale's long style, or nothing.
    static std::optional<QString> day(const Updater::Release& release);
};

// The content of the "Software Update" window.
class UpdateView : public QWidget
{
    Q_OBJECT
public:
    struct Hooks
    {
        std::function<void(const QUrl&)> openUrl;
        std::function<void()> closeWindow;
    };

    explicit UpdateView(Engine& engine, QWidget* parent = nullptr);
    UpdateView(Engine& engine, Updater& updater, Hooks hooks, QWidget* parent = nullptr);

    // Starts a check of the release feed (the menu item's press; the updater ignores it while busy).
    void check();

    const UpdatePresentation& shown() const { return m_shown; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void rebuild();
    void act(UpdatePresentation::Action action);

    Engine& m_engine;
    Updater& m_updater;
    Hooks m_hooks;
    UpdatePresentation m_shown;
    QLabel* m_headline = nullptr;
    QBoxLayout* m_details = nullptr;
    QBoxLayout* m_buttons = nullptr;
    QLabel* m_footer = nullptr;
    QPointer<QPushButton> m_default;
};
