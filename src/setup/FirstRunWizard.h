#pragma once

#include <QDialog>

#include <functional>

class ConfigStore;
class Engine;

// The first-run wizard.
class FirstRunWizard : public QDialog
{
    Q_OBJECT
public:
    FirstRunWizard(Engine& engine, ConfigStore& store, std::function<void(const QString& tab)> goTo,
                   QWidget* parent = nullptr);

private:
    std::function<void(const QString&)> m_goTo;
};
