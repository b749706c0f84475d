#include "platform/gui/PendingEdits.h"

#include "platform/Queues.h"
#include "platform/gui/Confirm.h"

#include <QApplication>
#include <QFocusEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QWidget>

namespace {

struct Watched
{
    QPointer<QObject> owner;
    std::function<QStringList()> describe;
};

QList<Watched>& watched()
{
    static QList<Watched> all;
    return all;
}

std::function<bool(const QString&, const QStringList&)>& answer()
{
    static std::function<bool(const QString&, const QStringList&)> fn;
    return fn;
}

bool g_quitAgreed = false;

} // namespace

namespace PendingEdits {

void finish()
{
    // The field with the keyboard focus leaves it and comes back, as a click elsewhere and back would: a table
    // cell's editor hands its text over and closes, a day or an amount is read.
    if (QPointer<QWidget> focused = QApplication::focusWidget()) {
        focused->clearFocus();
        if (focused && focused->isVisible() && focused->window()->isVisible())
            focused->setFocus(Qt::OtherFocusReason);
    }
    // The other windows' fields were left when their window lost the focus; one that never had it (a window shown
    // behind another) is told now.
    for (QWidget* top : QApplication::topLevelWidgets()) {
        QWidget* field = top->isVisible() ? top->focusWidget() : nullptr;
        if (!field || field == QApplication::focusWidget() || !field->isVisible())
            continue;
        QFocusEvent out(QEvent::FocusOut, Qt::OtherFocusReason);
        QCoreApplication::sendEvent(field, &out);
    }
    Debouncer::runPendingSaves();
}

void watch(QObject* owner, std::function<QStringList()> describe)
{
    auto& all = watched();
    all.removeIf([](const Watched& w) { return !w.owner; });
    all.append({owner, std::move(describe)});
}

QStringList wouldDrop()
{
    QStringList out;
    for (const Watched& w : std::as_const(watched()))
        if (w.owner && w.describe)
            out << w.describe();
    return out;
}

QStringList redFields(const QWidget* root)
{
    QStringList out;
    if (!root)
        return out;
    for (const QLineEdit* field : root->findChildren<QLineEdit*>()) {
        if (!field->property("refused").toBool())
            continue;
        QString line = QStringLiteral("“%1”").arg(field->text());
        const QString name = field->accessibleName().isEmpty() ? field->placeholderText() : field->accessibleName();
        if (!name.isEmpty())
            line += QStringLiteral(" in ") + name;
        out << line;
    }
    return out;
}

bool askToDrop(QWidget* parent, const QString& title, const QString& text, const QStringList& what,
               const QString& action)
{
    if (answer())
        return answer()(title, what);
    return Confirm::ask(parent, title, text, what.join(QLatin1Char('\n')), action);
}

void setAnswer(std::function<bool(const QString&, const QStringList&)> fn)
{
    answer() = std::move(fn);
}

bool quitAgreed()
{
    return g_quitAgreed;
}

void setQuitAgreed(bool agreed)
{
    g_quitAgreed = agreed;
}

} // namespace PendingEdits
