#pragma once

#include "core/SetupRules.h"
#include "setup/SetupWidgets.h"

#include <QDialog>
#include <QMap>

#include <functional>

class ConfigStore;
class Engine;
class LoginItem;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class StepDots;

// The first-run wizard: welcome, Python (only while it is missing), the bank link, the first pull, the account
// names and a closing page with the login-item switch. Every step can be left at once; the Setup tab shows what is
// left. Work that finishes after the wizard closed is dropped.
class FirstRunWizard : public QDialog
{
    Q_OBJECT
public:
    using Step = SetupRules::Step;

    struct Hooks
    {
        LoginItem* loginItem = nullptr; // LoginItem::shared() when null
        SetupLook::Opener open;         // the desktop's opener when empty
    };

    FirstRunWizard(Engine& engine, ConfigStore& store, std::function<void(const QString& tab)> goTo,
                   QWidget* parent = nullptr);
    FirstRunWizard(Engine& engine, ConfigStore& store, std::function<void(const QString& tab)> goTo, Hooks hooks,
                   QWidget* parent = nullptr);

    // State.
    Step step() const { return m_step; }
    QList<Step> steps() const { return SetupRules::steps(m_pythonOK); }
    int index() const { return SetupRules::indexOf(m_step, m_pythonOK); }
    bool pythonOK() const { return m_pythonOK; }
    bool linked() const { return m_linked; }
    bool working() const { return m_working; }
    QString message() const { return m_msg; }
    bool messageOK() const { return m_msgOK; }
    QMap<QString, QString> found() const { return m_found; }
    bool loginItem() const { return m_loginItem; }
    bool namesOK() const;
    QString namesHint() const;
    bool looksRight() const;

    // Actions.
    void go(int delta);
    void finish(const QString& tab);
    void startWithStatements();
    void checkAgain();
    void doLink();
    void doPull();
    void doNames();
    void setLoginItem(bool on);

    // What is on screen, for tests and screenshots.
    QWidget* page() const { return m_page; }
    QLineEdit* tokenField() const { return m_tokenField; }
    QPushButton* leadingButton() const { return m_leading; }
    QPushButton* backButton() const { return m_back; }
    QPushButton* primaryButton() const { return m_primary; }
    int dotCount() const;
    int litDots() const;

    void done(int result) override;
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void rebuildPage();
    void enterStep();
    void updateFooter();
    void updateLinkControls();
    void updateNamesLine();
    QWidget* statusLine(QWidget* parent);
    QWidget* buildWelcome();
    QWidget* buildTools();
    QWidget* buildLink();
    QWidget* buildPull();
    QWidget* buildNames();
    QWidget* buildDone();
    QVBoxLayout* pageColumn(QWidget* page, int spacing = 18);
    void primaryPressed();
    LoginItem& loginItemService() const;

    Engine& m_engine;
    ConfigStore& m_store;
    std::function<void(const QString&)> m_goTo;
    Hooks m_hooks;

    Step m_step = Step::Welcome;
    bool m_pythonOK = true;
    bool m_linked = false;
    bool m_working = false;
    QString m_msg;
    bool m_msgOK = false;
    QMap<QString, QString> m_found;
    bool m_loginItem = false;
    bool m_appeared = false;
    bool m_closed = false;

    StepDots* m_dots = nullptr;
    QVBoxLayout* m_pageHolder = nullptr;
    QWidget* m_page = nullptr;
    QLineEdit* m_tokenField = nullptr;
    QPushButton* m_linkButton = nullptr;
    QLabel* m_tokenWarning = nullptr;
    QLabel* m_namesLine = nullptr;
    QPushButton* m_leading = nullptr;
    QPushButton* m_back = nullptr;
    QPushButton* m_primary = nullptr;
};
