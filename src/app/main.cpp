#include <QApplication>
#include <QMainWindow>

#include "engine/Engine.h"
#include "engine/PdfTextMode.h"

int main(int argc, char *argv[])
{
    // "--pdf-text FILE" answers before any application object or engine exists.
    if (const int status = runPdfTextMode(argc, argv); status >= 0)
        return status;

    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Purslet"));
    QApplication::setApplicationName(QStringLiteral("Purslet"));
    Engine::shared(); // folders, seeding and the start-up checks, before the first window
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Purslet"));
    window.resize(900, 620);
    window.show();
    return app.exec();
}
