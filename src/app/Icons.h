#pragma once

// Icons by their freedesktop icon-theme name. The desktop's theme draws them where it has the name; otherwise a
// small monochrome drawing bundled with the application stands in, so no button or menu item is ever left blank.

#include <QIcon>
#include <QString>

QIcon themedIcon(const QString& name);

// The bundled drawing alone (":/purslet/icons/<name>.svg"); null when none is bundled for the name.
QIcon bundledIcon(const QString& name);
