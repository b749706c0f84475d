#pragma once

#include "model/TavConfig.h"

#include <QColor>
#include <QWidget>

#include <optional>

class ConfigStore;
class Debouncer;
class Engine;
class QVBoxLayout;

// The plans and their one-time steps over the shared base. Every edit goes straight into the plan store; 0.9 s after
// the last change of the plans it saves only the plans to tav.json, redraws Today and the plans chart, and posts
// pursletPlansRendered. Shown under the chart on the Plans tab and on its own in the settings window:
//   new PlanEditor(engine, store, /*hide*/ false, /*showIntro*/ true, parent)
class PlanEditor : public QWidget
{
    Q_OBJECT
public:
    PlanEditor(Engine& engine, ConfigStore& store, bool hide, bool showIntro, QWidget* parent = nullptr);

    void setHide(bool hide);
    bool hide() const { return m_hide; }

    QString selected() const { return m_selected; }
    void select(const QString& key);
    QStringList planKeys() const;
    QString effectiveSelection() const;
    bool saving() const { return m_saving; }

    // Operations of the view, on the main thread.
    void addPlan(const std::optional<QString>& copying);
    void addStep(const QString& key);
    void deletePlan(const QString& key);
    // Replaces the step with this identity (never another step at its old place); false when it is gone.
    bool writeStep(const QString& key, const TavConfig::Event& step);
    void removeStep(const QString& key, const QUuid& id);
    void setLabel(const QString& key, const QString& label);
    // Out and in, and a typed amount, by the sign rules of a step.
    static double withDirection(double amount, bool out);
    static double typedAmount(double typed, double current);

    static QColor planColor(const QString& key);
    QString sharedLine() const;

signals:
    void committed();

private:
    void scenariosMaybeChanged();
    void revealStep(const QUuid& id);
    QWidget* revealedField() const;
    void reveal();
    void stopRevealing();
    void focusMoved();
    void schedule();
    void commit();
    void rebuild();
    // Scrolls the pane the editor sits in, if any, so that the row of `field` is in sight.
    void keepInSight(QWidget* field);
    QWidget* planCard(const QString& key);
    QWidget* newPlanMenu();
    QWidget* steps(const QString& key);
    QWidget* stepRow(const QString& key, const TavConfig::Event& step);
    QWidget* stat(const QString& label, std::optional<double> value);
    void blur(QWidget* widget);
    TavConfig::Scenario* plan(TavConfig& tav, const QString& key) const;

    Engine& m_engine;
    ConfigStore& m_store;
    bool m_hide = false;
    bool m_showIntro = true;
    QString m_selected;
    bool m_saving = false;
    bool m_quiet = false; // an edit of a field: the store changes, the fields stay
    QMap<QString, TavConfig::Scenario> m_seen;
    Debouncer* m_pending = nullptr;
    QVBoxLayout* m_layout = nullptr;
    QWidget* m_body = nullptr;
    QString m_revealing; // the step whose row is being scrolled into view
};
