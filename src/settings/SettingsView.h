#pragma once

#include <QDialog>

class Engine;
class ConfigStore;
class CardsStore;

// The settings window. A plain stand-in until the settings tabs are built; it is
// handed the shared engine and stores it will edit.
class SettingsView : public QDialog
{
    Q_OBJECT
public:
    SettingsView(Engine& engine, ConfigStore& store, CardsStore& cards, QWidget* parent = nullptr);

private:
    Engine& m_engine;
    ConfigStore& m_store;
    CardsStore& m_cards;
};
