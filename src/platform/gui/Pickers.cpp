#include "platform/gui/Pickers.h"

#include <QAbstractItemView>
#include <QAction>
#include <QActionEvent>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QFontMetrics>
#include <QMenu>
#include <QStyle>

namespace Pickers {

namespace {

bool isPicker(QObject* object)
{
    return qobject_cast<QComboBox*>(object) || qobject_cast<QAbstractSpinBox*>(object);
}

class WheelRule : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Polish && isPicker(watched)) {
            // A wheel turned over a picker would first give it the focus and then change it.
            auto* picker = static_cast<QWidget*>(watched);
            if (picker->focusPolicy() == Qt::WheelFocus)
                picker->setFocusPolicy(Qt::StrongFocus);
        } else if (event->type() == QEvent::Wheel && isPicker(watched) && !static_cast<QWidget*>(watched)->hasFocus()) {
            // Ignored, the wheel goes on to the picker's parents: the list or page around it scrolls.
            event->ignore();
            return true;
        }
        return QObject::eventFilter(watched, event);
    }
};

class WidthRule : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Polish || event->type() == QEvent::Show) {
            if (auto* picker = qobject_cast<QComboBox*>(watched))
                cutShort(picker);
        } else if (event->type() == QEvent::ActionAdded || event->type() == QEvent::ActionChanged) {
            if (auto* menu = qobject_cast<QMenu*>(watched))
                cutShort(menu, static_cast<QActionEvent*>(event)->action());
        }
        return QObject::eventFilter(watched, event);
    }

private:
    // A menu's choice with a long name: cut short in the middle, the whole name its tooltip.
    static void cutShort(QMenu* menu, QAction* action)
    {
        const int most = menu->fontMetrics().averageCharWidth() * kMostMenuCharacters;
        const QString text = action->text();
        if (menu->fontMetrics().horizontalAdvance(text) <= most)
            return;
        QString shown = menu->fontMetrics().elidedText(text, Qt::ElideMiddle, most);
        // An "&&" that stands for "&" is never cut in half into a mnemonic.
        if (const qsizetype cut = shown.indexOf(QChar(0x2026));
            cut > 0 && shown.at(cut - 1) == u'&' && !shown.left(cut).endsWith(QStringLiteral("&&")))
            shown.remove(cut - 1, 1);
        action->setToolTip(QString(text).replace(QStringLiteral("&&"), QStringLiteral("&")));
        menu->setToolTipsVisible(true);
        action->setText(shown);
    }

    static void cutShort(QComboBox* picker)
    {
        const int most = picker->fontMetrics().averageCharWidth() * kMostCharacters
                         + picker->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, picker) * 2;
        if (picker->maximumWidth() == QWIDGETSIZE_MAX && picker->minimumWidth() <= most)
            picker->setMaximumWidth(most);
        picker->view()->setTextElideMode(Qt::ElideRight);
        // Its open list too, which would otherwise grow to its longest choice.
        if (QWidget* list = picker->view()->window(); list && list != picker->window())
            list->setMaximumWidth(qMax(most, picker->minimumWidth()));
        // The whole name where the list shows it cut short.
        QAbstractItemModel* model = picker->model();
        const QFontMetrics metrics = picker->view()->fontMetrics();
        for (int row = 0; row < picker->count(); ++row) {
            const QString text = picker->itemText(row);
            if (metrics.horizontalAdvance(text) > most && !model->index(row, 0).data(Qt::ToolTipRole).isValid())
                picker->setItemData(row, text, Qt::ToolTipRole);
        }
    }
};

} // namespace

namespace {

// Installs the rule of type `Rule` on the whole application, once, whatever the number of calls.
template <typename Rule>
void installOnce(QApplication& app, const QString& name)
{
    if (app.findChild<QObject*>(name, Qt::FindDirectChildrenOnly))
        return;
    auto* rule = new Rule(&app);
    rule->setObjectName(name);
    app.installEventFilter(rule);
}

} // namespace

void longChoicesCutShort(QApplication& app)
{
    installOnce<WidthRule>(app, QStringLiteral("pickerWidthRule"));
}

void wheelOnlyWhenFocused(QApplication& app)
{
    installOnce<WheelRule>(app, QStringLiteral("pickerWheelRule"));
}

} // namespace Pickers
