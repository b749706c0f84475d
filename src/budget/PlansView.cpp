#include "budget/PlansView.h"

#include "app/WebView.h"
#include "budget/PlanEditor.h"
#include "engine/Engine.h"
#include "platform/Notifications.h"

#include <QScrollArea>
#include <QSplitter>
#include <QUrl>
#include <QVBoxLayout>

PlansView::PlansView(bool hide, Engine& engine, ConfigStore& store, QWidget* parent) : QWidget(parent), m_hide(hide)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* split = new QSplitter(Qt::Vertical, this);
    split->setChildrenCollapsible(false);
    m_chart = new LocalPage(QUrl::fromLocalFile(engine.dataDir() + QStringLiteral("/plans.html")), engine.dataDir(), hide,
                            QStringList{Notice::Rendered, Notice::PlansRendered}, {}, split);
    m_chart->setMinimumHeight(220);
    auto* scroll = new QScrollArea(split);
    scroll->setWidgetResizable(true);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    scroll->setMinimumHeight(200);
    m_editor = new PlanEditor(engine, store, hide, true);
    scroll->setWidget(m_editor);
    split->addWidget(m_chart);
    split->addWidget(scroll);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 2);
    layout->addWidget(split);
}

void PlansView::setHide(bool hide)
{
    m_hide = hide;
    m_chart->setHideNumbers(hide);
    m_editor->setHide(hide);
}
