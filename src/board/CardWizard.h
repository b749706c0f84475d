#pragma once

#include <QDialog>

#include <functional>

class CardsStore;
class Engine;

// The new-card wizard.
class CardWizard : public QDialog
{
    Q_OBJECT
public:
    CardWizard(std::function<void(const QString& tab)> goTo, Engine& engine, CardsStore& cards,
               QWidget* parent = nullptr);

private:
    std::function<void(const QString&)> m_goTo;
};
