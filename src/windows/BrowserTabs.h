#pragma once

#include "platform/Platform.h"
#include "windows/BrowserTabMode.h"
#include "windows/WindowItem.h"

#include <QList>
#include <QStringList>
#include <chrono>
#include <functional>
#include <future>
#include <optional>
#include <thread>
#include <vector>

namespace kaleidra {

/// A browser whose tabs can be listed, selected and closed.
struct Browser {
    QString name;                  ///< application and browser name, e.g. "Google Chrome"
    QStringList applicationIds;    ///< its running application's ids, on every platform
    std::uint32_t numberBase;      ///< synthetic window numbers of its tabs start here
    QStringList placeholderTitles; ///< titles of empty tabs, never listed
    bool safariStyle;              ///< selects with "current tab" and names tabs "name"
};

/// The browsers in scan order: Safari, Google Chrome, Brave Browser, Chromium, Firefox.
const std::vector<Browser>& browsers();
/// The browser with exactly this name; nullopt for any other.
std::optional<Browser> browserNamed(const QString& name);

/// A listed tab as a card may show it: title and address trimmed, and cut to the lengths
/// a card shows, whatever the browser sent.
platform::BrowserTab boundedTab(platform::BrowserTab tab);

/// What a tab scan found: the tabs, and the browsers whose tabs are now known (those that
/// answered, and those that do not run and so have none). A browser that runs but did not
/// answer is not among them: its tabs are unknown, not gone.
struct TabScan {
    std::vector<WindowItem> tabs;
    QStringList settledBrowsers;
};

/// Scans the running browsers for their tabs, at most `maxTabsPerWindow(mode)` acceptable
/// tabs per browser window. Asks the platform's tab service synchronously, each browser
/// bounded by `scriptTimeout` seconds; call it off the main thread. In mode Off nothing is asked
/// and every browser is settled with no tabs.
TabScan extractBrowserTabs(const platform::Platform& platform, BrowserTabMode mode,
                           const std::function<std::optional<QImage>()>& safariIcon,
                           double scriptTimeout = 10.0);

/// Puts scanned tabs into the list: all previous tabs go; with a browser in front its tabs
/// follow its first window, the others go to the end.
QList<WindowItem> mergeTabs(const QList<WindowItem>& windows, const std::vector<WindowItem>& tabs,
                            const QString& frontmostName);
/// The same for a scan: previous tabs of the browsers it settled go, those of a browser that
/// did not answer stay (after the scan's own tabs).
QList<WindowItem> mergeTabs(const QList<WindowItem>& windows, const TabScan& scan,
                            const QString& frontmostName);

/// Runs `call`, giving up after `seconds` with `late`: a browser that never answers must not
/// hold the scan. The abandoned call finishes on its own thread, so it may hold nothing that
/// ends before the platform does.
template <typename T> T runBounded(std::function<T()> call, double seconds, T late) {
    auto task = std::make_shared<std::packaged_task<T()>>(std::move(call));
    auto answer = task->get_future();
    std::thread([task] { (*task)(); }).detach();
    if (answer.wait_for(std::chrono::duration<double>(seconds)) != std::future_status::ready)
        return late;
    return answer.get();
}

} // namespace kaleidra
