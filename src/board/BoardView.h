#pragma once

#include "board/BoardPaper.h"

#include <QWidget>

class CardsStore;
class Engine;

// The Board tab's content; `hide` blurs the amounts.
class BoardView : public QWidget
{
    Q_OBJECT
public:
    BoardView(CardsStore& cards, Engine& engine, bool hide, QWidget* parent = nullptr);

    void setHide(bool hide) { m_hide = hide; }
    bool hide() const { return m_hide; }

private:
    bool m_hide = false;
};
