#pragma once

#include <QByteArray>
#include <QStringList>
#include <string>
#include <sys/types.h>
#include <vector>

namespace kaleidra::test {

/// Starts a program with exactly this environment; it dies with the test process, whatever
/// ends that. With stdoutFd, its standard output comes through a pipe whose reading end is
/// put there; its errors go nowhere. -1 when it cannot be started.
pid_t spawnChild(const QStringList& argv, const std::vector<std::string>& environment,
                 int* stdoutFd = nullptr);

/// The test's own environment without the variables named (each as "NAME=").
std::vector<std::string> environmentWithout(const std::vector<std::string>& names);

/// Waits for a child to end, at most this long; true when it has (its status in status).
bool waitForChild(pid_t pid, int milliseconds, int* status = nullptr);

/// Closes a file descriptor.
void closeFd(int fd);

/// Reads one line from fd within the time; empty on timeout or end.
std::string readLine(int fd, int milliseconds);

/// Reads what is there on a non-blocking fd onto `seen`; whether `seen` now holds `text`.
bool outputHolds(int fd, QByteArray& seen, const char* text);

/// A private D-Bus session bus, started with the test's environment as it is (the services
/// it starts on demand inherit it); DBUS_SESSION_BUS_ADDRESS names it for this process and
/// whatever it starts next. It ends with the object, and its services with it.
class SessionBus {
public:
    SessionBus();
    ~SessionBus();
    SessionBus(const SessionBus&) = delete;
    SessionBus& operator=(const SessionBus&) = delete;
    bool isRunning() const { return !address_.isEmpty(); }
    QByteArray address() const { return address_; }

private:
    pid_t pid_ = 0;
    QByteArray address_;
    QByteArray previous_;
};

/// The real Kaleidra, its settings under `home`, started by a desktop's `spawn(argv, &fd)`;
/// its pid once it says it has started (`waitFor(predicate, ms)`), else 0, and it is ended by
/// `stop(pid)`.
template <typename Spawn, typename WaitFor, typename Stop>
pid_t startKaleidra(const QString& path, const QString& home, int milliseconds, Spawn spawn,
                    WaitFor waitFor, Stop stop) {
    qputenv("XDG_CONFIG_HOME", (home + QStringLiteral("/config")).toLocal8Bit());
    qputenv("XDG_DATA_HOME", (home + QStringLiteral("/data")).toLocal8Bit());
    int out = -1;
    const pid_t app = spawn(QStringList{path}, &out);
    if (app <= 0)
        return 0;
    QByteArray seen;
    const bool launched =
        waitFor([&] { return outputHolds(out, seen, "launched successfully"); }, milliseconds);
    closeFd(out);
    if (!launched) {
        stop(app);
        return 0;
    }
    return app;
}

} // namespace kaleidra::test
