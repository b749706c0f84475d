/*
 * Runs an external program to completion under a time limit and collects its combined output.
 * runChild spawns the program by path with exactly the given environment, stdout and stderr joined
 * on one pipe, and stdin fed from `input` or from /dev/null. One poll loop then drains the output
 * while feeding the input. After the output ends the child is reaped; if the deadline passes
 * first, the child's process group gets SIGTERM, and SIGKILL after `grace` seconds.
 */
#include "platform/Process.h"

#include <QFile>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// A write into a pipe whose reader has gone must come back as EPIPE, not end the application.
void ignoreSigpipeOnce()
{
    static std::once_flag once;
    std::call_once(once, [] {
        struct sigaction sa;
        std::memset(&sa, 0, sizeof sa);
        // Only the default disposition is changed, so a handler this process already installed
        // stays in place.
        if (::sigaction(SIGPIPE, nullptr, &sa) == 0 && sa.sa_handler == SIG_DFL) {
            sa.sa_handler = SIG_IGN;
            ::sigaction(SIGPIPE, &sa, nullptr);
        }
    });
}

struct CStrings
{
    // store owns the bytes and is filled before any pointer is taken, so the pointers stay valid;
    // ptrs ends with the null entry that the spawn call requires.
    std::vector<QByteArray> store;
    std::vector<char*> ptrs;
    explicit CStrings(const QList<QByteArray>& items)
    {
        store.assign(items.begin(), items.end());
        for (auto& s : store)
            ptrs.push_back(s.data());
        ptrs.push_back(nullptr);
    }
    char** data() { return ptrs.data(); }
};

void closeFd(int& fd)
{
    // Resets to -1, so a second call on the same variable does nothing.
    if (fd >= 0) {
        ::close(fd);
        fd = -1;
    }
}

int msLeft(Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0)
        return 0;
    // Capped at one hour so the value fits the int that poll takes; 0 means the deadline has
    // passed.
    return left > 1000 * 60 * 60 ? 1000 * 60 * 60 : int(left);
}

// Reaps the child when it has ended; true when it has.
bool reaped(pid_t pid, int& status)
{
    for (;;) {
        const pid_t r = ::waitpid(pid, &status, WNOHANG);
        if (r == pid)
            return true;
        if (r < 0 && errno == EINTR)
            continue;
        if (r < 0) { // not our child any more (someone else reaped it); treat as gone
            status = 0;
            return true;
        }
        return false;
    }
}

void readAvailable(int fd, QByteArray& out)
{
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n > 0) {
            out.append(buf, n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        // Stops at end of file or, since the descriptor is non-blocking, as soon as nothing more
        // is waiting.
        return;
    }
}

} // namespace

