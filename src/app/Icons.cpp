/*
 * Returns the bundled symbol for a name, otherwise the desktop theme's icon.
 */
#include "app/Icons.h"

QIcon themedIcon(const QString& name, Appearance::Role role)
{
    const QIcon bundled = Appearance::bundledSymbol(name, role);
    return bundled.isNull() ? QIcon::fromTheme(name) : bundled;
}
