#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// What a tool's reply means to the person, told apart by the code the tool gives beside its sentence (the line
// "code: <code>" before the sentence; a JSON reply's "code" beside its "error"), never by the sentence's words: a
// tool may say a thing differently without changing what the application does.
namespace ToolErrors {

// The runner's own code for a run it stopped at its time-out; the output then ends with timeOutNote.
inline constexpr char TimedOut[] = "timed-out";

// The note the runner adds at the end of the output of a run it stopped: "(timed out after <seconds>s)".
QString timeOutNote(qint64 seconds);

// The codes the output carries, in their order; TimedOut last when the output ends with the runner's note.
QStringList codes(const QString& output);

// A row of the person's messages: a code and the sentence the person reads for it.
struct Message
{
    QString code;
    QString sentence;
};

// Every code the application tells apart, in order of precedence: an output that carries several codes reads as
// the first row whose code it carries.
const QList<Message>& messages();

// The person's message for a tool's output: the sentence of the first row whose code the output carries, else the
// output's last non-empty line (the tool's own sentence), else the fallback.
QString message(const QString& output, const QString& fallback);

} // namespace ToolErrors
