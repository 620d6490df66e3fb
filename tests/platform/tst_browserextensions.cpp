/*
 * Exercises BrowserExtensions against a browser extension played by the test over a real
 * QLocalServer socket. Each test starts with a fresh hub and server; connectExtension opens a
 * client, hands the server's end to the hub with a pid, waits for the hub's first message and
 * answers with a hello naming the browser. Messages in both directions use the native-messaging
 * framing, a four-byte length followed by JSON, and nextMessage pumps the event loop while it
 * reads, so the hub, on the same thread, can write. The static readTabs, listingOf and resolve are
 * also tested directly, without a socket.
 */
#include "platform/qt/BrowserExtensions.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLocalServer>
#include <QLocalSocket>
#include <QtTest>
#include <cstring>
#include <thread>

using namespace kaleidra::platform;
namespace nm = kaleidra::platform::nativemessaging;
using Tab = BrowserExtensions::Tab;

namespace {
// Frames raw bytes by hand, with the length in host byte order, so tests can send bodies that are
// not valid JSON objects.
QByteArray frame(const QByteArray& body) {
    const auto length = static_cast<quint32>(body.size());
    QByteArray out(4, Qt::Uninitialized);
    std::memcpy(out.data(), &length, 4);
    return out + body;
}

QByteArray frame(const QJsonObject& message) { return *nm::encode(message); }

QJsonObject tabJson(double id, double window, int index, const char* title, double last = 0) {
    return {{"id", id},
            {"windowId", window},
            {"index", index},
            {"title", title},
            {"url", QStringLiteral("https://e.org/") + title},
            {"active", false},
            {"lastAccessed", last}};
}

// Renders a listing as "title wN tM" lines, so order and numbering compare as plain strings.
QStringList listed(const TabListing& listing) {
    QStringList lines;
    for (const auto& t : listing.tabs)
        lines << QStringLiteral("%1 w%2 t%3").arg(t.title).arg(t.window).arg(t.tab);
    return lines;
}
} // namespace

/// The extensions' side in Kaleidra, against an extension played by the test over a real
/// local socket: what it reports is listed, requests reach it and wait for its answer, and
/// anything malformed ends its connection only.
class TestBrowserExtensions : public QObject {
    Q_OBJECT

    QLocalServer server_;
    std::unique_ptr<BrowserExtensions> hub_;

    /// A connected extension: the test's end of the socket, whose other end the hub took.
    std::unique_ptr<QLocalSocket> connectExtension(const char* browser, qint64 pid = 4242) {
        auto client = std::make_unique<QLocalSocket>();
        client->connectToServer(server_.serverName());
        // Both ends must see the connection; on a timeout the empty pointer makes the caller's
        // QVERIFY fail.
        if (!client->waitForConnected(2000) || !server_.waitForNewConnection(2000))
            return {};
        // The pid passed here is what browserPid later reports for this browser.
        hub_->accept(server_.nextPendingConnection(), pid);
        // Kaleidra speaks first.
        nm::FrameReader reader;
        if (!nextMessage(*client, reader))
            return {};
        client->write(frame(QJsonObject{{"type", "hello"}, {"browser", browser}}));
        client->flush();
        return client;
    }

    /// The next message Kaleidra sends, within two seconds.
    static std::optional<QJsonObject> nextMessage(QLocalSocket& client, nm::FrameReader& reader) {
        // Up to two seconds in 10 ms rounds: events run first so the hub's queued writes go out,
        // then whatever arrived is fed to the reader, which may hold a partial frame from one
        // round to the next.
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 2000) {
            if (auto message = reader.next())
                return message;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            client.waitForReadyRead(10);
            reader.feed(client.readAll());
        }
        return std::nullopt;
    }

    void report(QLocalSocket& client, const QJsonArray& tabs) {
        client.write(frame(QJsonObject{{"type", "tabs"}, {"tabs", tabs}}));
        client.flush();
    }

