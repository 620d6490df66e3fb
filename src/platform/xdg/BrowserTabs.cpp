/*
 * Routes browser tab listing, selection and closing to one of two services, the browser extension
 * or a DevTools endpoint. After a successful selection, a background task brings the browser
 * window showing that tab to the front. connections lists the known browsers that are installed or
 * connected, with setup steps for those not yet connected. devToolsOfDesktop builds the DevTools
 * service from per-browser ports stored in user defaults, plus a lookup that finds a port from a
 * running browser process.
 */
#include "platform/xdg/BrowserTabs.h"

#include "platform/xdg/DevToolsPorts.h"

#include <QElapsedTimer>
#include <QStandardPaths>
#include <QThread>
#include <algorithm>

namespace kaleidra::platform::xdg {

namespace {
// The total time activateWindowShowing waits for a matching window title.
constexpr int kWindowWaitMs = 2000; // a browser retitles its window soon after the switch
// The shortest gap between two activation requests during one wait.
constexpr qint64 kAskAgainMs = 250;
} // namespace

BrowserTabs::BrowserTabs(BrowserExtensions& extensions, DevToolsTabs& devTools,
                         BrowserWindows& windows, Dispatcher& dispatcher)
    : extensions_(extensions), devTools_(devTools), windows_(windows), dispatcher_(dispatcher) {}

BrowserTabService& BrowserTabs::serviceFor(const QString& browser) {
    // The extension serves a browser whenever it reports a process for it, and also when DevTools
    // has no endpoint. DevTools serves only a browser the extension does not know.
    if (extensions_.browserPid(browser) || !devTools_.hasEndpoint(browser))
        return extensions_;
    return devTools_;
}

TabListing BrowserTabs::listTabs(const QString& browser) {
    return serviceFor(browser).listTabs(browser);
}

bool BrowserTabs::selectTab(const TabTarget& target) {
    if (!serviceFor(target.browser).selectTab(target))
        return false;
    // Not on the caller's thread: the browser switches and retitles its window in its time.
    dispatcher_.background(QualityOfService::UserInitiated,
                           [this, target] { activateWindowShowing(target); });
    // True reports only the tab switch; window activation happens later and its outcome is not
    // reported. The task captures this, so the object must outlive it.
    return true;
}

bool BrowserTabs::closeTab(const TabTarget& target) {
    return serviceFor(target.browser).closeTab(target);
}

void BrowserTabs::onTabsChanged(std::function<void()> changed) {
    extensions_.onTabsChanged(std::move(changed));
}

std::vector<BrowserConnection> BrowserTabs::connections() {
    // An empty extensionsPage selects the Firefox add-on steps below; the other browsers share the
    // "Load unpacked" steps.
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
    // Installed (by the package, or for this user) under the data folders; else this copy
    // has not been installed, and installing it for this user puts the extension in place.
    const QString folder = QStandardPaths::locate(QStandardPaths::GenericDataLocation,
                                                  QStringLiteral("kaleidra/browser-extension"),
                                                  QStandardPaths::LocateDirectory);
    const QString unpacked =
        folder.isEmpty() ? QStringLiteral("the extension folder that installing Kaleidra for this "
                                          "user (Install for This User, below) puts in place")
                         : folder;
    const QString archive =
        folder.isEmpty() ? QStringLiteral("the kaleidra.xpi that installing Kaleidra for this user "
                                          "(Install for This User, below) puts in place")
                         : folder + QStringLiteral("/kaleidra.xpi");
    const QStringList connected = extensions_.connectedBrowsers();
    std::vector<BrowserConnection> list;
    for (const auto& k : known) {
        const QString name = QString::fromLatin1(k.browser);
        const bool on = connected.contains(name);
        // A browser counts as installed when any of its program names is found on PATH.
        const bool installed =
            std::any_of(k.programs.begin(), k.programs.end(), [](const QString& program) {
                return !QStandardPaths::findExecutable(program).isEmpty();
            });
        // Browsers that are neither installed nor connected are left out; a connected one is
        // listed even when no program is found.
        if (!installed && !on)
            continue;
        QString how;
        // A connected browser needs no steps, so how stays empty.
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

void BrowserTabs::activateWindowShowing(const TabTarget& target) {
    // The browser's window that shows the tab is titled after it ("<title> - Chromium").
    // Wait for the retitle, then make that window the active one; the extension may have
    // asked the window manager already.
    std::optional<std::int32_t> pid;
    // The extension's process id is preferred; BrowserWindows is asked only when the extension has
    // none.
    if (auto extension = extensions_.browserPid(target.browser))
        pid = static_cast<std::int32_t>(*extension);
    if (!pid)
        pid = windows_.browserPid(target.browser);
    // Without a process or a tab title there is nothing to match a window by.
    if (!pid || target.title.isEmpty())
        return;
    // Asked again while another takes the front meanwhile (the application's own
    // activation, say), never more often than the desktop can answer.
    QElapsedTimer clock;
    clock.start();
    // Starting at minus the interval lets the first match be asked for at once.
    qint64 askedAt = -kAskAgainMs;
    // Polls about every 50 ms for up to kWindowWaitMs. For example, with the window found at 100
    // ms, activation is asked for at about 100, 350 and 600 ms, until the window is active or 2000
    // ms have passed.
    while (clock.elapsed() < kWindowWaitMs) {
        if (auto windows = windows_.windows())
            for (const auto& window : *windows)
                if (window.pid == pid && window.title.startsWith(target.title)) {
                    if (windows_.isActive(window.id))
                        return;
                    // askedAt moves only when the request was accepted, so a refused one is
                    // retried on the next poll.
                    if (clock.elapsed() - askedAt >= kAskAgainMs && windows_.activate(window.id))
                        askedAt = clock.elapsed();
                    break;
                }
        QThread::msleep(50);
    }
}

std::unique_ptr<DevToolsTabs>
devToolsOfDesktop(UserDefaults& defaults,
                  std::function<std::vector<RunningApplication>()> applications) {
    QMap<QString, quint16> ports;
    // A stored port counts only when it parses to 1 through 65535; toUInt gives 0 for bad text,
    // which is skipped.
    for (const char* browser : {"Google Chrome", "Brave Browser", "Chromium"}) {
        const auto text = defaults.string(QStringLiteral("com.kaleidra.devtools_port/") + browser);
        const uint port = text ? text->toUInt() : 0;
        if (port > 0 && port < 65536)
            ports.insert(QString::fromLatin1(browser), static_cast<quint16>(port));
    }
    // The core names Chromium by its own name, the desktop entry perhaps otherwise.
    auto find = [applications =
                     std::move(applications)](const QString& browser) -> std::optional<quint16> {
        static const QMap<QString, QString> identifiers{
            {QStringLiteral("Chromium"), QStringLiteral("chromium")},
            {QStringLiteral("Google Chrome"), QStringLiteral("google-chrome")},
            {QStringLiteral("Brave Browser"), QStringLiteral("brave-browser")},
        };
        // Matches a running application by its display name or by the desktop identifier for that
        // browser. The first matching process that reports a DevTools port wins.
        for (const auto& app : applications())
            if (app.localizedName == browser ||
                (app.applicationId && app.applicationId == identifiers.value(browser)))
                if (auto port = devtools::portOfProcess(app.pid))
                    return port;
        return std::nullopt;
    };
    return std::make_unique<DevToolsTabs>(ports, 1500, find);
}

} // namespace kaleidra::platform::xdg
