#pragma once

#include "platform/Platform.h"
#include "windows/BrowserTabMode.h"
#include "windows/WindowEnumerator.h"
#include "windows/WindowItem.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariantList>
#include <QtQmlIntegration/qqmlintegration.h>
#include <atomic>
#include <functional>
#include <memory>

class QQmlEngine;
class QJSEngine;

namespace kaleidra {

class SoundEffectManager;

/// The user's switchable windows (and browser tabs) in most-recently-used order, the
/// highlighted one, and whether a refresh is under way. Lives on the main thread; the
/// slow reading of the window server happens on a background queue.
class WindowManager : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(
        int selectedIndex READ selectedIndex WRITE setSelectedIndex NOTIFY selectedIndexChanged)
    Q_PROPERTY(bool isScanning READ isScanning NOTIFY isScanningChanged)
    Q_PROPERTY(int count READ count NOTIFY windowsChanged)
    /// The browser-tab mode as its display text (what the Preferences picker shows).
    Q_PROPERTY(QString browserTabMode READ browserTabModeText WRITE setBrowserTabModeText NOTIFY
                   browserTabModeChanged)
    Q_PROPERTY(QStringList allBrowserTabModes READ allBrowserTabModes CONSTANT)
    /// The browsers that need something of the user before their tabs show: for each a
    /// map of "browser", "connected" and "howToConnect". Empty where none does.
    Q_PROPERTY(
        QVariantList browserConnections READ browserConnections NOTIFY browserConnectionsChanged)
    /// The applications the user left out: their windows and tabs are never listed.
    Q_PROPERTY(
        QStringList hiddenApplications READ hiddenApplications NOTIFY hiddenApplicationsChanged)

public:
    /// The user-defaults key of the browser-tab mode.
    static constexpr const char* kBrowserTabModeKey = "com.kaleidra.browser_tab_mode";
    /// The user-defaults key of the applications left out, one name a line.
    static constexpr const char* kHiddenApplicationsKey = "com.kaleidra.hidden_applications";
    /// At most this many applications are left out, by names of at most this length.
    static constexpr int kMaxHiddenApplications = 200;
    static constexpr int kMaxApplicationNameLength = 200;

    /// Reads the stored browser-tab mode, which starts the first refresh.
    WindowManager(const platform::Platform& platform, SoundEffectManager& sounds,
                  QObject* parent = nullptr);
    ~WindowManager() override;

    /// The instance the whole application shares (and QML shows), created on first use
    /// unless one was set.
    static WindowManager& shared();
    /// Makes this manager the shared one: the shell's, so that its views show its list.
    static void setShared(WindowManager* manager);
    static WindowManager* create(QQmlEngine*, QJSEngine*);

    const QList<WindowItem>& windows() const { return windows_; }
    int count() const { return static_cast<int>(windows_.size()); }
    int selectedIndex() const { return selectedIndex_; }
    void setSelectedIndex(int index);
    /// A click on a card that is not the selection: the alignment haptic, then the index.
    Q_INVOKABLE void selectWithFeedback(int index);
    bool isScanning() const { return pendingRefreshes_ > 0; }
    BrowserTabMode browserTabMode() const { return browserTabMode_; }
    /// Publishes and stores the mode, then refreshes.
    void setBrowserTabMode(BrowserTabMode mode);
    QString browserTabModeText() const;
    /// Text that names no mode is ignored.
    void setBrowserTabModeText(const QString& text);
    static QStringList allBrowserTabModes();
    QVariantList browserConnections() const;

    /// How long a burst of desktop changes (windows opening and closing, focus moving) is
    /// gathered into one refresh.
    static constexpr double kChangeCoalescing = 0.05;

    /// Tells the manager whether the switcher overlay shows; while it does, a finished
    /// refresh or tab scan leaves the list alone.
    void setOverlayVisibleQuery(std::function<bool()> query);

    /// Starts a refresh and returns at once. With forceScreenshots every window is
    /// captured again even when a thumbnail is cached.
    Q_INVOKABLE void refreshWindows(bool forceScreenshots = false);
    /// Highlights the next item (wrapping) and plays the switch sound.
    Q_INVOKABLE void selectNext();
    /// Highlights the previous item (wrapping) and plays the switch sound.
    Q_INVOKABLE void selectPrevious();

    /// Moves the item to the head of the list and brings it to the front: a window through
    /// accessibility, activation and an activate script (returning when done), a tab through
    /// its browser (asked in the background). Any thread.
    void focusWindow(WindowItem item);
    /// Plays the switch sound, queues the close of the window or tab and drops it from the
    /// list at once; a window that does not close comes back with the next refresh.
    void closeWindow(WindowItem item);
    /// Moves the window the user is in to the head of the list, leaving the selection; called
    /// just before the switcher opens.
    void detectAndFrontCurrentWindow();

    /// The remembered order of item ids, most recent first.
    const QStringList& mruOrder() const { return mruOrder_; }
    /// The enumeration half, for tests and benchmarks.
    WindowEnumerator& enumerator() { return *enumerator_; }

    QStringList hiddenApplications() const { return hiddenApplications_; }
    /// Leaves the application (by the name its windows are listed under) out of every list,
    /// at once and from then on. An empty name, one with a line break or a control
    /// character, one too long, one already left out, or one more than the limit changes
    /// nothing.
    Q_INVOKABLE void hideApplication(const QString& name);
    /// Lists the application's windows again, from the refresh that this starts.
    Q_INVOKABLE void unhideApplication(const QString& name);

signals:
    void windowsChanged();
    void hiddenApplicationsChanged();
    void selectedIndexChanged();
    void isScanningChanged();
    void browserTabModeChanged();
    void browserConnectionsChanged();

private:
    void apply(WindowEnumerator::Result result);
    bool isHidden(const WindowItem& item) const;
    void storeHiddenApplications();
    void mergeTabs(TabScan scan);
    /// Scans the browsers' tabs in the background and merges what it finds.
    static void startTabScan(std::weak_ptr<WindowEnumerator> enumerator,
                             QPointer<WindowManager> self, platform::Dispatcher* dispatcher);
    void applyPendingTabs();
    void scheduleRefresh();
    void moveToFrontById(const QString& id);
    void closeAppWindow(const WindowItem& item);
    void closeBrowserTab(const WindowItem& item);
    void endScan();
    void applicationActivated(const platform::Activation& activation);
    void publish(QList<WindowItem> list);
    void moveToFront(qsizetype index);
    void syncMRUOrder();

    platform::Platform platform_;
    SoundEffectManager& sounds_;
    std::shared_ptr<WindowEnumerator> enumerator_;
    std::function<bool()> isOverlayVisible_;
    platform::ObserverId activationObserver_ = 0;
    platform::ObserverId windowListObserver_ = 0;
    bool refreshScheduled_ = false;
    /// A window that became active before a refresh listed it: first once it is listed.
    std::optional<QString> pendingFrontId_;
    /// A tab scan that finished while the overlay showed: merged once it hides.
    std::optional<TabScan> pendingTabs_;

    BrowserTabMode browserTabMode_ = BrowserTabMode::recentTabs;
    QList<WindowItem> windows_;
    QStringList hiddenApplications_;
    int selectedIndex_ = 0;
    int pendingRefreshes_ = 0;
    QStringList mruOrder_;
    std::atomic<bool> publishedEmpty_{true}; // read by enumeration passes
};

} // namespace kaleidra
