#include <QApplication>
#include <QMainWindow>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Purslet"));
    QApplication::setApplicationName(QStringLiteral("Purslet"));
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Purslet"));
    window.resize(900, 620);
    window.show();
    return app.exec();
}
