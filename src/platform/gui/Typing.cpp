#include "platform/gui/Typing.h"

#include <QLineEdit>

#include <algorithm>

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
    placeCursorIn(field);
}

void Typing::placeCursorIn(QLineEdit* field) const
{
    if (selectionStart >= 0 && selectionLength > 0 && field->text() == text) {
        if (cursorAtStart)
            field->setSelection(selectionStart + selectionLength, -selectionLength);
        else
            field->setSelection(selectionStart, selectionLength);
    } else {
        field->setCursorPosition(std::min(cursor, int(field->text().size())));
    }
}
