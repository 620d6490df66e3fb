#pragma once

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

/// Reads one line from fd within the time; empty on timeout or end.
std::string readLine(int fd, int milliseconds);

} // namespace kaleidra::test
