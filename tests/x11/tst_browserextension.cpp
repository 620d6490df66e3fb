#include "XDesktop.h"
#include "app/SingleInstance.h"
#include "platform/x11/X11Backend.h"
#include "platform/xdg/NativeHosts.h"
#include "switcher/SoundEffectManager.h"
#include "windows/WindowManager.h"

#include <QCryptographicHash>
#include <QFile>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>

using namespace kaleidra;
using namespace kaleidra::platform;
using kaleidra::platform::x11::X11Backend;
namespace nativehosts = kaleidra::platform::xdg::nativehosts;

namespace {
/// A clock that stands still: the tab scans' interval never passes, so only a browser's own
/// report of a change can bring its tabs up to date.
class StillClock final : public Clock {
public:
    double now() override { return 1000.0; }
};

/// Pages on loopback, each titled by its path: http://127.0.0.1:PORT/One is "One".
class Pages : public QObject {
public:
    Pages() {
        server_.listen(QHostAddress::LocalHost);
        connect(&server_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = server_.nextPendingConnection()) {
                connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
                connect(s, &QTcpSocket::readyRead, s, [s] {
                    const QByteArray request = s->readAll();
                    const QByteArray path = request.split(' ').value(1).mid(1);
                    const QByteArray body = "<!doctype html><title>" + path.toPercentEncoding() +
                                            "</title><p>" + path.toPercentEncoding();
                    s->write("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nConnection: close\r\n"
                             "Content-Length: " +
                             QByteArray::number(body.size()) + "\r\n\r\n" + body);
                    s->disconnectFromHost();
                });
            }
        });
    }
    QString url(const char* title) const {
        return QStringLiteral("http://127.0.0.1:%1/%2").arg(server_.serverPort()).arg(title);
    }

private:
    QTcpServer server_;
};
} // namespace

/// The whole way from a real browser to Kaleidra and back: the extension in the browser, the
/// browser starting `kaleidra --native-messaging-host`, the host relaying over the session's
/// socket, and Kaleidra's window list. Chromium and Firefox ESR, each with a fresh profile,
/// on the test's private desktop.
class TestBrowserExtension : public QObject {
    Q_OBJECT
public:
    explicit TestBrowserExtension(test::XDesktop& desktop) : desktop_(desktop) {}

private:
    test::XDesktop& desktop_;
    QTemporaryDir home_;
    Pages pages_;
    std::unique_ptr<X11Backend> backend_;
    StillClock clock_;
    std::unique_ptr<SoundEffectManager> sounds_;
    std::unique_ptr<WindowManager> manager_;
    SingleInstance instance_;
    QString host_;

    QStringList tabTitles(const QString& browser) const {
        QStringList titles;
        for (const auto& item : manager_->windows())
            if (item.isTab() && item.tabBrowser() == browser)
                titles << item.windowTitle();
        titles.sort();
        return titles;
    }

    std::optional<WindowItem> tab(const QString& title) const {
        for (const auto& item : manager_->windows())
            if (item.isTab() && item.windowTitle() == title)
                return item;
        return std::nullopt;
    }

    /// The browser's window titled after its active tab, once there is one.
    xcb_window_t windowShowing(const QString& title) const {
        for (xcb_window_t w : desktop_.managedClients())
            if (desktop_.windowName(w).startsWith(title + QStringLiteral(" ")))
                return w;
        return 0;
    }

