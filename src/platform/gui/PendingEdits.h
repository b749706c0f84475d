#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class QObject;
class QWidget;

// What the person typed and the application has not written yet, gathered for the ways the application ends.
//
// Two kinds: edits on their way to a file by themselves (the text in the field being typed in, a save waiting for its
// quiet time), which finish() completes and saves; and edits a form keeps until its own Save (the settings tabs,
// the investments sheet), which a quit can only drop: the forms that keep such edits name them here, and the quit
// names them to the person before it drops them.
namespace PendingEdits {

// The field in focus in each window takes what it shows, as leaving it would (a day or an amount is read, a table
// cell's editor hands its text to the table), then every save waiting for its quiet time runs now. Main thread.
void finish();

// A form that keeps edits until its own Save: `describe` names each edit it holds unsaved, one line each (empty when
// it holds none). Asked as long as `owner` lives.
void watch(QObject* owner, std::function<QStringList()> describe);

// What quitting now would drop: every watched form's lines, in the order the forms were watched.
QStringList wouldDrop();

// The fields under `root` that show a text they refuse (a day or an amount that names none; drawn red), each as
// “text” followed by the field's name (its accessible name, else its placeholder) when it has one.
QStringList redFields(const QWidget* root);

// Asks before edits are dropped: `text` above the list of `what`, `action` the destructive choice, "Cancel" the
// other. True to go ahead. A test answers in place of the box through setAnswer().
bool askToDrop(QWidget* parent, const QString& title, const QString& text, const QStringList& what,
               const QString& action);
void setAnswer(std::function<bool(const QString& title, const QStringList& what)> answer);

// Set while a quit the person agreed to is under way: a window that would ask before it closes does not ask again.
bool quitAgreed();
void setQuitAgreed(bool agreed);

} // namespace PendingEdits
