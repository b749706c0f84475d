#pragma once

#include <QWidget>

class ConfigStore;
class Engine;
class LocalPage;
class PlanEditor;
class QSplitter;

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

    // Each pane's least height, and the height the chart pane asks for to show the whole chart with its legend.
    static constexpr int kChartMinimum = 220;
    static constexpr int kEditorMinimum = 200;
    static constexpr int kChartWanted = 520;

protected:
    void showEvent(QShowEvent* event) override;

private:
    bool m_hide = false;
    bool m_placed = false;
    QSplitter* m_split = nullptr;
    LocalPage* m_chart = nullptr;
    PlanEditor* m_editor = nullptr;
};
