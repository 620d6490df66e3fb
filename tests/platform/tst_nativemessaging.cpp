/*
 * Tests FrameReader and encode for native messaging frames, each a 4-byte length in host byte
 * order followed by that many bytes of JSON. The reader is fed bytes in any chunking and hands out
 * each complete message as a JSON object through next(). It rejects oversized lengths, empty
 * bodies, non-JSON, non-objects and unknown types with an error text. After the first fault it
 * refuses further input and holds nothing pending. Objects made by encode are read back unchanged,
 * and encode declines messages larger than a given byte bound.
 */
#include "platform/qt/NativeMessaging.h"

#include <QJsonArray>
#include <QtTest>
#include <cstring>

using namespace kaleidra::platform::nativemessaging;

namespace {
/// A frame by hand: the length in the machine's byte order, then the bytes as they are.
QByteArray frame(const QByteArray& body, std::optional<quint32> claimedLength = {}) {
    // A claimed length lets a frame lie about its body; for example, frame("x", 0xffffffff) is 5
    // bytes that announce a body of 4294967295 bytes.
    const quint32 length = claimedLength.value_or(static_cast<quint32>(body.size()));
    QByteArray out(4, Qt::Uninitialized);
    // The raw copy keeps the machine's own byte order, the same order the reader must use to
    // decode the length.
    std::memcpy(out.data(), &length, 4);
    return out + body;
}
} // namespace

class TestNativeMessaging : public QObject {
    Q_OBJECT

private slots:
    void streams_data() {
        QTest::addColumn<QByteArray>("stream");
        QTest::addColumn<int>("chunk"); // bytes fed at a time; 0: all at once
        QTest::addColumn<QStringList>("types");
        QTest::addColumn<QString>("error"); // how the error starts; empty: none
        const QByteArray hello = frame(R"({"type":"hello","browser":"Chromium"})");
        const QByteArray tabs = frame(R"({"type":"tabs","tabs":[]})");
        QTest::newRow("one message") << hello << 0 << QStringList{"hello"} << "";
        QTest::newRow("a byte at a time")
            << hello + tabs << 1 << QStringList{"hello", "tabs"} << "";
        // Two-byte chunks split the 4-byte length across two feeds, so the reader must hold a
        // partial header between calls.
        QTest::newRow("the length split") << hello << 2 << QStringList{"hello"} << "";
        QTest::newRow("two in one read") << hello + tabs << 0 << QStringList{"hello", "tabs"} << "";
        // Without its last byte the frame stays incomplete, which yields no message and no error,
        // because the reader waits for more.
        QTest::newRow("incomplete") << hello.left(hello.size() - 1) << 0 << QStringList{} << "";
        QTest::newRow("oversized length")
            << frame("{}", kMaxMessageBytes + 1) << 0 << QStringList{} << "a message of";
        // With 3-byte chunks, the header is complete after the second feed, when only 1 body byte
        // has come, so the oversized length must be refused from the header alone.
        QTest::newRow("huge length, few bytes")
            << frame("x", 0xffffffffu) << 3 << QStringList{} << "a message of";
        QTest::newRow("empty") << frame("") << 0 << QStringList{} << "an empty message";
        QTest::newRow("not JSON") << frame("{\"type\":") << 0 << QStringList{}
                                  << "a message that is not JSON";
        QTest::newRow("not an object")
            << frame(R"(["tabs"])") << 0 << QStringList{} << "a message that is not a JSON object";
        QTest::newRow("invalid UTF-8") << frame("{\"type\":\"tabs\",\"x\":\"\xff\xfe\"}") << 0
                                       << QStringList{} << "a message that is not JSON";
        QTest::newRow("unknown type") << frame(R"({"type":"eval","code":"x"})") << 0
                                      << QStringList{} << "a message of unknown type";
        QTest::newRow("no type") << frame(R"({"tabs":[]})") << 0 << QStringList{}
                                 << "a message of unknown type";
        QTest::newRow("type not text")
            << frame(R"({"type":7})") << 0 << QStringList{} << "a message of unknown type";
        // The message before the bad frame stays readable through next(), but the one after it is
        // never decoded.
        QTest::newRow("good, then bad, then good")
            << hello + frame("nonsense") + tabs << 0 << QStringList{"hello"}
            << "a message that is not JSON";
    }

    void streams() {
        QFETCH(QByteArray, stream);
        QFETCH(int, chunk);
        QFETCH(QStringList, types);
        QFETCH(QString, error);
        FrameReader reader;
        bool ok = true;
        // Chunk 0 feeds the whole stream once; otherwise the stream is fed in slices of chunk
        // bytes, and feeding stops at the first feed that returns false.
        if (chunk == 0) {
            ok = reader.feed(stream);
        } else {
            for (qsizetype i = 0; i < stream.size() && ok; i += chunk)
                ok = reader.feed(stream.mid(i, chunk));
        }
        QStringList got;
        while (auto message = reader.next())
            got << message->value("type").toString();
        QCOMPARE(got, types);
        // feed returns false exactly when a fault was expected, so every faulty row must be caught
        // by a feed call and not only by next().
        QCOMPARE(ok, error.isEmpty());
        QVERIFY2(error.isEmpty() ? reader.error().isEmpty() : reader.error().startsWith(error),
                 qPrintable(reader.error()));
        if (!error.isEmpty()) {
            // At fault, the stream takes nothing more and holds nothing.
            QVERIFY(!reader.feed(frame(R"({"type":"hello"})")));
            QVERIFY(!reader.next());
            QCOMPARE(reader.pending(), 0);
        }
    }

    void encodedMessagesReadBack() {
        QJsonObject tab{{"id", 12},
                        {"title", QStringLiteral("Tëst — \"quoted\" <b>")},
                        {"url", "https://example.org/?q=1"}};
        QJsonObject message{{"type", "tabs"}, {"tabs", QJsonArray{tab}}};
        // encode returns an empty optional when it declines a message, so it is checked before
        // being dereferenced.
        const auto bytes = encode(message);
        QVERIFY(bytes);
        FrameReader reader;
        QVERIFY(reader.feed(*bytes));
        // The round trip covers non-ASCII text, escaped quotes and angle brackets, which must come
        // back byte for byte as the same object.
        QCOMPARE(reader.next(), std::optional<QJsonObject>(message));
        // Larger than the bound: not sent at all.
        QJsonObject big{{"type", "tabs"}, {"blob", QString(200, QLatin1Char('x'))}};
        // The 200-character blob alone exceeds the 100-byte bound passed as the second argument.
        QVERIFY(!encode(big, 100));
    }
};

QTEST_GUILESS_MAIN(TestNativeMessaging)
#include "tst_nativemessaging.moc"
