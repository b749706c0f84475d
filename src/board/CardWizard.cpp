#include "board/CardWizard.h"

#include "app/Placeholder.h"

CardWizard::CardWizard(std::function<void(const QString&)> goTo, Engine&, CardsStore&, QWidget* parent)
    : QDialog(parent), m_goTo(std::move(goTo))
{
    fillPlaceholderSheet(this, QStringLiteral("New card"));
}
