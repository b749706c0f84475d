#pragma once

#include <QString>

class QLineEdit;

// What a person is typing into a text field, carried over to the field that takes its place when a form is drawn
// anew: the text as it stands (a day field's text that is not yet a day too, and whether it was refused), the cursor
// and the selection.
struct Typing
{
    QString text;
    int cursor = 0;
    int selectionStart = -1;
    int selectionLength = 0;
    bool cursorAtStart = false; // a selection made leftwards
    bool refused = false;       // a text its date or amount field had refused: refused in the new field too

    static Typing of(const QLineEdit* field);
    // The text is set as a program sets it, not as an edit of the person's: nothing is taken or saved by it.
    void into(QLineEdit* field) const;
    // The cursor and selection alone, for a field whose text the caller has settled: the selection where the text is
    // the one typed, else the cursor, no further than the text's end.
    void placeCursorIn(QLineEdit* field) const;
};
