/*
 * Helpers for tests that run real programs as child processes. spawnChild forks and execs with a
 * chosen environment, optionally piping the child's stdout back; environmentWithout builds that
 * environment from this process's own; and waitForChild, readLine and outputHolds watch the child
 * without blocking for long. SessionBus uses them to start a private dbus-daemon, read the address
 * it prints and point DBUS_SESSION_BUS_ADDRESS at it. On destruction it stops the daemon and puts
 * the earlier value back.
 */
#include "Children.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kaleidra::test {

pid_t spawnChild(const QStringList& argv, const std::vector<std::string>& environment,
                 int* stdoutFd) {
    int pipeFds[2] = {-1, -1};
    // Without stdoutFd the child keeps this process's stdout; a failed pipe returns -1 before any
    // fork.
    if (stdoutFd && ::pipe(pipeFds) != 0)
        return -1;
    // Everything the child needs is prepared here: between fork and exec only
    // async-signal-safe calls are allowed (other threads may hold the allocator's lock).
    std::vector<std::string> args;
    for (const QString& a : argv)
        args.push_back(a.toStdString());
    std::vector<std::string> env = environment;
    std::vector<char*> cenv;
    for (auto& e : env)
        cenv.push_back(e.data());
    cenv.push_back(nullptr);
    std::vector<char*> cargs;
    for (auto& a : args)
        cargs.push_back(a.data());
    cargs.push_back(nullptr);
    // Taken before fork, so the child can tell whether its parent has already exited.
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid == 0) {
        // The child dies with the test process, whatever ends it.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // If the parent died before prctl took effect, the death signal would never come, so the
        // child exits with 127.
        if (::getppid() != parent)
            ::_exit(127);
        if (stdoutFd) {
            ::dup2(pipeFds[1], STDOUT_FILENO);
            ::close(pipeFds[0]);
            ::close(pipeFds[1]);
        }
        // stderr goes to /dev/null when that can be opened; otherwise the child keeps the
        // parent's.
        const int devnull = ::open("/dev/null", O_WRONLY);
        if (devnull >= 0)
            ::dup2(devnull, STDERR_FILENO);
        ::execvpe(cargs[0], cargs.data(), cenv.data());
        ::_exit(127);
    }
    if (stdoutFd) {
        ::close(pipeFds[1]);
        *stdoutFd = pipeFds[0];
    }
    return pid;
}

std::vector<std::string> environmentWithout(const std::vector<std::string>& names) {
    std::vector<std::string> env;
    // Drops each NAME=value entry whose text starts with one of the names; the match is a plain
    // prefix, so PATH also drops PATHX, and an empty list keeps everything.
    for (char** e = environ; *e; ++e) {
        bool dropped = false;
        for (const auto& name : names)
            dropped = dropped || std::strncmp(*e, name.c_str(), name.size()) == 0;
        if (!dropped)
            env.emplace_back(*e);
    }
    return env;
}

bool waitForChild(pid_t pid, int milliseconds, int* status) {
    // Polls every 10 ms; ECHILD also counts as finished, since there is then no such child left to
    // wait for.
    for (int waited = 0; waited <= milliseconds; waited += 10) {
        const pid_t r = ::waitpid(pid, status, WNOHANG);
        if (r == pid || (r < 0 && errno == ECHILD))
            return true;
        ::usleep(10 * 1000);
    }
    return false;
}

std::string readLine(int fd, int milliseconds) {
    std::string line;
    // Reads one byte at a time so nothing past the newline leaves the pipe; waited grows by 50 on
    // every loop, even one that reads a byte, so a budget of 10000 allows 200 loops.
    for (int waited = 0; waited < milliseconds;) {
        pollfd p{fd, POLLIN, 0};
        const int ready = ::poll(&p, 1, 50);
        waited += 50;
        if (ready <= 0)
            continue;
        char ch;
        const ssize_t n = ::read(fd, &ch, 1);
        if (n <= 0)
            return line;
        if (ch == '\n')
            return line;
        line.push_back(ch);
    }
    // A timeout returns empty and drops any partial line, while end of file returns what was read.
    return {};
}

bool outputHolds(int fd, QByteArray& seen, const char* text) {
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    char buffer[512];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;)
        seen.append(buffer, n);
    // seen accumulates across calls, so text split over two reads is still found.
    return seen.contains(text);
}

void closeFd(int fd) { ::close(fd); }

// previous_ keeps the caller's address, or empty if it was unset, for the destructor to restore.
SessionBus::SessionBus() : previous_(qgetenv("DBUS_SESSION_BUS_ADDRESS")) {
    int out = -1;
    pid_ = spawnChild({QStringLiteral("dbus-daemon"), QStringLiteral("--session"),
                       QStringLiteral("--nofork"), QStringLiteral("--nopidfile"),
                       QStringLiteral("--print-address=1")},
                      environmentWithout({}), &out);
    if (pid_ <= 0)
        return;
    // --print-address=1 sends the address to stdout, which is the pipe; if it comes back empty,
    // the environment is left unchanged.
    address_ = QByteArray::fromStdString(readLine(out, 10000)).trimmed();
    closeFd(out);
    if (!address_.isEmpty())
        qputenv("DBUS_SESSION_BUS_ADDRESS", address_);
}

// Sends SIGTERM and waits up to 5 s; an address that was unset before is removed rather than set
// to empty.
SessionBus::~SessionBus() {
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        waitForChild(pid_, 5000);
    }
    if (previous_.isEmpty())
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    else
        qputenv("DBUS_SESSION_BUS_ADDRESS", previous_);
}

} // namespace kaleidra::test
