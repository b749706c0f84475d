#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

// Runs one child process to its end and hands back what it wrote.
//
// The child starts in its own process group, in `workDir`, with exactly `environment` ("NAME=value" entries), its
// standard output and standard error on one pipe (so their order is kept), and `input` on standard input (closed after
// it; the null device when absent). The output is drained while the child runs, so a child writing a lot never blocks.
// When `timeout` seconds pass before the output ends and the child exits, the whole group gets SIGTERM, and SIGKILL
// after `grace` seconds if the child still lives; reading stops there. A grandchild that keeps the pipe open therefore
// cannot hold the caller beyond the time-out. Synchronous and thread-safe; shares no state between runs.
struct ChildOutcome
{
    enum class End
    {
        Exited,
        Signalled,
        NotStarted
    };
    End end = End::NotStarted;
    int code = 0;          // exit status, or the signal number
    QByteArray output;     // standard output and standard error together
    QString launchError;   // the system's text when the child could not start
    bool timedOut = false; // the time-out fired (the group was signalled)
};

ChildOutcome runChild(const QString& program, const QStringList& args, const QString& workDir,
                      const QStringList& environment, const std::optional<QByteArray>& input, double timeout,
                      double grace = 2.0);
