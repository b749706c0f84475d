#include "setup/SetupView.h"

#include "app/Placeholder.h"

SetupView::SetupView(Engine&, ConfigStore&, QWidget* parent) : QWidget(parent)
{
    fillPlaceholderView(this, QStringLiteral("Setup"));
}
