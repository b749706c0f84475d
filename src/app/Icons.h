#pragma once

// Icons by their freedesktop icon-theme name. The small monochrome drawings bundled with the application come first:
// they are drawn in a colour of the current appearance (the text colour unless a role is named), so they follow the
// theme. The desktop's icon theme, which knows nothing of ours, stands in only for a name with no bundled drawing,
// so no button or menu item is ever left blank.

#include "platform/gui/Appearance.h"

#include <QIcon>
#include <QString>

QIcon themedIcon(const QString& name, Appearance::Role role = Appearance::Role::Primary);
