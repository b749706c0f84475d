#pragma once

class QApplication;

namespace Pickers {

// Installs, once for the whole application, the rule that a picker (a pop-up menu of choices, a spin box or a
// date field) changes only on a deliberate choice: the mouse wheel turned over it while it does not have the focus
// scrolls what lies under it instead, and turning the wheel does not give it the focus.
void wheelOnlyWhenFocused(QApplication& app);

// The widest a pop-up menu of choices grows for its choices, and the widest a menu's entry is, in average characters
// of its font (a menu's entries say more than a name: "From statements · as of 30 de nov. de 2026").
constexpr int kMostCharacters = 40;
constexpr int kMostMenuCharacters = 64;

// Installs, once for the whole application, the rule that a pop-up menu of choices grows with its choices only up to
// kMostCharacters: a card or an account named with hundreds of characters is cut short in the picker and its list
// (the whole name as the choice's tooltip) instead of making the window as wide. A picker given a width of its own
// keeps it. A menu's entries are cut short the same way, past kMostMenuCharacters.
void longChoicesCutShort(QApplication& app);

} // namespace Pickers
