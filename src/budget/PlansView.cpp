/*
 * Builds the Plans tab as a vertical splitter with the plans chart page on top and the plan
 * editor, inside an always-scrolling area, below. The constructor sets each pane's minimum height
 * and a 3:2 stretch between them. showEvent sizes the two panes once, after the first real layout.
 * setHide passes the flag on to both the chart and the editor.
 */
#include "budget/PlansView.h"

#include "app/WebView.h"
#include "budget/PlanEditor.h"
#include "engine/Engine.h"
#include "platform/Notifications.h"

#include <QScrollArea>
#include <QSplitter>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

PlansView::PlansView(bool hide, Engine& engine, ConfigStore& store, QWidget* parent) : QWidget(parent), m_hide(hide)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* split = new QSplitter(Qt::Vertical, this);
    split->setChildrenCollapsible(false);
    // The chart loads plans.html from the engine's data directory and listens for the Rendered and
    // PlansRendered notices.
    m_chart = new LocalPage(QUrl::fromLocalFile(engine.dataDir() + QStringLiteral("/plans.html")), engine.dataDir(),
                            hide, QStringList{Notice::Rendered, Notice::PlansRendered}, {}, split);
    m_chart->setMinimumHeight(kChartMinimum);
    auto* scroll = new QScrollArea(split);
    scroll->setWidgetResizable(true);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    scroll->setMinimumHeight(kEditorMinimum);
    // Created without a parent; setWidget on the scroll area below makes the area its parent.
    m_editor = new PlanEditor(engine, store, hide, true);
    scroll->setWidget(m_editor);
    split->addWidget(m_chart);
    split->addWidget(scroll);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 2);
    layout->addWidget(split);
    m_split = split;
}

void PlansView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The first time the tab is shown and laid out, the chart pane takes what the whole chart needs, as far as the
    // editor's minimum allows; after that the divider stays where the person puts it.
    if (!m_placed)
        QTimer::singleShot(0, this, [this] {
            if (m_placed || !isVisible() || m_split->height() <= 0)
                return;
            m_placed = true;
            const int room = m_split->height() - m_split->handleWidth();
            // Example: with 900 px of room, qMin(520, 700) gives 520, so the panes get 520 and
            // 380.
            const int chart = qBound(kChartMinimum, qMin(kChartWanted, room - kEditorMinimum), room);
            m_split->setSizes({chart, room - chart});
        });
}

void PlansView::setHide(bool hide)
{
    m_hide = hide;
    m_chart->setHideNumbers(hide);
    m_editor->setHide(hide);
}
