#pragma once

#include "setup/SetupWidgets.h"

#include <QDialog>

#include <functional>

class Engine;
class QLabel;
class QLineEdit;
class QPushButton;

// The sheet that trades a bank-feed setup token for a read-only link. The token lives only in the masked field
// until the claim starts, and reaches the engine tool on its standard input.
class LinkSheet : public QDialog
{
    Q_OBJECT
public:
    LinkSheet(Engine& engine, std::function<void()> done, QWidget* parent = nullptr,
              SetupLook::Opener opener = SetupLook::defaultOpener());

    bool looksRight() const;
    void link();

    bool working() const { return m_working; }
    bool ok() const { return m_ok; }
    QString result() const { return m_result; }
    QLineEdit* tokenField() const { return m_field; }
    QLabel* warning() const { return m_warning; }
    QPushButton* defaultButton() const { return m_button; }
    QPushButton* cancelButton() const { return m_cancel; }

private:
    void updateState();
    void press();

    Engine& m_engine;
    std::function<void()> m_done;
    SetupLook::Opener m_open;
    bool m_working = false;
    QString m_result;
    bool m_ok = false;

    QLineEdit* m_field = nullptr;
    QLabel* m_warning = nullptr;
    QLabel* m_resultLabel = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_button = nullptr;
};
