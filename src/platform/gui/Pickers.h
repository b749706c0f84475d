#pragma once

class QApplication;

namespace Pickers {

// Installs, once for the whole application, the rule that a picker (a pop-up menu of choices, a spin box or a
// date field) changes only on a deliberate choice: the mouse wheel turned over it while it does not have the focus
// scrolls what lies under it instead, and turning the wheel does not give it the focus.
void wheelOnlyWhenFocused(QApplication& app);

} // namespace Pickers