    static void writeFile(const QString& path, const QByteArray& data) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(data);
    }

    void stop(pid_t browser) {
        ::kill(browser, SIGTERM);
        if (!desktop_.waitForExit(browser, 15000))
            ::kill(browser, SIGKILL);
    }

    /// List, select (its window comes to the front), close, and a tab opened in the browser,
    /// each checked in Kaleidra's list.
    void wholeWay(const QString& browser, const std::function<pid_t(const QStringList&)>& open) {
        const pid_t pid = open({pages_.url("One"), pages_.url("Two"), pages_.url("Three")});
        QVERIFY(pid > 0);
        QTRY_COMPARE_WITH_TIMEOUT(tabTitles(browser), QStringList({"One", "Three", "Two"}), 60000);
        // A second window, in front.
        QVERIFY(open({QStringLiteral("--new-window"), pages_.url("Solo")}) > 0);
        QTRY_VERIFY_WITH_TIMEOUT(tabTitles(browser).contains("Solo"), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(windowShowing("Solo") != 0, 30000);
        QTRY_COMPARE_WITH_TIMEOUT(desktop_.activeWindow(), windowShowing("Solo"), 10000);

        // Select a background tab of the first window: it becomes its window's active tab,
        // and that window the active one.
        const auto two = tab("Two");
        QVERIFY(two);
        QCOMPARE(two->ownerPID(), pid);
        manager_->focusWindow(*two);
        QTRY_VERIFY_WITH_TIMEOUT(windowShowing("Two") != 0, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(desktop_.activeWindow(), windowShowing("Two"), 10000);

        // Close one: it leaves the browser, and the browser's report takes it from the list.
        manager_->closeWindow(*tab("Three"));
        QTRY_COMPARE_WITH_TIMEOUT(tabTitles(browser), QStringList({"One", "Solo", "Two"}), 10000);
        // A tab opened in the browser arrives though the scan interval never passes.
        QVERIFY(open({pages_.url("Four")}) > 0);
        QTRY_COMPARE_WITH_TIMEOUT(tabTitles(browser), QStringList({"Four", "One", "Solo", "Two"}),
                                  30000);
        stop(pid);
        QTRY_VERIFY_WITH_TIMEOUT(tabTitles(browser).isEmpty(), 30000);
    }

private slots:
    void initTestCase() {
        QVERIFY(home_.isValid());
        backend_ = X11Backend::create();
        QVERIFY(backend_);
        Platform p = backend_->platform();
        p.clock = &clock_;
        Platform::install(p);
        sounds_ = std::make_unique<SoundEffectManager>(p, [] { return SwitcherSoundEffect::mute; });
        manager_ = std::make_unique<WindowManager>(p, *sounds_);
        manager_->setBrowserTabMode(BrowserTabMode::allTabs);
        QVERIFY(instance_.claim());
        QVERIFY(instance_.listen({}, [this](QLocalSocket* socket, qint64 pid) {
            backend_->browserExtensions()->accept(socket, pid);
        }));
        // The host as the browsers start it: the launcher, running this build's program.
        host_ = home_.path() + "/native-messaging-host";
        writeFile(host_, nativehosts::launcher(QStringLiteral(KALEIDRA_APP)));
        QFile::setPermissions(host_, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    void cleanupTestCase() {
        manager_.reset();
        if (backend_)
            backend_->dispatcher().waitForBackgroundWork();
    }

    void theExtensionIsTheOneTheManifestsAllow() {
        // Chromium names an unpacked extension after the key in its manifest: the first 32
        // hex digits of the key's SHA-256, written with the letters a to p.
        QFile file(QStringLiteral(KALEIDRA_EXTENSION_DIR "/manifest.json"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QJsonObject manifest = QJsonDocument::fromJson(file.readAll()).object();
        const QByteArray key = QByteArray::fromBase64(manifest.value("key").toString().toLatin1());
        QString id;
        for (char digit :
             QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex().left(32))
            id += QChar('a' + QByteArray(1, digit).toInt(nullptr, 16));
        QCOMPARE(QString::fromLatin1(nativehosts::kChromiumOrigin),
                 "chrome-extension://" + id + "/");
        QCOMPARE(manifest.value("browser_specific_settings")["gecko"]["id"].toString(),
                 QString::fromLatin1(nativehosts::kFirefoxExtensionId));
    }

    void chromium() {
        const QString profile = home_.path() + "/chromium";
        writeFile(profile + "/NativeMessagingHosts/" + nativehosts::kHostName + ".json",
                  nativehosts::manifest(false, host_));
        wholeWay("Chromium", [&](const QStringList& pages) {
            QStringList argv{"chromium",
                             "--no-sandbox",
                             "--disable-gpu",
                             "--no-first-run",
                             "--no-default-browser-check",
                             "--disable-background-networking",
                             "--disable-component-update",
                             "--disable-sync",
                             "--password-store=basic",
                             "--user-data-dir=" + profile,
                             "--disable-features=DisableLoadExtensionCommandLineSwitch",
                             "--load-extension=" KALEIDRA_EXTENSION_DIR};
            return desktop_.spawn(argv + pages);
        });
    }

    void firefox() {
        // Firefox ESR takes an unsigned add-on from the profile's extensions folder when
        // signatures are not required; the host manifest is found under ~/.mozilla.
        const QString profile = home_.path() + "/firefox";
        QFile xpi(QStringLiteral(KALEIDRA_EXTENSION_XPI));
        QVERIFY(xpi.open(QIODevice::ReadOnly));
        writeFile(profile + "/extensions/" + nativehosts::kFirefoxExtensionId + ".xpi",
                  xpi.readAll());
        writeFile(profile + "/user.js",
                  "user_pref(\"xpinstall.signatures.required\", false);\n"
                  "user_pref(\"extensions.autoDisableScopes\", 0);\n"
                  "user_pref(\"extensions.enabledScopes\", 15);\n"
                  "user_pref(\"browser.shell.checkDefaultBrowser\", false);\n"
                  "user_pref(\"browser.startup.homepage_override.mstone\", \"ignore\");\n"
                  "user_pref(\"datareporting.policy.dataSubmissionEnabled\", false);\n"
                  "user_pref(\"toolkit.telemetry.reportingpolicy.firstRun\", false);\n"
                  "user_pref(\"app.update.auto\", false);\n"
                  "user_pref(\"browser.tabs.warnOnClose\", false);\n");
        writeFile(home_.path() + "/.mozilla/native-messaging-hosts/" + nativehosts::kHostName +
                      ".json",
                  nativehosts::manifest(true, host_));
        // Firefox hands a second start's pages to the running one over the session bus.
        int out = -1;
        const pid_t bus = desktop_.spawn(
            {"dbus-daemon", "--session", "--nofork", "--nopidfile", "--print-address=1"}, &out);
        QVERIFY(bus > 0);
        QByteArray address;
        QVERIFY(desktop_.waitFor(
            [&] {
                char buffer[512];
                const ssize_t n = ::read(out, buffer, sizeof buffer);
                if (n > 0)
                    address += QByteArray(buffer, n);
                return address.endsWith('\n');
            },
            10000));
        wholeWay("Firefox", [&](const QStringList& pages) {
            QStringList argv{"env",
                             "HOME=" + home_.path(),
                             "MOZ_CRASHREPORTER_DISABLE=1",
                             "DBUS_SESSION_BUS_ADDRESS=" + QString::fromUtf8(address.trimmed()),
                             "firefox-esr",
                             "--profile",
                             profile};
            return desktop_.spawn(argv + pages);
        });
        stop(bus);
    }
};

KALEIDRA_X11_TEST_MAIN(TestBrowserExtension)
#include "tst_browserextension.moc"
