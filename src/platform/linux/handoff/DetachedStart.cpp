#include "platform/linux/handoff/DetachedStart.h"

#include "platform/UniqueFd.h"

#include <QByteArray>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace vimbra {

namespace {
// Everything a child may do between fork() and exec() is async-signal-safe: the argument vector
// is built before the fork.
struct ChildReport {
    pid_t pid = -1; // of the grandchild, from the intermediate child
    int error = 0;  // errno of a failed step, from either
};

bool WriteAll(int fd, const void* data, size_t size) {
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd, p, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

[[noreturn]] void Fail(int report, int error) {
    ChildReport r;
    r.error = error;
    WriteAll(report, &r, sizeof r);
    ::_exit(127);
}
} // namespace

// Written here rather than with QProcess::startDetached: the Qt at hand cannot close the
// descriptors a detached program inherits, and a sender's pipe held open by the program keeps a
// script's `$(vimbra-send ...)` waiting for as long as the program runs.
pid_t StartDetachedProgram(const QString& program, const QStringList& args, QString& error,
                           const HandedDown& handDown) {
    // The program's descriptor for what is handed down, and the first one closed.
    constexpr int kHandedDownFd = 3;
    const bool handing = handDown.fd >= 0 && !handDown.variable.isEmpty();
    const int firstClosed = handing ? kHandedDownFd + 1 : kHandedDownFd;
    std::vector<QByteArray> environment;
    if (handing) {
        const QByteArray prefix = handDown.variable + '=';
        for (char** e = environ; *e != nullptr; ++e)
            if (!QByteArray(*e).startsWith(prefix))
                environment.emplace_back(*e);
        environment.push_back(prefix + QByteArray::number(kHandedDownFd));
    }
    std::vector<char*> envp;
    for (QByteArray& e : environment)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    std::vector<QByteArray> bytes;
    bytes.push_back(QFile::encodeName(program));
    for (const QString& a : args)
        bytes.push_back(QFile::encodeName(a));
    std::vector<char*> argv;
    for (QByteArray& b : bytes)
        argv.push_back(b.data());
    argv.push_back(nullptr);

    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
        error = QStringLiteral("pipe: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        return -1;
    }
    UniqueFd readEnd(pipeFds[0]);
    UniqueFd writeEnd(pipeFds[1]);

    const pid_t child = ::fork();
    if (child < 0) {
        error = QStringLiteral("fork: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        return -1;
    }
    if (child == 0) {
        // The intermediate child: a new session, then the program in a grandchild that init
        // adopts once this one ends.
        const int report = writeEnd.get();
        if (::setsid() < 0)
            Fail(report, errno);
        const pid_t grandchild = ::fork();
        if (grandchild < 0)
            Fail(report, errno);
        if (grandchild == 0) {
            // The report pipe moves above the standard descriptors and the one handed down
            // (they may have been closed in the starter, so it could be one of them), which
            // then all read and write /dev/null. Everything else the starter had open goes; the
            // pipe itself closes as exec succeeds.
            const int kept = ::fcntl(report, F_DUPFD_CLOEXEC, firstClosed);
            if (kept < 0)
                Fail(report, errno);
            if (handing) {
                // dup2 leaves the copy open across exec; the same number needs it said.
                if (handDown.fd != kHandedDownFd ? ::dup2(handDown.fd, kHandedDownFd) < 0
                                                 : ::fcntl(kHandedDownFd, F_SETFD, 0) != 0)
                    Fail(kept, errno);
            }
            // Not close-on-exec: where the standard descriptors were closed it is one of them.
            const int null = ::open("/dev/null", O_RDWR);
            if (null < 0)
                Fail(kept, errno);
            for (int target = 0; target <= 2; ++target)
                if (::dup2(null, target) < 0)
                    Fail(kept, errno);
            if (kept > firstClosed)
                ::close_range(static_cast<unsigned>(firstClosed), static_cast<unsigned>(kept) - 1,
                              0);
            ::close_range(static_cast<unsigned>(kept) + 1, ~0U, 0);
            if (::chdir("/") != 0)
                Fail(kept, errno);
            struct sigaction dfl {};
            dfl.sa_handler = SIG_DFL;
            ::sigaction(SIGPIPE, &dfl, nullptr);
            sigset_t none;
            sigemptyset(&none);
            ::sigprocmask(SIG_SETMASK, &none, nullptr);
            if (handing)
                ::execve(argv[0], argv.data(), envp.data());
            else
                ::execv(argv[0], argv.data());
            Fail(kept, errno);
        }
        ChildReport r;
        r.pid = grandchild;
        WriteAll(report, &r, sizeof r);
        ::_exit(0);
    }
    writeEnd.reset();
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // The pid from the intermediate child, then nothing (exec succeeded) or a failure report.
    pid_t started = -1;
    int failure = 0;
    for (;;) {
        ChildReport r;
        const ssize_t n = ::read(readEnd.get(), &r, sizeof r);
        if (n < 0 && errno == EINTR)
            continue;
        if (n != static_cast<ssize_t>(sizeof r))
            break;
        if (r.pid > 0)
            started = r.pid;
        if (r.error != 0)
            failure = r.error;
    }
    if (failure != 0 || started < 0) {
        error = QStringLiteral("%1: %2").arg(
            program, QString::fromLocal8Bit(std::strerror(failure != 0 ? failure : ECHILD)));
        return -1;
    }
    return started;
}

bool ProcessRuns(pid_t pid) {
    if (pid <= 0)
        return false;
    if (::kill(pid, 0) != 0 && errno != EPERM)
        return false;
    // A process that ended and waits to be reaped is a zombie ("Z" after the name in stat).
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray line = stat.readAll();
    const qsizetype close = line.lastIndexOf(')');
    return close < 0 || close + 2 >= line.size() || line.at(close + 2) != 'Z';
}

} // namespace vimbra
