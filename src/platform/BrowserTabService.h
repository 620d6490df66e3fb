#pragma once

#include <QString>
#include <functional>
#include <optional>
#include <vector>

namespace kaleidra::platform {

/// One tab as its browser lists it.
struct BrowserTab {
    QString title;
    QString address;
    int window = 1; ///< 1-based, in the browser's window order
    int tab = 1;    ///< 1-based position in its window
};

/// A browser's answer to "list your tabs": an error, or its tabs. Within a window the tabs
/// come most recently used first where the browser knows, else in their window order.
struct TabListing {
    std::optional<QString> error;
    std::vector<BrowserTab> tabs;

    bool ok() const { return !error.has_value(); }
};

/// A tab as a card remembers it. The position comes from a listing that may be some
/// seconds old, so a browser acts on it only while that tab still shows the address;
/// otherwise on the first tab with the address; otherwise on none.
struct TabTarget {
    QString browser; ///< the browser's name, e.g. "Chromium"
    int window = 1;
    int tab = 1;
    QString address;
    QString title; ///< as the card shows it; a desktop may find the tab's window by it
};

/// Whether Kaleidra reaches a browser's tabs, and if not, what the user can do about it.
struct BrowserConnection {
    QString browser; ///< e.g. "Firefox"
    bool connected = false;
    QString howToConnect; ///< what to do, in the platform's words; empty when connected
};

/// The browsers' tabs: list them, bring one to the front, close one. Every call is
/// synchronous, may be slow and may come from any thread; none blocks without bound.
class BrowserTabService {
public:
    virtual ~BrowserTabService() = default;

    /// The tabs of the running browser of this name.
    virtual TabListing listTabs(const QString& browser) = 0;
    /// Makes the tab its window's active tab and brings that window to the front; false
    /// when the browser could not be asked.
    virtual bool selectTab(const TabTarget& target) = 0;
    /// Closes the tab; false when the browser could not be asked.
    virtual bool closeTab(const TabTarget& target) = 0;

    /// `changed` runs, on any thread, whenever a browser says its tabs changed, so a list
    /// can follow without asking again and again. Browsers that cannot say so never call it.
    virtual void onTabsChanged(std::function<void()> changed) { (void)changed; }

    /// The installed browsers that need something of the user before their tabs show (an
    /// extension, say), each with its state; none where every browser answers by itself.
    virtual std::vector<BrowserConnection> connections() { return {}; }
};

} // namespace kaleidra::platform
