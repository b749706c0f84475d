#include "update/UpdateView.h"

#include "app/Placeholder.h"

UpdateView::UpdateView(Engine& engine, QWidget* parent) : QWidget(parent), m_engine(engine)
{
    fillPlaceholderView(this, QStringLiteral("Software Update"));
    setMinimumSize(420, 160);
}

void UpdateView::check() {}
