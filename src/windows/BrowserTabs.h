#pragma once

#include "platform/Platform.h"
#include "windows/BrowserTabMode.h"
#include "windows/WindowItem.h"

#include <QList>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

namespace kaleidra {

/// A browser whose tabs can be listed, selected and closed.
struct Browser {
    QString name;                  ///< application and browser name, e.g. "Google Chrome"
    QString bundleIdentifier;      ///< how its running application is found
    std::uint32_t numberBase;      ///< synthetic window numbers of its tabs start here
    QStringList placeholderTitles; ///< titles of empty tabs, never listed
    bool safariStyle;              ///< selects with "current tab" and names tabs "name"
};

/// The browsers in scan order: Safari, Google Chrome, Brave Browser, Chromium.
const std::vector<Browser>& browsers();
/// The browser with exactly this name; nullopt for any other.
std::optional<Browser> browserNamed(const QString& name);

/// One line of a browser's tab list: "title|||address|||window|||tab".
struct TabLine {
    QString title;   ///< trimmed
    QString address; ///< trimmed
    int window = 1;  ///< 1-based; 1 when it does not read as a sensible index
    int tab = 1;
};

/// Parses one answer line; nullopt with fewer than four parts. A title that itself holds
/// "|||" stays whole: the last three parts are address, window and tab.
std::optional<TabLine> parseTabLine(const QString& line);

/// What a tab scan found: the tabs, and the browsers whose tabs are now known (those that
/// answered, and those that do not run and so have none). A browser that runs but did not
/// answer is not among them: its tabs are unknown, not gone.
struct TabScan {
    std::vector<WindowItem> tabs;
    QStringList settledBrowsers;
};

/// Scans the running browsers for their tabs, at most `maxTabsPerWindow(mode)` acceptable
/// tabs per browser window. Runs scripts synchronously, each bounded by `scriptTimeout`
/// seconds; call it off the main thread. In mode Off nothing is asked and every browser
/// is settled with no tabs.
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

/// Runs a script, giving up after `seconds`: a browser that never answers must not hold the
/// scan. The abandoned call finishes on its own thread.
platform::ScriptAnswer runScriptBounded(platform::ScriptRunner& runner, const QString& script,
                                        double seconds);

} // namespace kaleidra