ChildOutcome runChild(const QString& program, const QStringList& args, const QString& workDir,
                      const QStringList& environment, const std::optional<QByteArray>& input, double timeout,
                      double grace)
{
    ignoreSigpipeOnce();
    ChildOutcome outcome;

    // argv[0] is the program path itself, and posix_spawn below does not search PATH, so `program`
    // must name the file.
    QList<QByteArray> argv{QFile::encodeName(program)};
    for (const QString& a : args)
        argv << a.toUtf8();
    QList<QByteArray> envp;
    for (const QString& e : environment)
        envp << e.toUtf8();
    CStrings cArgv(argv);
    CStrings cEnv(envp);

    int outPipe[2] = {-1, -1};
    int inPipe[2] = {-1, -1};
    // O_CLOEXEC keeps these ends out of other processes; the dup2 actions give the child its own
    // inheritable copies on descriptors 0, 1 and 2.
    if (::pipe2(outPipe, O_CLOEXEC) != 0) {
        outcome.launchError = QString::fromLocal8Bit(std::strerror(errno));
        return outcome;
    }
    if (input && ::pipe2(inPipe, O_CLOEXEC) != 0) {
        outcome.launchError = QString::fromLocal8Bit(std::strerror(errno));
        closeFd(outPipe[0]);
        closeFd(outPipe[1]);
        return outcome;
    }

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Without input, the child reads /dev/null and sees end of file at once.
    if (input)
        posix_spawn_file_actions_adddup2(&actions, inPipe[0], STDIN_FILENO);
    else
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], STDOUT_FILENO);
    // Stderr shares stdout's pipe, so both arrive interleaved in outcome.output.
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], STDERR_FILENO);
    const QByteArray dir = QFile::encodeName(workDir);
    if (!workDir.isEmpty())
        posix_spawn_file_actions_addchdir_np(&actions, dir.constData());

    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    // Its own process group, so the time-out reaches every process the child started; default signal handling and
    // an empty signal mask, whatever this process has set up for itself.
    sigset_t none;
    sigemptyset(&none);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGTERM);
    sigaddset(&defaults, SIGINT);
    sigaddset(&defaults, SIGHUP);
    sigaddset(&defaults, SIGCHLD);
    posix_spawnattr_setpgroup(&attr, 0);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    pid_t pid = -1;
    const int spawnError = ::posix_spawn(&pid, argv.first().constData(), &actions, &attr, cArgv.data(), cEnv.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    // The parent drops the child's ends here; if it kept the write end open, its own reads would
    // never see end of file.
    closeFd(outPipe[1]);
    closeFd(inPipe[0]);
    // The error number from posix_spawn becomes launchError, and `end` and `code` keep their
    // defaults.
    if (spawnError != 0) {
        closeFd(outPipe[0]);
        closeFd(inPipe[1]);
        outcome.launchError = QString::fromLocal8Bit(std::strerror(spawnError));
        return outcome;
    }

    // timeout and grace are in seconds; a negative timeout counts as 0, which ends the loop below
    // as timed out on its first pass.
    const auto deadline = Clock::now() + std::chrono::microseconds(qint64(qMax(0.0, timeout) * 1e6));
    ::fcntl(outPipe[0], F_SETFL, ::fcntl(outPipe[0], F_GETFL) | O_NONBLOCK);
    qsizetype written = 0;
    if (input) {
        ::fcntl(inPipe[1], F_SETFL, ::fcntl(inPipe[1], F_GETFL) | O_NONBLOCK);
        // Closing empty input at once gives the child end of file without waiting on a write.
        if (input->isEmpty())
            closeFd(inPipe[1]);
    }

    // Drain the output (and feed the input) until every writer has closed the pipe or the time-out passes.
    bool outputEnded = false;
    while (!outputEnded) {
        const int wait = msLeft(deadline);
        if (wait == 0) {
            outcome.timedOut = true;
            break;
        }
        pollfd fds[2];
        int n = 0;
        fds[n++] = {outPipe[0], POLLIN, 0};
        if (inPipe[1] >= 0)
            fds[n++] = {inPipe[1], POLLOUT, 0};
        const int r = ::poll(fds, nfds_t(n), wait);
        if (r < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        // End of file arrives only when every process holding the write end, including any the
        // child started, has closed it.
        if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
            char buf[65536];
            const ssize_t got = ::read(outPipe[0], buf, sizeof buf);
            if (got > 0)
                outcome.output.append(buf, got);
            else if (got == 0)
                outputEnded = true;
            else if (errno != EINTR && errno != EAGAIN)
                outputEnded = true;
        }
        if (n > 1 && fds[1].revents) {
            if (fds[1].revents & (POLLERR | POLLHUP)) {
                closeFd(inPipe[1]); // the child closed its input or ended; what is left is dropped
            } else {
                // A partial write advances `written`, and EAGAIN waits for the next POLLOUT. EPIPE
                // comes back as an error, since SIGPIPE is ignored, and closes the input.
                const ssize_t put = ::write(inPipe[1], input->constData() + written, size_t(input->size() - written));
                if (put > 0)
                    written += put;
                else if (put < 0 && errno != EINTR && errno != EAGAIN)
                    closeFd(inPipe[1]);
                if (written >= input->size())
                    closeFd(inPipe[1]);
            }
        }
    }
    // The input is also closed when the loop ended early, so the child does not wait for more of
    // it.
    closeFd(inPipe[1]);

    // Wait for the child to exit, still bounded by the time-out.
    int status = 0;
    bool gone = false;
    // Checks every 5 ms, and is skipped entirely when draining already timed out.
    while (!outcome.timedOut) {
        if (reaped(pid, status)) {
            gone = true;
            break;
        }
        if (msLeft(deadline) == 0) {
            outcome.timedOut = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }

    if (outcome.timedOut) {
        // The child is not reaped yet, so its process group id cannot have been handed to anyone else.
        ::killpg(pid, SIGTERM);
        if (!gone) {
            // The group gets `grace` seconds after SIGTERM before SIGKILL; with grace 0, only one
            // reap is tried.
            const auto graceEnd = Clock::now() + std::chrono::microseconds(qint64(qMax(0.0, grace) * 1e6));
            while (!(gone = reaped(pid, status)) && Clock::now() < graceEnd)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ::killpg(pid, SIGKILL); // whatever of the group is still there, the child included
        if (!gone) {
            // Blocks until the killed child is reaped, retrying only on EINTR, so no zombie is
            // left.
            while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
        }
        readAvailable(outPipe[0], outcome.output); // what is already in the pipe; no more waiting
    }
    closeFd(outPipe[0]);

    // A child reaped elsewhere left status 0 and reads as Exited with code 0; for a signalled
    // child, the code is the signal number.
    if (WIFSIGNALED(status)) {
        outcome.end = ChildOutcome::End::Signalled;
        outcome.code = WTERMSIG(status);
    } else {
        outcome.end = ChildOutcome::End::Exited;
        outcome.code = WIFEXITED(status) ? WEXITSTATUS(status) : 0;
    }
    return outcome;
}
