#pragma once

#include "platform/Platform.h"
#include "windows/BrowserTabMode.h"
#include "windows/WindowEnumerator.h"
#include "windows/WindowItem.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QStringList>
#include <QVariantList>
#include <QtQmlIntegration/qqmlintegration.h>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class QQmlEngine;
class QJSEngine;

namespace kaleidra {

class SoundEffectManager;

/// What one showing of the switcher narrows its list to, beyond the user's standing filters:
/// set as the overlay opens, cleared as it hides.
struct SwitcherScope {
    std::optional<QString> application; ///< only this application's windows and tabs
    std::optional<QRectF> screen;       ///< only windows whose middle lies on this screen
    QString typedText;                  ///< only the items the Studio's search shows for it
    bool operator==(const SwitcherScope&) const = default;
};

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
    /// The standing filters: only the current desktop's windows, only those on the screen the
    /// switcher opens under the pointer, no minimised ones. Tabs pass the first and last.
    Q_PROPERTY(bool onlyCurrentDesktop READ onlyCurrentDesktop WRITE setOnlyCurrentDesktop NOTIFY
                   filtersChanged)
    Q_PROPERTY(bool onlyPointerScreen READ onlyPointerScreen WRITE setOnlyPointerScreen NOTIFY
                   filtersChanged)
    Q_PROPERTY(bool leaveOutMinimized READ leaveOutMinimized WRITE setLeaveOutMinimized NOTIFY
                   filtersChanged)
    /// What the user typed while the switcher shows; the cards are those that match it.
    Q_PROPERTY(QString typedText READ typedText NOTIFY scopeChanged)

public:
    /// The user-defaults key of the browser-tab mode.
    static constexpr const char* kBrowserTabModeKey = "com.kaleidra.browser_tab_mode";
    /// The user-defaults key of the applications left out, one name a line.
    static constexpr const char* kHiddenApplicationsKey = "com.kaleidra.hidden_applications";
    /// At most this many applications are left out, by names of at most this length.
    static constexpr int kMaxHiddenApplications = 200;
    static constexpr int kMaxApplicationNameLength = 200;
    /// The user-defaults keys of the standing filters.
    static constexpr const char* kOnlyCurrentDesktopKey = "com.kaleidra.only_current_desktop";
    static constexpr const char* kOnlyPointerScreenKey = "com.kaleidra.only_pointer_screen";
    static constexpr const char* kLeaveOutMinimizedKey = "com.kaleidra.leave_out_minimized";
    /// Typing stops adding to the filter at this length.
    static constexpr int kMaxTypedLength = 100;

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

    /// The items the user sees: every listed one that the filters and the scope let through.
    const QList<WindowItem>& windows() const { return windows_; }
    /// Every listed item, whatever the filters and the scope let through.
    const QList<WindowItem>& allWindows() const { return all_; }
    /// Whether the window the user is in leads what the user sees (a scope may leave it out).
    bool leadsWithCurrentWindow() const {
        return !windows_.isEmpty() && !all_.isEmpty() && windows_.front() == all_.front();
    }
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
    /// One notch of a mouse wheel (or a touchpad's swipe of the same length).
    static constexpr int kWheelNotch = 120;
    /// A turn of the wheel by this angle (in eighths of a degree, as wheels report it): each
    /// notch down selects the next item, each notch up the previous one; what is short of a
    /// notch waits for the next turn in the same direction.
    Q_INVOKABLE void scrollSelection(int angleDelta);

    /// Moves the item to the head of the list and brings it to the front: a window through the
    /// desktop's window control, a tab through its browser (asked in the background; a browser
    /// that cannot be asked still comes forward). Any thread.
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

    bool onlyCurrentDesktop() const { return onlyCurrentDesktop_; }
    void setOnlyCurrentDesktop(bool on);
    bool onlyPointerScreen() const { return onlyPointerScreen_; }
    void setOnlyPointerScreen(bool on);
    bool leaveOutMinimized() const { return leaveOutMinimized_; }
    void setLeaveOutMinimized(bool on);

    const SwitcherScope& scope() const { return scope_; }
    /// Narrows (or widens again) what the user sees, at once, also while the overlay shows; a
    /// scope that changes what is shown selects the first item.
    void setScope(SwitcherScope scope);
    QString typedText() const { return scope_.typedText; }
    /// Adds typed text to the scope's filter: printable characters only, up to the limit.
    void typeText(const QString& text);
    /// Takes the last typed character back; false when nothing was typed.
    bool eraseTypedCharacter();

signals:
    void windowsChanged();
    void hiddenApplicationsChanged();
    void filtersChanged();
    void scopeChanged();
    void selectedIndexChanged();
    void isScanningChanged();
    void browserTabModeChanged();
    void browserConnectionsChanged();

private:
    /// Uses the mode (and starts a refresh) without storing it.
    void applyBrowserTabMode(BrowserTabMode mode);
    void apply(WindowEnumerator::Result result);
    bool isHidden(const WindowItem& item) const;
    /// Whether the filters and the scope let the item through.
    bool isShown(const WindowItem& item) const;
    void setFilter(bool& filter, const char* key, bool on);
    /// Publishes the full list again through the filters, keeping a selection in range.
    void republish();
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
    QList<WindowItem> all_;     ///< every listed item, most recent first
    QList<WindowItem> windows_; ///< what the filters and the scope let through
    QStringList hiddenApplications_;
    bool onlyCurrentDesktop_ = false;
    bool onlyPointerScreen_ = false;
    bool leaveOutMinimized_ = false;
    SwitcherScope scope_;
    QString typedQuery_; ///< the scope's typed text as a search query
    int wheelRemainder_ = 0;
    int selectedIndex_ = 0;
    int pendingRefreshes_ = 0;
    QStringList mruOrder_;
    std::atomic<bool> publishedEmpty_{true}; // read by enumeration passes
};

} // namespace kaleidra
