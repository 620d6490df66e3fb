/*
 * Gives each BrowserTabMode its display text, which is also its stored form, and its per-window
 * tab limit. Stored text is read back by exact match over kAllBrowserTabModes.
 */
#include "windows/BrowserTabMode.h"

#include "switcher/RawValue.h"

namespace kaleidra {

QString rawValue(BrowserTabMode mode) {
    switch (mode) {
    case BrowserTabMode::recentTabs:
        return QStringLiteral("Recent Tabs (Up to 4 per browser)");
    case BrowserTabMode::activeTabOnly:
        return QStringLiteral("Active Tab Only (1 per browser)");
    case BrowserTabMode::allTabs:
        return QStringLiteral("All Open Tabs");
    case BrowserTabMode::disabled:
        return QStringLiteral("Off (App Windows Only)");
    }
    // Reached only for a value outside the four enumerators, which then has an empty text that no
    // mode parses back.
    return {};
}

int maxTabsPerWindow(BrowserTabMode mode) {
    switch (mode) {
    case BrowserTabMode::recentTabs:
        return 4;
    case BrowserTabMode::activeTabOnly:
        return 1;
    case BrowserTabMode::allTabs:
        // All tabs still has a limit: 999 per browser window.
        return 999;
    case BrowserTabMode::disabled:
        return 0;
    }
    return 0;
}

std::optional<BrowserTabMode> browserTabModeFromRawValue(const QString& text) {
    return caseWithRawValue(text, kAllBrowserTabModes);
}

} // namespace kaleidra
