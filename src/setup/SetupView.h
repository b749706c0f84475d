#pragma once

#include <QWidget>

class ConfigStore;
class Engine;

// The Setup tab's content.
class SetupView : public QWidget
{
    Q_OBJECT
public:
    SetupView(Engine& engine, ConfigStore& store, QWidget* parent = nullptr);
};
