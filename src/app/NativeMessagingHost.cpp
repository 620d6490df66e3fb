#include "app/NativeMessagingHost.h"

#include "app/SingleInstance.h"
#include "platform/qt/NativeMessaging.h"

#include <QByteArray>
#include <QLoggingCategory>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace {
Q_LOGGING_CATEGORY(lcHost, "kaleidra.host")
} // namespace

namespace kaleidra {

namespace {
constexpr int kRetryMs = 250; // how often a Kaleidra that is not listening is looked for
/// Past this much unsent in one direction, the other side is not read until it drains.
constexpr qsizetype kMaxPending = 2 * qsizetype(platform::nativemessaging::kMaxMessageBytes);

qint64 nowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

/// Cuts a byte stream into whole native messaging frames (a length in the machine's byte
/// order, then that many bytes), so that a frame is relayed whole or not at all.
class Frames {
public:
    /// Takes what was read; appends each completed frame, header and all, to `out` (or
    /// drops it when out is null). False when a frame claims more than any may have.
    bool feed(const char* data, qsizetype size, QByteArray* out) {
        buffer_.append(data, size);
        qsizetype at = 0;
        while (buffer_.size() - at >= 4) {
            quint32 length = 0;
            std::memcpy(&length, buffer_.constData() + at, 4);
            if (length > platform::nativemessaging::kMaxMessageBytes)
                return false;
            if (buffer_.size() - at < 4 + qsizetype(length))
                break;
            if (out)
                out->append(buffer_.constData() + at, 4 + qsizetype(length));
            at += 4 + qsizetype(length);
        }
        buffer_.remove(0, at);
        return true;
    }
    void clear() { buffer_.clear(); }

private:
    QByteArray buffer_;
};

enum class Io { Ok, Closed };

/// Reads what is there; Closed at the end or on an error other than "nothing yet".
Io readSome(int fd, char* buffer, qsizetype capacity, qsizetype* got) {
    *got = 0;
    for (;;) {
        const ssize_t n = ::read(fd, buffer, std::size_t(capacity));
        if (n > 0) {
            *got = n;
            return Io::Ok;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return Io::Ok;
        return Io::Closed;
    }
}

/// Writes as much of `pending` as the descriptor takes now and drops it from there; a full
/// pipe or socket is no error, only a closed or failed one is.
Io writeSome(int fd, QByteArray& pending) {
    qsizetype sent = 0;
    while (sent < pending.size()) {
        const ssize_t n =
            ::write(fd, pending.constData() + sent, std::size_t(pending.size() - sent));
        if (n > 0) {
            sent += n;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            break;
        return Io::Closed;
    }
    pending.remove(0, sent);
    return Io::Ok;
}
} // namespace

int runNativeMessagingHost() {
    // The browser started us: it is our parent, and Kaleidra finds its windows by it.
    const QByteArray greeting = QByteArray(SingleInstance::kExtensionGreeting) + ' ' +
                                QByteArray::number(qint64(::getppid())) + '\n';
    int link = -1;      // to Kaleidra, while it is there
    qint64 nextTry = 0; // when to look for Kaleidra again
    Frames fromBrowser, fromKaleidra;
    QByteArray toKaleidra, toBrowser;
    bool toldOfDistrust = false;
    static char buffer[65536];

    auto lose = [&] {
        // Kaleidra ended (a restart, say): what was on its way is void, and whatever frame
        // it was writing is never half passed on. The next Kaleidra greets the extension
        // anew, which answers with its tabs.
        ::close(link);
        link = -1;
        toKaleidra.clear();
        fromKaleidra.clear();
        nextTry = nowMs() + kRetryMs;
    };

    for (;;) {
        if (link < 0 && nowMs() >= nextTry) {
            SingleInstance::Reached failure = SingleInstance::Reached::NoneRuns;
            QString why;
            const int fd = SingleInstance::connectToRunning(&failure, &why);
            if (fd >= 0) {
                ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
                link = fd;
                toKaleidra = greeting;
            } else {
                if (failure == SingleInstance::Reached::NotTrusted && !toldOfDistrust)
                    qCWarning(lcHost, "%s", qPrintable(why));
                toldOfDistrust = toldOfDistrust || failure == SingleInstance::Reached::NotTrusted;
                nextTry = nowMs() + kRetryMs;
            }
        }
        pollfd fds[3] = {{STDIN_FILENO, short(toKaleidra.size() < kMaxPending ? POLLIN : 0), 0},
                         {STDOUT_FILENO, short(toBrowser.isEmpty() ? 0 : POLLOUT), 0},
                         {link,
                          short((toBrowser.size() < kMaxPending ? POLLIN : 0) |
                                (toKaleidra.isEmpty() ? 0 : POLLOUT)),
                          0}};
        const int timeout = link < 0 ? int(std::max<qint64>(0, nextTry - nowMs())) : -1;
        if (::poll(fds, link < 0 ? 2 : 3, timeout) < 0) {
            if (errno == EINTR)
                continue;
            return 1;
        }
        // The browser: its end is ours; its frames go to Kaleidra, or nowhere while it is
        // away (the extension's news is stale by the time one is back).
        if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
            qsizetype n = 0;
            if (readSome(STDIN_FILENO, buffer, sizeof buffer, &n) == Io::Closed)
                return 0;
            if (!fromBrowser.feed(buffer, n, link >= 0 ? &toKaleidra : nullptr)) {
                qCWarning(lcHost,
                          "the browser sent a message longer than %u bytes; the relay ends.",
                          platform::nativemessaging::kMaxMessageBytes);
                return 1;
            }
        }
        if ((fds[1].revents & (POLLOUT | POLLERR | POLLHUP)) &&
            writeSome(STDOUT_FILENO, toBrowser) == Io::Closed)
            return 0;
        if (link < 0)
            continue;
        if ((fds[2].revents & POLLOUT) && writeSome(link, toKaleidra) == Io::Closed) {
            lose();
            continue;
        }
        if (fds[2].revents & (POLLIN | POLLHUP | POLLERR)) {
            qsizetype n = 0;
            if (readSome(link, buffer, sizeof buffer, &n) == Io::Closed ||
                !fromKaleidra.feed(buffer, n, &toBrowser))
                lose();
        }
    }
}

} // namespace kaleidra
