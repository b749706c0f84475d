#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>

class ConfigStore;
class Engine;
class QLabel;
class QLineEdit;
class QPushButton;

// The row that ends the General, Bills & income and Accounts tabs: the plan store's message, "Revert" (read the
// files again, dropping every unsaved edit of all three tabs) and "Save & redraw" (Ctrl+S or Return in the tab: write
// through the store, then redraw every page off the main thread and post pursletRendered, also after a refused or
// failed save).
class SaveBar : public QWidget
{
    Q_OBJECT
public:
    SaveBar(ConfigStore& store, Engine& engine, QWidget* parent = nullptr);
    // For tests: `render` stands in for the engine's full render; it runs on a background thread.
    SaveBar(ConfigStore& store, std::function<void()> render, QWidget* parent = nullptr);

    void save();
    void revert();
    // While a field of the tab holds no value (a day or amount field shown red), Save, Ctrl+S and Return save nothing;
    // the bar names the field, a link that brings it into view.
    void holdSave(bool held);
    // Scrolls the first red field of the tab into view and puts the focus in it.
    void revealHeld();

    QLabel* errorLabel() const { return m_error; }
    QLabel* heldLabel() const { return m_heldNote; }
    QPushButton* revertButton() const { return m_revert; }
    QPushButton* saveButton() const { return m_save; }

private:
    void showError();
    QLineEdit* firstRed() const;
    // Names the first red field, following its text as it is typed.
    void showHeld();

    ConfigStore& m_store;
    std::function<void()> m_render;
    QLabel* m_error = nullptr;
    QLabel* m_heldNote = nullptr;
    QPointer<QLineEdit> m_named;
    QMetaObject::Connection m_following;
    QPushButton* m_revert = nullptr;
    QPushButton* m_save = nullptr;
    bool m_held = false;
};
