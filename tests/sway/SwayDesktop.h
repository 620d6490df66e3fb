#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>
#include <sys/types.h>
#include <vector>

namespace kaleidra::test {

/// A private headless sway (the pixman renderer, no input devices) with its own runtime
/// folder, for one test run; programs started through it run on it. Sway refuses to run as
/// root: as root, it runs as nobody. Everything started is stopped by pid, also when a test
/// fails.
class SwayDesktop {
public:
    SwayDesktop() = default;
    SwayDesktop(const SwayDesktop&) = delete;
    SwayDesktop& operator=(const SwayDesktop&) = delete;
    ~SwayDesktop();

    /// Starts sway with one output of this size and these configuration lines; false with a
    /// reason when it does not come up.
    bool start(QString* error, QSize output = {1280, 800}, const QString& config = {});
    void stop();

    QString socketPath() const { return socket_; }
    QString waylandDisplay() const { return display_; }
    QString runtimeDir() const { return dir_.path(); }

    /// Starts a program on this sway (its Wayland display, runtime folder and IPC socket).
    pid_t spawn(const QStringList& argv, int* stdoutFd = nullptr);
    /// A foot terminal of this title that runs until it is stopped; its pid, or -1.
    pid_t startFoot(const QString& title);
    /// The real Kaleidra on this sway, its settings in `home`; its pid once it says it has
    /// started, else 0.
    pid_t startKaleidra(const QString& path, const QString& home, int milliseconds = 20000);
    bool waitForExit(pid_t pid, int milliseconds, int* status = nullptr);
    /// Ends a program started here (SIGTERM) and waits for it.
    void stopChild(pid_t pid);

    /// Polls the predicate, letting Qt deliver events, until it holds or the time is up.
    template <typename F> bool waitFor(F predicate, int milliseconds = 5000) const {
        QDeadlineTimer deadline(milliseconds);
        while (!predicate()) {
            if (deadline.hasExpired())
                return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            QThread::msleep(10);
        }
        return true;
    }

private:
    QTemporaryDir dir_;
    /// The runtime folder of the programs started here: sway's, or as root (sway then runs
    /// as nobody) one of root's own, since a program keeps its sockets only in its own user's
    /// folder; they reach sway's display by its full path.
    QTemporaryDir clientDir_;
    QString socket_;
    QString display_;
    std::vector<pid_t> children_; // oldest first; sway is the first
};

} // namespace kaleidra::test
