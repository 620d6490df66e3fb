#include "platform/x11/X11BrowserTabs.h"

#include "platform/x11/X11Accessibility.h"
#include "platform/x11/X11Applications.h"
#include "platform/x11/X11Connection.h"

#include <QElapsedTimer>
#include <QStandardPaths>
#include <QThread>
#include <algorithm>

namespace kaleidra::platform::x11 {

namespace {
constexpr int kWindowWaitMs = 2000; // a browser retitles its window soon after the switch
constexpr qint64 kAskAgainMs = 250;
} // namespace

X11BrowserTabs::X11BrowserTabs(BrowserExtensions& extensions, DevToolsTabs& devTools,
                               X11Applications& apps, X11Accessibility& accessibility,
                               const X11Connection& x, Dispatcher& dispatcher)
    : extensions_(extensions), devTools_(devTools), apps_(apps), accessibility_(accessibility),
      x_(x), dispatcher_(dispatcher) {}

BrowserTabService& X11BrowserTabs::serviceFor(const QString& browser) {
    if (extensions_.browserPid(browser) || !devTools_.hasEndpoint(browser))
        return extensions_;
    return devTools_;
}

TabListing X11BrowserTabs::listTabs(const QString& browser) {
    return serviceFor(browser).listTabs(browser);
}

bool X11BrowserTabs::selectTab(const TabTarget& target) {
    if (!serviceFor(target.browser).selectTab(target))
        return false;
    // Not on the caller's thread: the browser switches and retitles its window in its time.
    dispatcher_.background(QualityOfService::UserInitiated,
                           [this, target] { activateWindowShowing(target); });
    return true;
}

bool X11BrowserTabs::closeTab(const TabTarget& target) {
    return serviceFor(target.browser).closeTab(target);
}

void X11BrowserTabs::onTabsChanged(std::function<void()> changed) {
    extensions_.onTabsChanged(std::move(changed));
}

std::vector<BrowserConnection> X11BrowserTabs::connections() {
    const struct {
        const char* browser;
        QStringList programs;
        const char* extensionsPage; // empty: Firefox
    } known[] = {
        {"Firefox", {QStringLiteral("firefox"), QStringLiteral("firefox-esr")}, ""},
        {"Chromium",
         {QStringLiteral("chromium"), QStringLiteral("chromium-browser")},
         "chrome://extensions"},
        {"Google Chrome",
         {QStringLiteral("google-chrome"), QStringLiteral("google-chrome-stable")},
         "chrome://extensions"},
        {"Brave Browser", {QStringLiteral("brave-browser")}, "brave://extensions"},
    };
    // Installed (by the package, or for this user) under the data folders; else this is a
    // build, whose extension lies in its source.
    const QString folder = QStandardPaths::locate(QStandardPaths::GenericDataLocation,
                                                  QStringLiteral("kaleidra/browser-extension"),
                                                  QStandardPaths::LocateDirectory);
    const QString unpacked =
        folder.isEmpty() ? QStringLiteral("the browser-extension folder of Kaleidra's source")
                         : folder;
    const QString archive = folder.isEmpty()
                                ? QStringLiteral("the kaleidra.xpi that Kaleidra's build makes")
                                : folder + QStringLiteral("/kaleidra.xpi");
    const QStringList connected = extensions_.connectedBrowsers();
    std::vector<BrowserConnection> list;
    for (const auto& k : known) {
        const QString name = QString::fromLatin1(k.browser);
        const bool on = connected.contains(name);
        const bool installed =
            std::any_of(k.programs.begin(), k.programs.end(), [](const QString& program) {
                return !QStandardPaths::findExecutable(program).isEmpty();
            });
        if (!installed && !on)
            continue;
        QString how;
        if (on)
            ;
        else if (*k.extensionsPage)
            how = QStringLiteral("Open %1, turn on Developer mode, choose \u201cLoad "
                                 "unpacked\u201d and pick %2.")
                      .arg(QLatin1String(k.extensionsPage), unpacked);
        else
            how = QStringLiteral("Open about:addons, choose \u201cInstall Add-on From "
                                 "File\u2026\u201d in the gear menu and pick %1. "
                                 "Firefox ESR takes it once xpinstall.signatures.required is "
                                 "false in about:config.")
                      .arg(archive);
        list.push_back({name, on, how});
    }
    return list;
}

void X11BrowserTabs::activateWindowShowing(const TabTarget& target) {
    // The browser's window that shows the tab is titled after it ("<title> - Chromium").
    // Wait for the retitle, then make that window the active one; the extension may have
    // asked the window manager already.
    std::optional<std::int32_t> pid;
    if (auto extension = extensions_.browserPid(target.browser))
        pid = static_cast<std::int32_t>(*extension);
    for (const auto& app : apps_.applications())
        if (!pid && app.localizedName == target.browser)
            pid = app.pid;
    if (!pid || target.title.isEmpty())
        return;
    // Asked again while another takes the front meanwhile (the application's own
    // activation, say), never more often than the window manager can answer.
    QElapsedTimer clock;
    clock.start();
    qint64 askedAt = -kAskAgainMs;
    while (clock.elapsed() < kWindowWaitMs) {
        if (auto clients = apps_.clientsFrontToBack())
            for (const auto& client : *clients)
                if (client.pid == pid && client.title.startsWith(target.title)) {
                    if (x_.activeWindow() == client.window)
                        return;
                    if (clock.elapsed() - askedAt >= kAskAgainMs &&
                        accessibility_.activate(client.window))
                        askedAt = clock.elapsed();
                    break;
                }
        QThread::msleep(50);
    }
}

} // namespace kaleidra::platform::x11
