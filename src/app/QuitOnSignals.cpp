#include "app/QuitOnSignals.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// A signal handler may do next to nothing: it writes the signal's number into a socket that the event loop watches
// (the self-pipe), and the loop does the quitting.
int g_pipe[2] = {-1, -1};
volatile sig_atomic_t g_asked = 0;

void onSignal(int signal)
{
    if (g_asked) {
        std::signal(signal, SIG_DFL);
        std::raise(signal);
        return;
    }
    g_asked = 1;
    const int saved = errno;
    const char byte = char(signal);
    [[maybe_unused]] const ssize_t written = ::write(g_pipe[1], &byte, 1);
    errno = saved;
}

} // namespace

void quitOnSignals()
{
    if (g_pipe[0] >= 0 || ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_pipe) != 0)
        return;
    ::fcntl(g_pipe[1], F_SETFL, ::fcntl(g_pipe[1], F_GETFL) | O_NONBLOCK);
    auto* notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [notifier] {
        char byte = 0;
        if (::read(g_pipe[0], &byte, 1) == 1) {
            notifier->setEnabled(false);
            // Not quit(): that asks every window first, and a sheet that may not close yet (an import under way)
            // would keep the process alive. A signal to end is no question.
            QCoreApplication::exit(0);
        }
    });
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(signal, &action, nullptr);
}
