#pragma once

#include "settings/SaveBar.h"

#include <QFrame>
#include <QLayout>
#include <QList>
#include <QPointer>
#include <QScrollArea>
#include <QSpinBox>
#include <QUuid>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>
#include <functional>

// What the settings window's plan tabs (bills and income, accounts) are built of.
namespace PlanTabParts {

// Removes exactly the record with `id`, even when others hold the same values.
template <class T>
void removeId(QList<T>& list, const QUuid& id)
{
    list.removeIf([&id](const T& item) { return item.id == id; });
}

inline QSpinBox* dayStepper(qint64 day, const QString& prefix, int width, std::function<void(int)> changed,
                            QWidget* parent)
{
    auto* box = new QSpinBox(parent);
    box->setRange(1, 31);
    box->setPrefix(prefix);
    box->setValue(int(std::clamp<qint64>(day, 1, 31)));
    box->setFixedWidth(width);
    QObject::connect(box, &QSpinBox::valueChanged, box, std::move(changed));
    return box;
}

// The scrolling column every plan tab is: sections, then the save bar last.
inline QVBoxLayout* scrollingColumn(QWidget* tab, QWidget*& content, SaveBar* bar)
{
    auto* outer = new QVBoxLayout(tab);
    auto* scroll = new QScrollArea(tab);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    outer->addWidget(scroll, 1);
    if (bar) {
        bar->setParent(tab);
        outer->addWidget(bar);
    }
    content = new QWidget;
    scroll->setWidget(content);
    auto* column = new QVBoxLayout(content);
    return column;
}

// Whether any of the fields is shown red, holding no value.
template <class Field>
bool anyRed(const QList<QPointer<Field>>& fields)
{
    return std::any_of(fields.cbegin(), fields.cend(),
                       [](const QPointer<Field>& field) { return field && field->refused(); });
}

inline void clear(QLayout* layout)
{
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* w = item->widget())
            w->deleteLater();
        else if (QLayout* child = item->layout())
            clear(child);
        delete item;
    }
}

} // namespace PlanTabParts
