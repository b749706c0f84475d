#pragma once

#include <functional>

class QLineEdit;
class QPushButton;
class QWidget;

// The keys a desktop person expects of a window.
namespace Keys {

// `save` is the save of `pane`: while the pane is shown, Ctrl+S anywhere in its window presses it and it is the
// window's default button, so Return in the pane's fields presses it too. A field keeps the focus either way.
void saveWith(QWidget* pane, QPushButton* save);

// Return or Enter in `field` runs `action` and goes no further: the window's default button is not pressed.
void returnOnly(QLineEdit* field, std::function<void()> action);

// Return or Enter in any field inside `container` runs `action` and goes no further, whatever kind of field it is
// (the key reaches the container when the field leaves it to the window). A focused button keeps its own keys.
void returnWithin(QWidget* container, std::function<void()> action);

// Ctrl+W closes `window`, as closing it from its frame does.
void closeWithCtrlW(QWidget* window);

} // namespace Keys
