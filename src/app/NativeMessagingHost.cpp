#include "app/NativeMessagingHost.h"

#include "app/SingleInstance.h"

#include <QByteArray>
#include <QLocalSocket>
#include <cerrno>
#include <poll.h>
#include <unistd.h>

namespace kaleidra {

namespace {
constexpr int kRetryMs = 1000; // how often a Kaleidra that is not running yet is looked for

bool writeAll(int fd, const char* data, qsizetype size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, std::size_t(size));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= n;
    }
    return true;
}

/// Waits for the browser to close our input or for `ms`; true while the browser is there.
bool browserStays(int ms) {
    pollfd in{STDIN_FILENO, POLLIN, 0};
    const int ready = ::poll(&in, 1, ms);
    if (ready <= 0)
        return true;
    // Until Kaleidra is there, the extension has nothing to say: input now is its end.
    char discard[4096];
    return ::read(STDIN_FILENO, discard, sizeof discard) > 0;
}
} // namespace

int runNativeMessagingHost() {
    // The browser started us: it is our parent, and Kaleidra finds its windows by it.
    const QByteArray greeting = QByteArray(SingleInstance::kExtensionGreeting) + ' ' +
                                QByteArray::number(qint64(::getppid())) + '\n';
    QLocalSocket kaleidra;
    for (;;) {
        kaleidra.connectToServer(SingleInstance::serverName());
        if (kaleidra.waitForConnected(kRetryMs))
            break;
        kaleidra.abort();
        if (!browserStays(kRetryMs))
            return 0;
    }
    if (!writeAll(int(kaleidra.socketDescriptor()), greeting.constData(), greeting.size()))
        return 1;
    // Both ways, unchanged, until one side ends.
    const int link = int(kaleidra.socketDescriptor());
    pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {link, POLLIN, 0}};
    char buffer[65536];
    for (;;) {
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return 1;
        }
        for (int i = 0; i < 2; ++i) {
            if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return 0;
            if (!writeAll(i == 0 ? link : STDOUT_FILENO, buffer, n))
                return 0;
        }
    }
}

} // namespace kaleidra
