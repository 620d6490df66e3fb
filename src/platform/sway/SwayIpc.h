#pragma once

#include <QByteArray>
#include <QJsonDocument>
#include <QLocalSocket>
#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>

namespace kaleidra::platform::sway {

/// The message types of sway's IPC (the i3 protocol), and the events Kaleidra follows.
namespace ipc {
inline constexpr std::uint32_t kRunCommand = 0;
inline constexpr std::uint32_t kGetWorkspaces = 1;
inline constexpr std::uint32_t kSubscribe = 2;
inline constexpr std::uint32_t kGetOutputs = 3;
inline constexpr std::uint32_t kGetTree = 4;
inline constexpr std::uint32_t kGetConfig = 9;
inline constexpr std::uint32_t kEventBit = 0x80000000u;
inline constexpr std::uint32_t kWorkspaceEvent = kEventBit | 0;
inline constexpr std::uint32_t kWindowEvent = kEventBit | 3;
inline constexpr std::uint32_t kBindingEvent = kEventBit | 5;
inline constexpr std::uint32_t kShutdownEvent = kEventBit | 6;
/// A reply or event longer than this is a broken or hostile peer, not sway.
inline constexpr std::uint32_t kMaxPayload = 64u << 20;
} // namespace ipc

/// One message off the socket: its type and its JSON payload.
struct IpcMessage {
    std::uint32_t type = 0;
    QJsonDocument payload;
};

/// Takes whole messages off the front of a buffer of bytes read from the socket: nullopt
/// while the next one is incomplete. A header that is not sway's, a payload too long or not
/// JSON is an error: `broken` is set and the buffer can no longer be trusted.
std::optional<IpcMessage> takeMessage(QByteArray& buffer, bool& broken);
/// The bytes of a request.
QByteArray encodeMessage(std::uint32_t type, const QByteArray& payload);

/// A connection to sway's IPC socket (the path in SWAYSOCK). Requests are answered in turn,
/// waiting at most a bounded time; a connection that subscribed delivers events to its
/// handler on the thread it lives on, as they come.
class SwayIpc : public QObject {
    Q_OBJECT
public:
    /// How long a request waits for its reply.
    static constexpr int kReplyTimeoutMs = 2000;

    explicit SwayIpc(QString socketPath, QObject* parent = nullptr);
    ~SwayIpc() override;

    /// Connects; false when there is no sway at the path.
    bool open();
    bool isOpen() const { return socket_.state() == QLocalSocket::ConnectedState; }

    /// Sends a request and waits for its reply; nullopt when there was none (no connection,
    /// a timeout, a broken message).
    std::optional<QJsonDocument> request(std::uint32_t type, const QByteArray& payload = {});
    /// Runs sway commands ("[con_id=5] focus"); true when sway says every one succeeded.
    bool runCommand(const QString& command);

    /// Subscribes to events (names as sway knows them: "window", "workspace", "binding");
    /// from then on this connection only delivers events.
    bool subscribe(const QStringList& events, std::function<void(const IpcMessage&)> handler);

signals:
    /// The connection ended (sway quit, or a broken message).
    void closed();

private:
    void readEvents();

    QString path_;
    QLocalSocket socket_;
    QByteArray buffer_;
    std::function<void(const IpcMessage&)> onEvent_;
};

} // namespace kaleidra::platform::sway
