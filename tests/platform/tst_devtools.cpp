#include "platform/xdg/DevToolsPorts.h"
#include "platform/xdg/DevToolsTabs.h"

#include <QFile>
#include <QHostAddress>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>
#include <sys/prctl.h>
#include <thread>

using namespace kaleidra;
using namespace kaleidra::platform;
using kaleidra::platform::xdg::DevToolsTabs;

/// Tabs through DevTools, against a real headless Chromium on a loopback port with three pages.
class TestDevTools : public QObject {
    Q_OBJECT

    QTemporaryDir profile_;
    QProcess chromium_;
    quint16 port_ = 0;

    /// Every listed tab's title.
    static QStringList titles(DevToolsTabs& tabs, const QString& browser = "Chromium") {
        QStringList list;
        for (const auto& tab : tabs.listTabs(browser).tabs)
            list << tab.title;
        return list;
    }

    static std::optional<BrowserTab> tabTitled(DevToolsTabs& tabs, const QString& title) {
        for (const auto& tab : tabs.listTabs("Chromium").tabs)
            if (tab.title == title)
                return tab;
        return std::nullopt;
    }

    static QString page(const char* title) {
        return QStringLiteral("data:text/html,<title>%1</title>").arg(QLatin1String(title));
    }

    /// A headless Chromium with this profile, on a port of its choosing; it dies with us.
    static void startChromium(QProcess& chromium, const QString& profile) {
        chromium.setProgram(QStringLiteral("chromium"));
        chromium.setArguments({"--headless=new", "--no-sandbox", "--disable-gpu", "--no-first-run",
                               "--disable-background-networking", "--disable-component-update",
                               "--disable-sync", "--disable-extensions",
                               "--user-data-dir=" + profile, "--remote-debugging-address=127.0.0.1",
                               "--remote-debugging-port=0", "about:blank"});
        chromium.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
        chromium.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        chromium.start();
    }

    static void stopChromium(QProcess& chromium) {
        chromium.terminate();
        if (!chromium.waitForFinished(10000))
            chromium.kill();
        chromium.waitForFinished(5000);
    }

    /// Opens a page in the browser at this port, as DevTools clients do.
    static bool openPage(quint16 port, const char* title) {
        QTcpSocket s;
        s.connectToHost(QHostAddress::LocalHost, port);
        if (!s.waitForConnected(5000))
            return false;
        s.write(QStringLiteral("PUT /json/new?%1 HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n")
                    .arg(page(title))
                    .toLatin1());
        return s.waitForBytesWritten(5000) && s.waitForReadyRead(5000); // its description
    }

private slots:
    void initTestCase() {
        QVERIFY(profile_.isValid());
        startChromium(chromium_, profile_.path());
        QVERIFY(chromium_.waitForStarted(10000));
        const QString portFile = profile_.path() + "/DevToolsActivePort";
        auto readPort = [&] {
            QFile file(portFile);
            if (!file.open(QIODevice::ReadOnly))
                return 0u;
            return QString::fromLatin1(file.readLine()).trimmed().toUInt();
        };
        QTRY_VERIFY_WITH_TIMEOUT(readPort() > 0, 30000);
        port_ = static_cast<quint16>(readPort());
        // Three pages; local data only, nothing leaves the machine.
        for (const char* title : {"One", "Two", "Three"})
            QVERIFY(openPage(port_, title));
    }

    void cleanupTestCase() { stopChromium(chromium_); }

    void listActivateClose() {
        DevToolsTabs tabs({{"Chromium", port_}});
        // Titles arrive once the pages have loaded.
        QTRY_VERIFY_WITH_TIMEOUT(titles(tabs).contains("Two"), 10000);
        QCOMPARE(titles(tabs).size(), 4);
        const auto two = tabTitled(tabs, "Two");
        QCOMPARE(two->address, page("Two"));
        QCOMPARE(two->window, 1);

        // Select the tab the card shows: it is found by its place and its address.
        QVERIFY(tabs.selectTab({"Chromium", 1, two->tab, page("Two"), {}}));
        // Close it, with a stale index: the address finds it anyway.
        const int stale = two->tab == 1 ? 2 : 1;
        QVERIFY(tabs.closeTab({"Chromium", 1, stale, page("Two"), {}}));
        QTRY_VERIFY(!titles(tabs).contains("Two"));
        QCOMPARE(titles(tabs).size(), 3);
        // A tab that is gone closes nothing else.
        QVERIFY(tabs.closeTab({"Chromium", 1, 1, page("Two"), {}}));
        QCOMPARE(titles(tabs).size(), 3);
    }