private slots:
    void init() {
        // A fresh hub per test, so connections and listings from one test never carry into the
        // next.
        hub_ = std::make_unique<BrowserExtensions>(1500);
        // Removes a socket name left behind by an earlier run, which would otherwise make listen
        // fail.
        QLocalServer::removeServer("kaleidra-test-extensions");
        QVERIFY(server_.listen("kaleidra-test-extensions"));
    }

    void cleanup() {
        hub_.reset();
        server_.close();
    }

    void listingsFollowTheReports() {
        int changes = 0;
        hub_->onTabsChanged([&] { ++changes; });
        auto chromium = connectExtension("Chromium", 77);
        QVERIFY(chromium);
        QVERIFY(!hub_->listTabs("Chromium").ok()); // said hello, no tabs yet
        // Window 9 holds A and B, window 3 holds C.
        report(*chromium, {tabJson(5, 9, 0, "A"), tabJson(6, 9, 1, "B"), tabJson(7, 3, 0, "C")});
        // The report travels asynchronously, so the check retries until the hub has read it;
        // changes counts the callback, once by now.
        QTRY_VERIFY(hub_->listTabs("Chromium").ok());
        QCOMPARE(changes, 1);
        // Windows numbered by their ids: 3 is the first.
        QCOMPARE(listed(hub_->listTabs("Chromium")),
                 QStringList({"C w1 t1", "A w2 t1", "B w2 t2"}));
        QCOMPARE(hub_->browserPid("Chromium"), std::optional<qint64>(77));
        QCOMPARE(hub_->connectedBrowsers(), QStringList({"Chromium"}));
        QVERIFY(!hub_->listTabs("Firefox").ok());

        // Disconnecting drops the browser's listing and fires the change callback a second time.
        chromium->disconnectFromServer();
        QTRY_VERIFY(!hub_->listTabs("Chromium").ok());
        QVERIFY(hub_->connectedBrowsers().isEmpty());
        QCOMPARE(changes, 2); // its tabs went
    }

    void malformedInputEndsThatConnectionOnly() {
        // Each fault arrives on its own Chromium connection beside a healthy Firefox one: invalid
        // JSON, bytes that are not UTF-8, an unknown message type, an oversized length prefix, and
        // a hello with an empty browser name.
        const QList<QByteArray> faults{
            frame("{not json"), frame("\xff\xfe{}"), frame(R"({"type":"greetings"})"),
            QByteArray("\xff\xff\xff\x7f", 4) + "x", // a length far beyond the bound
            frame(R"({"type":"hello","browser":""})")};
        for (const QByteArray& fault : faults) {
            auto good = connectExtension("Firefox");
            QVERIFY(good);
            report(*good, {tabJson(1, 1, 0, "Kept")});
            auto bad = connectExtension("Chromium");
            QVERIFY(bad);
            bad->write(fault);
            bad->flush();
            // The hub itself must close the faulty connection, within three seconds.
            QTRY_COMPARE_WITH_TIMEOUT(bad->state(), QLocalSocket::UnconnectedState, 3000);
            QVERIFY(!hub_->connectedBrowsers().contains("Chromium"));
            // Retried because the new Firefox report may still be in flight; the healthy listing
            // must come through the other connection's fault unchanged.
            QTRY_COMPARE(listed(hub_->listTabs("Firefox")), QStringList({"Kept w1 t1"}));
        }
    }

    void reportsAreReadStrictly() {
        QJsonArray tabs{
            tabJson(1, 1, 0, "Fine"),
            QJsonObject{
                {"id", "1"}, {"windowId", 1}, {"index", 0}, {"title", "Id text"}, {"url", ""}},
            QJsonObject{
                {"id", 2}, {"windowId", 1}, {"index", -1}, {"title", "Negative"}, {"url", ""}},
            QJsonObject{
                {"id", 3.5}, {"windowId", 1}, {"index", 0}, {"title", "Half id"}, {"url", ""}},
            QJsonObject{{"id", 4}, {"windowId", 1}, {"index", 0}, {"url", "no title"}},
            "not a tab",
            17};
        // Of the seven entries only the first survives: a textual id, a negative index, a
        // fractional id, a missing title and the two entries that are not objects are each
        // rejected.
        const auto read = BrowserExtensions::readTabs(tabs);
        QCOMPARE(read.size(), 1u);
        QCOMPARE(read[0].title, QStringLiteral("Fine"));
        QJsonArray many;
        // kMaxTabs + 10 valid tabs are read as exactly kMaxTabs.
        for (int i = 0; i < BrowserExtensions::kMaxTabs + 10; ++i)
            many << tabJson(i, 1, i, "T");
        QCOMPARE(BrowserExtensions::readTabs(many).size(),
                 std::size_t(BrowserExtensions::kMaxTabs));
    }

    void recentTabsComeFirstAndTargetsResolve_data() {
        QTest::addColumn<int>("window");
        QTest::addColumn<int>("tab");
        QTest::addColumn<QString>("address");
        QTest::addColumn<double>("found"); // the tab id; 0: none
        // Tab B has id 11 and sits at index 1, tab 2 of window 1; the rows show the address
        // deciding when the position is stale or names another window, and an address found
        // nowhere gives no tab.
        QTest::newRow("its place and address") << 1 << 2 << "https://e.org/B" << 11.0;
        QTest::newRow("a stale place, the address finds it") << 1 << 1 << "https://e.org/B" << 11.0;
        QTest::newRow("the place of another window") << 2 << 1 << "https://e.org/A" << 10.0;
        QTest::newRow("gone") << 1 << 2 << "https://e.org/Z" << 0.0;
    }

    void recentTabsComeFirstAndTargetsResolve() {
        QFETCH(int, window);
        QFETCH(int, tab);
        QFETCH(QString, address);
        QFETCH(double, found);
        // Window id 4 becomes w1 and id 8 becomes w2; last-access times 300, 200 and 100 order B,
        // C, A in the first window, and D stands alone in the second.
        const std::vector<Tab> tabs = BrowserExtensions::readTabs(
            QJsonArray{tabJson(10, 4, 0, "A", 100), tabJson(11, 4, 1, "B", 300),
                       tabJson(12, 4, 2, "C", 200), tabJson(20, 8, 0, "D")});
        // Within a window the most recently used first; positions stay the tabs' own.
        QCOMPARE(listed(BrowserExtensions::listingOf(tabs)),
                 QStringList({"B w1 t2", "C w1 t3", "A w1 t1", "D w2 t1"}));
        const auto resolved =
            BrowserExtensions::resolve(tabs, {"Chromium", window, tab, address, {}});
        QCOMPARE(resolved ? resolved->id : 0.0, found);
    }

    void requestsWaitForTheExtensionsAnswer() {
        auto client = connectExtension("Chromium");
        QVERIFY(client);
        report(*client, {tabJson(10, 4, 0, "A"), tabJson(11, 4, 1, "B")});
        QTRY_VERIFY(hub_->listTabs("Chromium").ok());

        // Selecting from a worker, as the core does: the request reaches the extension,
        // and the answer it gives is the result.
        for (const bool ok : {true, false}) {
            // -1 means no answer yet; the worker stores 1 or 0, and the value is atomic because
            // the main thread polls it meanwhile.
            std::atomic<int> result = -1;
            // selectTab blocks until the extension answers, so it runs on a thread while the main
            // thread plays the extension.
            std::thread worker([&] {
                result = hub_->selectTab({"Chromium", 1, 2, "https://e.org/B", "B"}) ? 1 : 0;
            });
            nm::FrameReader reader;
            const auto request = nextMessage(*client, reader);
            QVERIFY(request);
            QCOMPARE(request->value("type").toString(), QStringLiteral("select"));
            // The request names tab 11, the id resolved from the target B.
            QCOMPARE(request->value("tab").toDouble(), 11.0);
            client->write(
                frame(QJsonObject{{"type", "done"}, {"id", request->value("id")}, {"ok", ok}}));
            client->flush();
            QTRY_VERIFY(result != -1);
            // Joined before the next round, since the lambda captures result by reference.
            worker.join();
            QCOMPARE(result.load(), ok ? 1 : 0);
        }
        // No answer: false once the time is up, not a hang.
        std::atomic<int> result = -1;
        std::thread worker([&] {
            // The extension never answers this time, so closeTab must give up on its own and
            // return false within the five seconds allowed.
            result = hub_->closeTab({"Chromium", 1, 1, "https://e.org/A", "A"});
        });
        QTRY_VERIFY_WITH_TIMEOUT(result != -1, 5000);
        worker.join();
        QCOMPARE(result.load(), 0);
        // A tab that is gone is closed already; a browser without the extension is not asked.
        QVERIFY(hub_->closeTab({"Chromium", 1, 1, "https://e.org/Z", "Z"}));
        QVERIFY(!hub_->selectTab({"Firefox", 1, 1, "https://e.org/A", "A"}));
    }
};

QTEST_GUILESS_MAIN(TestBrowserExtensions)
#include "tst_browserextensions.moc"
