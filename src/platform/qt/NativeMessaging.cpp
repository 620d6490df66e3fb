/*
 * Implements native messaging frames. encode serialises a JSON object compactly and prefixes its
 * byte length in host byte order. FrameReader does the reverse over a stream, buffering partial
 * input and queueing each complete, validated message for next. feed parses as many frames as the
 * buffer holds. The first bad frame goes through fail, which records the reason, drops the buffer
 * and makes every later feed return false; messages queued before the fault stay readable through
 * next.
 */
#include "platform/qt/NativeMessaging.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <cstring>

namespace kaleidra::platform::nativemessaging {

bool isKnownType(const QString& type) {
    // Kaleidra to the extension: list, select, close. The extension to Kaleidra: hello (who
    // it is), tabs (a list, asked for or not), done (a select or close carried out).
    for (const char* known : {"hello", "list", "tabs", "select", "close", "done"})
        if (type == QLatin1String(known))
            return true;
    return false;
}

std::optional<QByteArray> encode(const QJsonObject& message, quint32 maxBytes) {
    const QByteArray json = QJsonDocument(message).toJson(QJsonDocument::Compact);
    // Compared in 64 bits so that a size past quint32's range cannot slip under the limit.
    if (static_cast<quint64>(json.size()) > maxBytes)
        return std::nullopt;
    const auto length = static_cast<quint32>(json.size());
    // The frame starts with four bytes for the length; a 12-byte JSON text therefore gives a
    // 16-byte frame.
    QByteArray frame(sizeof length, Qt::Uninitialized);
    std::memcpy(frame.data(), &length, sizeof length); // the machine's byte order
    return frame + json;
}

bool FrameReader::fail(const QString& why) {
    // Only the first reason is kept, and clearing the buffer frees any partial message.
    if (error_.isEmpty())
        error_ = why;
    buffer_.clear();
    return false;
}

bool FrameReader::feed(const QByteArray& bytes) {
    if (!error_.isEmpty())
        return false;
    buffer_.append(bytes);
    // The loop takes every frame that arrived in one read; with fewer than four bytes buffered it
    // waits for the rest of the length.
    while (buffer_.size() >= 4) {
        quint32 length = 0;
        std::memcpy(&length, buffer_.constData(), sizeof length);
        if (length == 0)
            return fail(QStringLiteral("an empty message"));
        if (length > maxBytes_)
            return fail(
                QStringLiteral("a message of %1 bytes, more than %2").arg(length).arg(maxBytes_));
        // The sum is widened so that 4 + length cannot overflow. Example: a length of 10 with 9
        // body bytes buffered returns true and keeps all 13 bytes for the next feed.
        if (static_cast<quint64>(buffer_.size()) < 4ull + length)
            return true; // the rest is still on its way
        const QByteArray json = buffer_.mid(4, length);
        // The frame is removed before it is validated; a bad one still ends the stream through
        // fail.
        buffer_.remove(0, 4 + length);
        QJsonParseError parse{};
        const QJsonDocument doc = QJsonDocument::fromJson(json, &parse);
        if (parse.error != QJsonParseError::NoError)
            return fail(QStringLiteral("a message that is not JSON: ") + parse.errorString());
        if (!doc.isObject())
            return fail(QStringLiteral("a message that is not a JSON object"));
        const QJsonObject message = doc.object();
        const QJsonValue type = message.value(QLatin1String("type"));
        // A missing "type" gives an undefined value, which is not a string and so fails here.
        if (!type.isString() || !isKnownType(type.toString()))
            return fail(QStringLiteral("a message of unknown type"));
        messages_.push_back(message);
    }
    return true;
}

std::optional<QJsonObject> FrameReader::next() {
    if (messages_.empty())
        return std::nullopt;
    QJsonObject message = std::move(messages_.front());
    messages_.pop_front();
    return message;
}

} // namespace kaleidra::platform::nativemessaging
