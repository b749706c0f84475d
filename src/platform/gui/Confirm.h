#pragma once

#include <QString>

class QMessageBox;
class QWidget;

// Questions asked before something is deleted or removed.
namespace Confirm {

// A warning box asking `text`, with `informative` under it when not empty: `action` (say "Delete") has the
// destructive role, `cancel` the cancel role. The destructive button is never the default and never starts with
// the focus: Return and Escape both cancel, and only a click or Space on the button itself goes ahead. The labels
// are shown as written ("&" included). Not yet shown; the caller opens it and owns it.
QMessageBox* destructive(QWidget* parent, const QString& title, const QString& text, const QString& informative,
                         const QString& action, const QString& cancel = QStringLiteral("Cancel"));

// Whether the box's destructive button was the one pressed.
bool goAhead(const QMessageBox* box);

// Asks with a box made as above, shown modally, and answers whether to go ahead.
bool ask(QWidget* parent, const QString& title, const QString& text, const QString& informative, const QString& action,
         const QString& cancel = QStringLiteral("Cancel"));

} // namespace Confirm
