#include "setup/FirstRunWizard.h"

#include "app/Placeholder.h"

FirstRunWizard::FirstRunWizard(Engine&, ConfigStore&, std::function<void(const QString&)> goTo,
                               QWidget* parent)
    : QDialog(parent), m_goTo(std::move(goTo))
{
    fillPlaceholderSheet(this, QStringLiteral("Welcome to Purslet"));
}
