#include "board/BoardView.h"

#include "app/Placeholder.h"

BoardView::BoardView(CardsStore&, Engine&, bool hide, QWidget* parent) : QWidget(parent), m_hide(hide)
{
    fillPlaceholderView(this, QStringLiteral("Board"));
}
