#include "board/AddSheet.h"

#include "app/Placeholder.h"

QString AddSheet::rawValue(Kind kind)
{
    switch (kind) {
    case Kind::Event: return QStringLiteral("Plan a step");
    case Kind::Card: return QStringLiteral("Card");
    case Kind::Watch: return QStringLiteral("Watch a balance");
    case Kind::Bill: return QStringLiteral("Monthly bill");
    case Kind::Milestone: return QStringLiteral("Milestone");
    }
    return {};
}

AddSheet::AddSheet(Kind kind, std::function<void(const QString&)> goTo, Engine&, ConfigStore&, CardsStore&,
                   QWidget* parent)
    : QDialog(parent), m_kind(kind), m_goTo(std::move(goTo))
{
    fillPlaceholderSheet(this, rawValue(kind));
}
