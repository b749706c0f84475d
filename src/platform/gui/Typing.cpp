/*
 * Captures what a person has typed into a line edit (text, cursor, selection and, for date and
 * amount fields, whether the text was refused) and lays it onto the field that replaces it. into()
 * puts the text back before the cursor because placeCursorIn() restores the selection only when
 * the field's text equals the captured one.
 */
#include "platform/gui/Typing.h"

#include "platform/gui/AmountField.h"
#include "platform/gui/DateField.h"

#include <QLineEdit>

#include <algorithm>

Typing Typing::of(const QLineEdit* field)
{
    Typing typing;
    typing.text = field->text();
    typing.cursor = field->cursorPosition();
    // Only a DateField or an AmountField reports a refusal; any other line edit leaves refused
    // false.
    if (const auto* day = qobject_cast<const DateField*>(field))
        typing.refused = day->refused();
    else if (const auto* amount = qobject_cast<const AmountField*>(field))
        typing.refused = amount->refused();
    if (field->hasSelectedText()) {
        typing.selectionStart = field->selectionStart();
        typing.selectionLength = field->selectionLength();
        // A selection made leftwards leaves the cursor at its start. With no selection, start
        // stays -1 and length 0, so placeCursorIn falls back to the cursor.
        typing.cursorAtStart = typing.cursor == typing.selectionStart;
    }
    return typing;
}

void Typing::into(QLineEdit* field) const
{
    if (field->text() != text)
        field->setText(text);
    // A text on its way to a value ("12/14") is not red by itself until taken: one taken and refused before stays
    // so.
    if (auto* day = qobject_cast<DateField*>(field); day && refused && !day->refused())
        day->take();
    else if (auto* amount = qobject_cast<AmountField*>(field); amount && refused && !amount->refused())
        amount->take();
    placeCursorIn(field);
}

void Typing::placeCursorIn(QLineEdit* field) const
{
    if (selectionStart >= 0 && selectionLength > 0 && field->text() == text) {
        // A negative length selects backwards and leaves the cursor at the start: start 3, length
        // 4 becomes setSelection(7, -4).
        if (cursorAtStart)
            field->setSelection(selectionStart + selectionLength, -selectionLength);
        else
            field->setSelection(selectionStart, selectionLength);
    } else {
        // Clamped to the text's end: a cursor at 9 in a new five-character text lands at 5.
        field->setCursorPosition(std::min(cursor, int(field->text().size())));
    }
}
