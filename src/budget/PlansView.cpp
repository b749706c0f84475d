#include "budget/PlansView.h"

#include "app/Placeholder.h"

PlansView::PlansView(bool hide, Engine&, QWidget* parent) : QWidget(parent), m_hide(hide)
{
    fillPlaceholderView(this, QStringLiteral("Plans"));
}
