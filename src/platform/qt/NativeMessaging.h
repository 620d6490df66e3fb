#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <deque>
#include <optional>
#include <vector>

/// The browsers' native messaging framing: each message is a JSON object in UTF-8, preceded
/// by its length as a 32-bit integer in the machine's byte order. Whatever arrives is data
/// from another program: sizes are bounded, the JSON is parsed strictly, and the first
/// fault ends the stream (a browser starts a new host for the next connection).
namespace kaleidra::platform::nativemessaging {

/// The largest message either side sends: a tab list of a few thousand tabs fits.
inline constexpr quint32 kMaxMessageBytes = 4u << 20;

/// The frame for one message; nullopt when it would be larger than `maxBytes`.
std::optional<QByteArray> encode(const QJsonObject& message, quint32 maxBytes = kMaxMessageBytes);

/// Cuts a byte stream into messages. Bytes may arrive in any pieces (a length split over
/// two reads, several messages in one). After a fault it takes nothing more.
class FrameReader {
public:
    explicit FrameReader(quint32 maxBytes = kMaxMessageBytes) : maxBytes_(maxBytes) {}

    /// Takes the next bytes of the stream; false once the stream is at fault.
    bool feed(const QByteArray& bytes);
    /// The next whole message, in order; nullopt when none is complete yet.
    std::optional<QJsonObject> next();
    /// Why the stream was given up: an oversized or empty length, a message that is not a
    /// JSON object in valid UTF-8, or one without a known "type". Empty while all is well.
    const QString& error() const { return error_; }
    /// Bytes of an incomplete message waiting for the rest.
    qsizetype pending() const { return buffer_.size(); }

private:
    bool fail(const QString& why);

    quint32 maxBytes_;
    QByteArray buffer_;
    std::deque<QJsonObject> messages_;
    QString error_;
};

/// The message types the extension and Kaleidra exchange; anything else is a fault.
bool isKnownType(const QString& type);

} // namespace kaleidra::platform::nativemessaging
