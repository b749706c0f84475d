#pragma once

#include <QDialog>

#include <functional>

class CardsStore;
class ConfigStore;
class Engine;

// The add sheet, opened on one kind of thing to add.
class AddSheet : public QDialog
{
    Q_OBJECT
public:
    enum class Kind { Event, Card, Watch, Bill, Milestone };
    static QString rawValue(Kind kind);

    AddSheet(Kind kind, std::function<void(const QString& tab)> goTo, Engine& engine, ConfigStore& store,
             CardsStore& cards, QWidget* parent = nullptr);

    Kind kind() const { return m_kind; }

private:
    Kind m_kind;
    std::function<void(const QString&)> m_goTo;
};