    void portsAreFoundNotAssumed_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("activePort"); // the profile's DevToolsActivePort, if any
        QTest::addColumn<int>("port");           // 0: none
        QTest::newRow("a fixed port")
            << QStringList{"chromium", "--remote-debugging-port=9333"} << "" << 9333;
        QTest::newRow("chosen by the browser")
            << QStringList{"chromium", "--remote-debugging-port=0", "--user-data-dir=PROFILE"}
            << "41234\n/devtools/browser/x" << 41234;
        QTest::newRow("chosen, default profile")
            << QStringList{"/usr/lib/chromium/chromium", "--remote-debugging-port=0"} << "41235\n"
            << 41235;
        QTest::newRow("no endpoint opened")
            << QStringList{"chromium", "--user-data-dir=PROFILE"} << "41236\n"
            << 0;
        QTest::newRow("chosen, file missing")
            << QStringList{"chromium", "--remote-debugging-port=0", "--user-data-dir=PROFILE"} << ""
            << 0;
        QTest::newRow("garbage in the file")
            << QStringList{"chromium", "--remote-debugging-port=0", "--user-data-dir=PROFILE"}
            << "99999\n"
            << 0;
        QTest::newRow("garbage on the line")
            << QStringList{"chromium", "--remote-debugging-port=http"} << "" << 0;
        QTest::newRow("nothing at all") << QStringList{} << "" << 0;
    }

    void portsAreFoundNotAssumed() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, activePort);
        QFETCH(int, port);
        QTemporaryDir config;
        // An explicit profile, and Chromium's default one under the configuration folder.
        for (const QString& profile : {config.path() + "/p", config.path() + "/chromium"}) {
            QVERIFY(QDir().mkpath(profile));
            if (!activePort.isEmpty()) {
                QFile file(profile + "/DevToolsActivePort");
                QVERIFY(file.open(QIODevice::WriteOnly));
                file.write(activePort.replace("\\n", "\n").toLatin1());
            }
        }
        arguments.replaceInStrings("PROFILE", config.path() + "/p");
        const auto found = xdg::devtools::portFromArguments(arguments, config.path());
        QCOMPARE(found.value_or(0), port);
    }

    void theRunningBrowsersOwnPort() {
        // The headless Chromium chose its port (0 on its command line): found from its
        // process, as Kaleidra finds the browser behind a window.
        QCOMPARE(xdg::devtools::portOfProcess(static_cast<std::int32_t>(chromium_.processId())),
                 std::optional<quint16>(port_));
        // Without a port for a browser there are no tabs of it, rather than those of whatever
        // listens on 9222.
        DevToolsTabs none({}, 300);
        QVERIFY(!none.hasEndpoint("Chromium"));
        QVERIFY(!none.listTabs("Chromium").ok());
    }

    void twoBrowsersEachListTheirOwnTabs() {
        // A second Chromium with its own profile and port stands in for Google Chrome.
        QTemporaryDir profile;
        QProcess second;
        startChromium(second, profile.path());
        QVERIFY(second.waitForStarted(10000));
        const auto pids = QMap<QString, std::int32_t>{
            {"Chromium", static_cast<std::int32_t>(chromium_.processId())},
            {"Google Chrome", static_cast<std::int32_t>(second.processId())}};
        DevToolsTabs tabs({}, 1500, [&](const QString& browser) {
            return xdg::devtools::portOfProcess(pids.value(browser, 0));
        });
        std::optional<quint16> port;
        QTRY_VERIFY_WITH_TIMEOUT(
            (port = xdg::devtools::portOfProcess(pids["Google Chrome"])).has_value(), 30000);
        QVERIFY(*port != port_);
        QVERIFY(openPage(*port, "Lonely"));
        QTRY_VERIFY_WITH_TIMEOUT(titles(tabs, "Google Chrome").contains("Lonely"), 10000);
        QVERIFY(!titles(tabs, "Chromium").contains("Lonely"));
        QVERIFY(!titles(tabs, "Google Chrome").contains("One"));
        stopChromium(second);
    }

    void deadEndpoints() {
        // Nothing listens: an error at once.
        DevToolsTabs nobody({{"Chromium", 1}}, 300);
        QVERIFY(!nobody.listTabs("Chromium").ok());
        QVERIFY(!nobody.selectTab({"Chromium", 1, 1, "https://e.org/", {}}));
    }

    void slowOrGarbageEndpointsAreBounded() {
        // A server that accepts and never answers, and one that answers garbage.
        QTcpServer silent;
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        QTcpServer garbage;
        QVERIFY(garbage.listen(QHostAddress::LocalHost));
        connect(&garbage, &QTcpServer::newConnection, this, [&] {
            QTcpSocket* s = garbage.nextPendingConnection();
            s->write("HTTP/1.0 200 OK\r\n\r\n{not json]");
            s->disconnectFromHost();
        });
        for (auto [server, name] : {std::pair{&silent, "silent"}, std::pair{&garbage, "garbage"}}) {
            DevToolsTabs tabs({{"Chromium", server->serverPort()}}, 300);
            QElapsedTimer clock;
            clock.start();
            TabListing answer;
            std::atomic<bool> done = false;
            std::thread worker([&] {
                answer = tabs.listTabs("Chromium");
                done = true;
            });
            // The servers live on this thread: keep its events flowing meanwhile.
            while (!done && clock.elapsed() < 5000)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            worker.join();
            QVERIFY2(!answer.ok(), name);
            QVERIFY2(clock.elapsed() < 2000, name);
        }
    }

    void addressesComeAsTheyAre() {
        // An address with what once separated a listing's parts: it is listed, selected and
        // closed by its exact text.
        const QString pipes = page("Pipes") + QStringLiteral("<p>a|||b|c</p>");
        {
            QTcpSocket s;
            s.connectToHost(QHostAddress::LocalHost, port_);
            QVERIFY(s.waitForConnected(5000));
            s.write(QStringLiteral("PUT /json/new?%1 HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n")
                        .arg(pipes)
                        .toLatin1());
            QVERIFY(s.waitForBytesWritten(5000));
            QVERIFY(s.waitForReadyRead(5000));
        }
        DevToolsTabs tabs({{"Chromium", port_}});
        QTRY_VERIFY_WITH_TIMEOUT(titles(tabs).contains("Pipes"), 10000);
        const auto tab = tabTitled(tabs, "Pipes");
        QVERIFY(tab->address.startsWith(QStringLiteral("data:text/html,")));
        QVERIFY(tab->address.endsWith(QStringLiteral("a|||b|c</p>")));
        QVERIFY(tabs.closeTab({"Chromium", 1, tab->tab, tab->address, {}}));
        QTRY_VERIFY(!titles(tabs).contains("Pipes"));
    }

    void pageIdsAreCheckedWhole() {
        // An endpoint whose page id ends in a line break: it must never reach a request line.
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost));
        QStringList requests;
        connect(&server, &QTcpServer::newConnection, this, [&] {
            QTcpSocket* s = server.nextPendingConnection();
            connect(s, &QTcpSocket::readyRead, s, [&requests, s] {
                const QByteArray request = s->readAll();
                requests << QString::fromLatin1(request);
                const QByteArray body =
                    R"([{"type":"page","id":"ABC123\n","title":"T","url":"https://e.org/"}])";
                s->write("HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(body.size()) +
                         "\r\n\r\n" + body);
                s->disconnectFromHost();
            });
        });
        DevToolsTabs tabs({{"Chromium", server.serverPort()}}, 2000);
        bool answer = true;
        std::atomic<bool> done = false;
        std::thread worker([&] {
            answer = tabs.selectTab({"Chromium", 1, 1, "https://e.org/", {}});
            done = true;
        });
        QElapsedTimer clock;
        clock.start();
        while (!done && clock.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        worker.join();
        QVERIFY(!answer);
        QCOMPARE(requests.size(), 1); // the list, and nothing sent with the id in it
        QVERIFY(requests.front().startsWith("GET /json/list "));
    }
};

QTEST_GUILESS_MAIN(TestDevTools)
#include "tst_devtools.moc"
