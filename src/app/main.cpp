#include <QApplication>
#include <QIcon>
#include <QProcessEnvironment>

#include <cstdio>
#include <unistd.h>

#include "app/PursletApp.h"
#include "app/QuitOnSignals.h"
#include "app/RootCheck.h"
#include "app/SingleInstance.h"
#include "app/WebView.h"
#include "engine/Engine.h"
#include "engine/PdfTextMode.h"
#include "engine/ToolCommands.h"
#include "platform/Queues.h"
#include "platform/UserDefaults.h"
#include "update/Updater.h"

int main(int argc, char* argv[])
{
    // The icon lives in the window library's resources, linked statically.
    Q_INIT_RESOURCE(resources);

    // "--pdf-text FILE" answers before any application object or engine exists.
    if (const int status = runPdfTextMode(argc, argv); status >= 0)
        return status;

    // Said before anything starts: started as root, the web engine would end the process with a message of its own.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    if (RootCheck::refused(geteuid(), QProcessEnvironment::systemEnvironment(), arguments)) {
        std::fputs(RootCheck::message().toLocal8Bit().constData(), stderr);
        return 1;
    }

    // The page scheme must be known before the application object exists.
    LocalPage::registerScheme();

    QApplication::setOrganizationName(QStringLiteral("Purslet"));
    QApplication::setApplicationName(QStringLiteral("Purslet"));

    // One copy per data folder: a second start brings the first one's window
    // forward and ends, before it seeds or checks anything in the folder. The look
    // comes before the application object, so that a first start can begin the
    // checks the first window waits for (the link state, the themes) while the
    // object is made: that takes a good part of the start.
    SingleInstance instance(Engine::standardDataDir());
    if (!instance.knock())
        return 0;
    Engine::startAhead({ToolCommands::linkStatus(), ToolCommands::themeList()});

    QApplication app(argc, argv);
    quitOnSignals();
    QGuiApplication::setDesktopFileName(QStringLiteral("purslet"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/purslet/purslet.svg")));
    instance.listen();

    qputenv("PURSLET_APP_BIN", QCoreApplication::applicationFilePath().toUtf8());

    Engine::shared(); // folders, seeding and the start-up checks, before the first window
    // What an update killed in its download or its unpacking left beside the installed folder.
    inBackground([folder = Updater::systemPlatform().installedFolder] { Updater::clearLeftovers(folder); });
    int status = 0;
    {
        PursletApp purslet;
        QObject::connect(&instance, &SingleInstance::activationRequested, &purslet, &PursletApp::openMain);
        purslet.start();
        status = app.exec();
    }
    // What was stored on the way out (the window's frame, when the application quits) reaches the disk: the settings
    // live to the end of the process and would not write it themselves, once the event loop has ended.
    UserDefaults::shared().sync();
    // Quit does not wait for a tool still running for background work: the tool is left to finish on its own. That
    // work reads the engine, the settings and the process's statics until it ends, so the process ends here without
    // tearing them down under it (the engine and the settings are never destroyed; the application object and the
    // statics would be). With nothing running, it ends as usual.
    if (!waitForBackgroundWork(0)) {
        std::fflush(nullptr);
        _exit(status);
    }
    return status;
}
