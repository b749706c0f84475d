#pragma once

#include <QWidget>

class Engine;

// The content of the "Software Update" window. A plain stand-in until the
// self-update subsystem is built.
class UpdateView : public QWidget
{
    Q_OBJECT
public:
    explicit UpdateView(Engine& engine, QWidget* parent = nullptr);

    // Starts a check of the release feed (the window is already open).
    void check();

private:
    Engine& m_engine;
};
