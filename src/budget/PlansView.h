#pragma once

#include <QWidget>

class Engine;

// The Plans tab's content; `hide` blurs the amounts.
class PlansView : public QWidget
{
    Q_OBJECT
public:
    PlansView(bool hide, Engine& engine, QWidget* parent = nullptr);

    void setHide(bool hide) { m_hide = hide; }
    bool hide() const { return m_hide; }

private:
    bool m_hide = false;
};
