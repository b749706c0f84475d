#include "platform/gui/Confirm.h"

#include "platform/Texts.h"

#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

namespace Confirm {

QMessageBox* destructive(QWidget* parent, const QString& title, const QString& text, const QString& informative,
                         const QString& action, const QString& cancel)
{
    auto* box = new QMessageBox(QMessageBox::Warning, title, text, QMessageBox::NoButton, parent);
    box->setTextFormat(Qt::PlainText);
    if (!informative.isEmpty())
        box->setInformativeText(informative);
    QPushButton* go = box->addButton(Texts::asLabel(action), QMessageBox::DestructiveRole);
    // A push button in a dialog becomes the default while it has the focus; this one never does, so Return on it
    // reaches the box's default, which keeps things as they are.
    go->setAutoDefault(false);
    QPushButton* keep = box->addButton(Texts::asLabel(cancel), QMessageBox::RejectRole);
    box->setDefaultButton(keep);
    box->setEscapeButton(keep);
    return box;
}

bool goAhead(const QMessageBox* box)
{
    return box && box->clickedButton() && box->buttonRole(box->clickedButton()) == QMessageBox::DestructiveRole;
}

bool ask(QWidget* parent, const QString& title, const QString& text, const QString& informative, const QString& action,
         const QString& cancel)
{
    QPointer<QMessageBox> box = destructive(parent, title, text, informative, action, cancel);
    box->exec();
    // The parent may have gone while the box was up, taking the box with it: then nothing was confirmed here.
    const bool yes = box && goAhead(box);
    delete box;
    return yes;
}

} // namespace Confirm
