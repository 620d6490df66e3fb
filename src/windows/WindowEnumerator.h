#pragma once

#include "platform/Platform.h"
#include "windows/BrowserTabMode.h"
#include "windows/BrowserTabs.h"
#include "windows/WindowItem.h"

#include <QStringList>
#include <atomic>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <vector>

namespace kaleidra {

/// The slow half of a window-list refresh, run off the main thread: reads the window
/// server's list, keeps the real application windows and attaches each one's icon and
/// thumbnail from caches that it keeps in step with the windows that exist.
///
/// Passes may be started from several threads at once; they run one at a time, so the
/// caches see one writer and a pass never prunes what another is filling.
class WindowEnumerator {
public:
    /// The owner name of Kaleidra's own windows, which are never listed.
    static constexpr const char* kOwnName = "Kaleidra";
    /// Titles longer than this are cut; no card or row shows more.
    static constexpr int kMaxTitleLength = 1024;
    /// Windows narrower or lower than this many points are not listed.
    static constexpr double kMinimumWindowSide = 100.0;
    /// Windows more transparent than this are not listed.
    static constexpr double kMinimumAlpha = 0.05;

    struct Result {
        bool listRead = false; ///< the window server answered with a list
        std::vector<WindowItem> items;
    };

    /// Browser tabs are scanned at most this often.
    static constexpr double kTabScanInterval = 15.0;

    explicit WindowEnumerator(const platform::Platform& platform);

    /// Whether a window-list entry is a window the user switches to: a normal window of a
    /// named process that is not left out, of an application with windows, not nearly
    /// transparent, and not tiny.
    static bool isKept(const platform::WindowListEntry& entry, platform::Workspace& workspace);

    /// The item for a kept entry, without icon and thumbnail.
    static WindowItem::Fields fieldsFor(const platform::WindowListEntry& entry);

    /// The browser-tab mode the next scan uses; safe from any thread.
    void setTabMode(BrowserTabMode mode) { tabMode_.store(mode); }
    BrowserTabMode tabMode() const { return tabMode_.load(); }
    /// True, and the scan time set to now, when tabs are wanted and the last scan started
    /// more than the interval ago, or at any time `evenIfRecent` (a browser said its tabs
    /// changed).
    bool claimTabScan(bool evenIfRecent = false);
    /// Scans the browsers for tabs in the current mode (slow: scripts to every browser).
    TabScan extractBrowserTabs();

    /// One enumeration pass. With forceScreenshots every kept window is captured again.
    Result enumerate(bool forceScreenshots);

    /// The items shown while nothing real has been found yet.
    std::vector<WindowItem> placeholderItems();
    /// Whether an item is one of the placeholders.
    static bool isPlaceholder(const WindowItem& item);

    /// The icon for Safari tabs and the Safari placeholder; made once, from any thread.
    std::optional<QImage> safariIcon();
    /// The icon for the Finder placeholder; made once, from any thread.
    std::optional<QImage> finderIcon();

    /// Cache sizes, for tests and benchmarks.
    std::size_t cachedIconCount() const;
    std::size_t cachedThumbnailCount() const;

private:
    struct Thumbnail {
        std::int32_t
            pid; ///< the owner it was taken of: a reused window number is not the same window
        QImage image;
    };

    std::optional<QImage> icon(std::int32_t pid);
    std::optional<QImage> thumbnail(std::uint32_t number, std::int32_t pid, const QRectF& bounds,
                                    bool force);
    void prune(const std::vector<platform::WindowListEntry>& list);

    platform::Platform platform_;
    mutable std::mutex mutex_; // one pass at a time; guards the caches
    std::unordered_map<std::int32_t, QImage> iconCache_;
    std::unordered_map<std::uint32_t, Thumbnail> screenshotCache_;

    std::atomic<BrowserTabMode> tabMode_{BrowserTabMode::recentTabs};
    std::mutex tabScanMutex_;
    std::optional<double> lastBrowserTabScanTime_; // none: the distant past

    std::once_flag safariOnce_;
    std::optional<QImage> safariIcon_;
    std::once_flag finderOnce_;
    std::optional<QImage> finderIcon_;
};

} // namespace kaleidra
