#include "app/Icons.h"

#include <QFile>

// The resources live in a static library: without this the test programs, which have no main of ours, would not
// see them.
static void loadResources()
{
    static const bool loaded = [] {
        Q_INIT_RESOURCE(resources);
        return true;
    }();
    Q_UNUSED(loaded);
}

QIcon bundledIcon(const QString& name)
{
    loadResources();
    const QString path = QStringLiteral(":/purslet/icons/") + name + QStringLiteral(".svg");
    return QFile::exists(path) ? QIcon(path) : QIcon();
}

QIcon themedIcon(const QString& name)
{
    return QIcon::fromTheme(name, bundledIcon(name));
}
