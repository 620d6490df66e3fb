/*
 * Frames sway's IPC protocol over a QLocalSocket. encodeMessage writes the magic, the payload
 * length and the type in host byte order, followed by the payload, and takeMessage parses whole
 * messages off the front of a buffer. A SwayIpc serves either blocking requests with replies or,
 * once subscribed, events through readEvents, with buffer_ holding partial bytes in both modes.
 * Broken framing aborts the socket and drops the buffer.
 */
#include "platform/sway/SwayIpc.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <cstring>

namespace kaleidra::platform::sway {

namespace {
constexpr char kMagic[] = "i3-ipc";
constexpr qsizetype kMagicSize = 6;
// The header is the 6 magic bytes and two 32-bit words, 14 bytes in all.
constexpr qsizetype kHeaderSize = kMagicSize + 8;

std::uint32_t readWord(const char* at) {
    std::uint32_t value = 0;
    // Copying through memcpy reads the word from any alignment.
    std::memcpy(&value, at, sizeof value); // the protocol's words are in the host's order
    return value;
}
} // namespace

QByteArray encodeMessage(std::uint32_t type, const QByteArray& payload) {
    QByteArray bytes(kMagic, kMagicSize);
    const auto length = static_cast<std::uint32_t>(payload.size());
    // The length comes before the type, as the header requires.
    bytes.append(reinterpret_cast<const char*>(&length), sizeof length);
    bytes.append(reinterpret_cast<const char*>(&type), sizeof type);
    bytes.append(payload);
    return bytes;
}

std::optional<IpcMessage> takeMessage(QByteArray& buffer, bool& broken) {
    if (buffer.size() < kHeaderSize) {
        // Only the bytes present are compared with the magic, so a wrong start is caught before a
        // whole header arrives, while a correct prefix waits for more.
        broken = broken ||
                 (!buffer.isEmpty() &&
                  std::memcmp(buffer.constData(), kMagic,
                              static_cast<std::size_t>(std::min(buffer.size(), kMagicSize))) != 0);
        return std::nullopt;
    }
    if (std::memcmp(buffer.constData(), kMagic, kMagicSize) != 0) {
        broken = true;
        return std::nullopt;
    }
    const std::uint32_t length = readWord(buffer.constData() + kMagicSize);
    const std::uint32_t type = readWord(buffer.constData() + kMagicSize + 4);
    // Checked before waiting for the payload, so a huge announced length cannot make the buffer
    // grow while it waits.
    if (length > ipc::kMaxPayload) {
        broken = true;
        return std::nullopt;
    }
    // For example, a length of 100 with 50 payload bytes buffered waits for more.
    if (buffer.size() - kHeaderSize < static_cast<qsizetype>(length))
        return std::nullopt;
    QJsonParseError error{};
    IpcMessage message{type, QJsonDocument::fromJson(buffer.mid(kHeaderSize, length), &error)};
    // The message is removed even when its JSON is bad; broken is set anyway.
    buffer.remove(0, kHeaderSize + length);
    if (error.error != QJsonParseError::NoError) {
        broken = true;
        return std::nullopt;
    }
    return message;
}

SwayIpc::SwayIpc(QString socketPath, QObject* parent)
    : QObject(parent), path_(std::move(socketPath)) {
    connect(&socket_, &QLocalSocket::disconnected, this, &SwayIpc::closed);
}

SwayIpc::~SwayIpc() { socket_.abort(); }

bool SwayIpc::open() {
    if (isOpen())
        return true;
    if (path_.isEmpty())
        return false;
    socket_.connectToServer(path_);
    return socket_.waitForConnected(kReplyTimeoutMs);
}

std::optional<QJsonDocument> SwayIpc::request(std::uint32_t type, const QByteArray& payload) {
    // A subscribed connection only delivers events, so requests on it are refused.
    if (onEvent_ || !open())
        return std::nullopt;
    socket_.write(encodeMessage(type, payload));
    if (!socket_.waitForBytesWritten(kReplyTimeoutMs))
        return std::nullopt;
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < kReplyTimeoutMs) {
        bool broken = false;
        if (auto message = takeMessage(buffer_, broken)) {
            if (message->type == type)
                return message->payload;
            // Replies of another type are dropped, for example one that arrives after its own
            // request timed out.
            continue; // not ours: a reply nobody waits for any more
        }
        if (broken) {
            socket_.abort();
            buffer_.clear();
            return std::nullopt;
        }
        // Only the remaining time is waited, so the whole request stays within kReplyTimeoutMs.
        if (!socket_.waitForReadyRead(static_cast<int>(kReplyTimeoutMs - waited.elapsed())))
            return std::nullopt;
        buffer_.append(socket_.readAll());
    }
    return std::nullopt;
}

bool SwayIpc::runCommand(const QString& command) {
    const auto reply = request(ipc::kRunCommand, command.toUtf8());
    // An empty result array counts as failure, and so does any command whose result lacks success
    // true.
    if (!reply || !reply->isArray() || reply->array().isEmpty())
        return false;
    for (const QJsonValue& result : reply->array())
        if (!result.toObject().value(QLatin1String("success")).toBool())
            return false;
    return true;
}

bool SwayIpc::subscribe(const QStringList& events, std::function<void(const IpcMessage&)> handler) {
    const auto reply =
        request(ipc::kSubscribe, QJsonDocument(QJsonArray::fromStringList(events)).toJson());
    // The handler is installed only after sway confirms the subscription.
    if (!reply || !reply->object().value(QLatin1String("success")).toBool())
        return false;
    onEvent_ = std::move(handler);
    connect(&socket_, &QLocalSocket::readyRead, this, &SwayIpc::readEvents);
    // Events that arrived in the same read as the reply are already in buffer_ and would otherwise
    // wait for the next readyRead.
    readEvents(); // what came with the reply
    return true;
}

void SwayIpc::readEvents() {
    buffer_.append(socket_.readAll());
    bool broken = false;
    // Stops at the first incomplete or broken message; every whole message before it reaches the
    // handler.
    while (auto message = takeMessage(buffer_, broken))
        if (onEvent_)
            onEvent_(*message);
    if (broken) {
        buffer_.clear();
        socket_.abort();
    }
}

} // namespace kaleidra::platform::sway
