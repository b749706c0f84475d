#pragma once

#include <QWidget>

class ConfigStore;
class Engine;
class LocalPage;
class PlanEditor;

// The Plans tab's content: the plans chart on top and the plan editor below, in a split the person can drag;
// `hide` blurs the amounts in both.
class PlansView : public QWidget
{
    Q_OBJECT
public:
    PlansView(bool hide, Engine& engine, ConfigStore& store, QWidget* parent = nullptr);

    void setHide(bool hide);
    bool hide() const { return m_hide; }
    PlanEditor* editor() const { return m_editor; }
    LocalPage* chart() const { return m_chart; }

private:
    bool m_hide = false;
    LocalPage* m_chart = nullptr;
    PlanEditor* m_editor = nullptr;
};
