/*
 * Lists open browser tabs as window items and merges them into the window list. browsers() is a
 * fixed table giving each known browser its application ids, id base, placeholder titles and
 * Safari-style flag. extractBrowserTabs asks each running browser for its tabs under a timeout,
 * trims and caps each tab, drops placeholders and keeps to the mode's limit per window. It also
 * records which browsers answered. mergeTabs carries over earlier tabs of browsers that did not
 * answer and places the frontmost browser's tabs right after its first window.
 */
#include "windows/BrowserTabs.h"

#include "windows/WindowEnumerator.h"

#include <map>

namespace kaleidra {

namespace {
constexpr int kMaxAddressLength = 8192; // no card shows more of an address
} // namespace

const std::vector<Browser>& browsers() {
    // Built once, on the first call, and shared by every later call.
    static const std::vector<Browser> list{
        {QStringLiteral("Safari"),
         {QStringLiteral("com.apple.Safari")},
         20000,
         {QStringLiteral("Untitled"), QStringLiteral("Start Page")},
         true},
        {QStringLiteral("Google Chrome"),
         {QStringLiteral("com.google.Chrome"), QStringLiteral("google-chrome")},
         30000,
         {QStringLiteral("New Tab")},
         false},
        {QStringLiteral("Brave Browser"),
         {QStringLiteral("com.brave.Browser"), QStringLiteral("brave-browser")},
         40000,
         {QStringLiteral("New Tab")},
         false},
        {QStringLiteral("Chromium"),
         {QStringLiteral("org.chromium.Chromium"), QStringLiteral("chromium")},
         50000,
         {QStringLiteral("New Tab")},
         false},
        {QStringLiteral("Firefox"),
         {QStringLiteral("org.mozilla.firefox"), QStringLiteral("firefox"),
          QStringLiteral("firefox-esr")},
         60000,
         {QStringLiteral("New Tab")},
         false},
    };
    return list;
}

std::optional<Browser> browserNamed(const QString& name) {
    for (const auto& b : browsers())
        if (b.name == name)
            return b;
    return std::nullopt;
}

platform::BrowserTab boundedTab(platform::BrowserTab tab) {
    // Trimming comes before the length check, so surrounding spaces do not count and a blank title
    // becomes empty and is skipped later.
    tab.title = tab.title.trimmed();
    tab.address = tab.address.trimmed().left(kMaxAddressLength);
    if (tab.title.size() > WindowEnumerator::kMaxTitleLength)
        tab.title.truncate(WindowEnumerator::kMaxTitleLength);
    return tab;
}

TabScan extractBrowserTabs(const platform::Platform& platform, BrowserTabMode mode,
                           const std::function<std::optional<QImage>()>& safariIcon,
                           double scriptTimeout) {
    TabScan scan;
    auto& tabs = scan.tabs;
    // With tabs off, every browser counts as settled with no tabs, so mergeTabs drops previously
    // listed tabs of all of them.
    if (mode == BrowserTabMode::disabled) {
        for (const Browser& browser : browsers())
            scan.settledBrowsers << browser.name;
        return scan;
    }
    const int limit = maxTabsPerWindow(mode);
    const auto running = platform.workspace->runningApplications();
    for (const Browser& browser : browsers()) {
        // The first running application whose id is one of the browser's ids stands for it.
        const auto app = std::find_if(running.begin(), running.end(), [&](const auto& a) {
            return a.applicationId && browser.applicationIds.contains(*a.applicationId);
        });
        if (app == running.end()) {
            scan.settledBrowsers << browser.name; // not running: no tabs
            continue;
        }
        platform::BrowserTabService* service = platform.tabs;
        const auto answer = runBounded<platform::TabListing>(
            [service, name = browser.name] { return service->listTabs(name); }, scriptTimeout,
            {QStringLiteral("the browser did not answer in time"), {}});
        // A browser that did not answer stays unsettled, so mergeTabs keeps its previous tabs
        // rather than dropping them.
        if (!answer.ok())
            continue;
        scan.settledBrowsers << browser.name;
        // The Safari-style callback runs once per such browser, and every tab of that browser
        // shares the result.
        const std::optional<QImage> icon = browser.safariStyle ? safariIcon() : app->icon;
        std::map<int, int> acceptedPerWindow;
        for (const auto& listed : answer.tabs) {
            const platform::BrowserTab tab = boundedTab(listed);
            // operator[] starts a window not yet seen at 0 accepted tabs.
            int& accepted = acceptedPerWindow[tab.window];
            // With limit 4, a window whose tabs are "", "New Tab", A, B, C, D, E keeps A to D and
            // skips E.
            if (accepted >= limit || tab.title.isEmpty() ||
                browser.placeholderTitles.contains(tab.title))
                continue; // skipped tabs do not count against the limit
            ++accepted;
            WindowItem::Fields f;
            // The offset is the count of all tabs accepted so far across browsers: after 3 Safari
            // tabs (20000 to 20002), Chrome's first tab gets 30003.
            f.windowID = browser.numberBase + static_cast<std::uint32_t>(tabs.size());
            f.ownerPID = app->pid;
            f.appName = browser.name;
            f.windowTitle = tab.title;
            f.isTab = true;
            f.tabBrowser = browser.name;
            f.tabURL = tab.address;
            f.tabWindowIndex = tab.window;
            f.tabIndex = tab.tab;
            f.icon = icon;
            tabs.emplace_back(std::move(f));
        }
    }
    return scan;
}

QList<WindowItem> mergeTabs(const QList<WindowItem>& windows, const TabScan& scan,
                            const QString& frontmostName) {
    // The new scan's tabs come first, followed by old tabs whose browser did not settle and
    // placeholder items.
    std::vector<WindowItem> tabs = scan.tabs;
    for (const auto& item : windows)
        if (item.isTab() && (WindowEnumerator::isPlaceholder(item) ||
                             !scan.settledBrowsers.contains(item.tabBrowser().value_or(QString()))))
            tabs.push_back(item); // its browser did not answer this time, or it is made up
    return mergeTabs(windows, tabs, frontmostName);
}

QList<WindowItem> mergeTabs(const QList<WindowItem>& windows, const std::vector<WindowItem>& tabs,
                            const QString& frontmostName) {
    QList<WindowItem> merged;
    // Old non-tab items keep their order, and every tab comes from `tabs`, so no old tab appears
    // twice.
    for (const auto& item : windows)
        if (!item.isTab())
            merged.append(item);
    const QString& f = frontmostName;
    // This is a substring test, so a frontmost "Google Chrome" counts because it contains
    // "Chrome".
    const bool inBrowser =
        !f.isEmpty() &&
        (f.contains(QLatin1String("Chrome")) || f.contains(QLatin1String("Safari")) ||
         f.contains(QLatin1String("Brave")) || f.contains(QLatin1String("Chromium")) ||
         f.contains(QLatin1String("Firefox")));
    if (!inBrowser) {
        for (const auto& tab : tabs)
            merged.append(tab);
        return merged;
    }
    QList<WindowItem> active;
    QList<WindowItem> others;
    for (const auto& tab : tabs) {
        const bool mine =
            tab.appName().contains(f) || tab.tabBrowser().value_or(QString()).contains(f);
        (mine ? active : others).append(tab);
    }
    // If no window's app name contains the frontmost name, insertAt stays 0 and that browser's
    // tabs go first.
    qsizetype insertAt = 0;
    for (qsizetype i = 0; i < merged.size(); ++i)
        if (merged[i].appName().contains(f)) {
            insertAt = i + 1;
            break;
        }
    // Inserting at insertAt + i keeps the active tabs in scan order. With [Finder, Google Chrome,
    // Mail] and Chrome frontmost, they go between Chrome and Mail.
    for (qsizetype i = 0; i < active.size(); ++i)
        merged.insert(insertAt + i, active[i]);
    // Tabs of other browsers follow every window and active tab.
    merged.append(others);
    return merged;
}

} // namespace kaleidra
