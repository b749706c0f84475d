#include "platform/gui/Typing.h"

#include <QLineEdit>

Typing Typing::of(const QLineEdit* field)
{
    Typing typing;
    typing.text = field->text();
    typing.cursor = field->cursorPosition();
    if (field->hasSelectedText()) {
        typing.selectionStart = field->selectionStart();
        typing.selectionLength = field->selectionLength();
        typing.cursorAtStart = typing.cursor == typing.selectionStart;
    }
    return typing;
}

void Typing::into(QLineEdit* field) const
{
    if (field->text() != text)
        field->setText(text);
    if (selectionStart >= 0 && selectionLength > 0) {
        if (cursorAtStart)
            field->setSelection(selectionStart + selectionLength, -selectionLength);
        else
            field->setSelection(selectionStart, selectionLength);
    } else {
        field->setCursorPosition(cursor);
    }
}
