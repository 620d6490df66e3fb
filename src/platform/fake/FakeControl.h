#pragma once

#include "platform/BrowserTabService.h"
#include "platform/KeyboardEvents.h"
#include "platform/LoginItems.h"
#include "platform/WindowServer.h"
#include "platform/Workspace.h"

#include <QColor>
#include <QImage>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace kaleidra::platform::fake {

/// A window of the fake desktop.
struct FakeWindow {
    std::uint32_t number = 0;
    std::int32_t pid = 0;
    QString ownerName;
    QString title;
    QRectF bounds{0, 0, 800, 600};
    WindowKind kind = WindowKind::Ordinary;
    std::optional<double> alpha = 1.0;
    bool minimized = false;
    bool onCurrentDesktop = true;
    QColor color = Qt::darkCyan; ///< what its captures are filled with
};

/// An application of the fake desktop.
struct FakeApp {
    std::int32_t pid = 0;
    QString name;
    std::optional<QString> applicationId;
    std::optional<QString> location;
    ActivationPolicy policy = ActivationPolicy::Regular;
    std::optional<QImage> icon;
};

/// The test's face of the fake backend: it arranges the desktop, steers time and
/// reads back what the core asked the platform to do. Safe from any thread.
class FakeControl {
public:
    virtual ~FakeControl() = default;

    // Applications and windows. Windows are kept front to back.
    virtual void addApplication(const FakeApp& app) = 0;
    virtual void removeApplication(std::int32_t pid) = 0;
    virtual void setActivationPolicy(std::int32_t pid, ActivationPolicy policy) = 0;
    virtual void setIcon(std::int32_t pid, std::optional<QImage> icon) = 0;
    virtual void setFrontmostApplication(std::optional<std::int32_t> pid) = 0;
    /// Adds a window in front of all others.
    virtual void addWindow(const FakeWindow& window) = 0;
    /// Moves a window in front of all others.
    virtual void raiseWindow(std::uint32_t number) = 0;
    virtual void setWindowMinimized(std::uint32_t number, bool minimized) = 0;
    /// Puts the window on the desktop the user is on, or on another one.
    virtual void setWindowOnCurrentDesktop(std::uint32_t number, bool onCurrent) = 0;
    virtual void setWindowTitle(std::uint32_t number, const QString& title) = 0;
    virtual void setWindowColor(std::uint32_t number, QColor color) = 0;
    virtual void removeWindow(std::uint32_t number) = 0;
    virtual std::vector<FakeWindow> windows() const = 0;

    /// Replaces what the window server answers with these entries as they are
    /// (nullopt: the server answers no list at all); clearRawWindowList() goes back
    /// to listing the fake windows.
    virtual void setRawWindowList(std::optional<std::vector<WindowListEntry>> entries) = 0;
    virtual void clearRawWindowList() = 0;
    /// Runs inside every window-list copy, on the copying thread, before it answers.
    virtual void setWindowListHook(std::function<void()> hook) = 0;

    // Captures.
    /// The window's content changes: its next refresh captures it again.
    virtual void markContentChanged(std::uint32_t number) = 0;
    virtual void setCaptureFails(bool fails) = 0;
    virtual void setCaptureFails(std::uint32_t number, bool fails) = 0;
    /// Window numbers captured so far, in order.
    virtual std::vector<std::uint32_t> captures() const = 0;
    virtual void clearCaptures() = 0;

    // Notifications and time.
    /// An application comes to the front, the notice naming no window.
    virtual void postApplicationActivated(std::int32_t pid) = 0;
    /// A window comes to the front, the notice naming it.
    virtual void postWindowActivated(std::int32_t pid, std::uint32_t number) = 0;
    /// Windows opened or closed, as the desktop announces it.
    virtual void postWindowListChanged() = 0;
    /// Moves the clock on; delayed main-queue work that falls due is queued.
    virtual void advanceClock(double seconds) = 0;

    /// The window the desktop gave the keyboard last (by an activation the core asked for);
    /// nullopt before any.
    virtual std::optional<std::uint32_t> activeWindow() const = 0;

    // Browsers. A browser answers its listing only once it has one here.
    /// What the running browser of this name answers when asked for its tabs.
    virtual void setBrowserTabs(const QString& browser, TabListing listing) = 0;
    /// Runs inside every tab listing, on the asking thread, before the browser answers.
    virtual void setTabListingHook(std::function<void(const QString& browser)> hook) = 0;
    /// How often each browser was asked for its tabs.
    virtual int tabListings(const QString& browser) const = 0;
    /// The tab a browser shows in front, as "window:tab"; empty before any was chosen.
    virtual QString activeTab(const QString& browser) const = 0;

    // Permissions.
    /// Whether the desktop lets this program steer windows and hear keys (both, by default).
    virtual void setMayControlWindows(bool allowed) = 0;
    virtual void setMayHearKeys(bool allowed) = 0;
    /// How often the user was asked for them.
    virtual int permissionRequests() const = 0;
    /// The addresses the desktop was asked to open, oldest first.
    virtual QStringList openedUrls() const = 0;
    /// Whether a window of ours has the keyboard to itself, as an open menu does.
    virtual bool keyboardCaptured() const = 0;
    /// Where the running application is said to be ("/opt/Kaleidra/kaleidra" by default).
    virtual void setApplicationPath(const QString& path) = 0;

    // Keyboard.
    /// Which kinds of tap may be created.
    virtual void setTapAllowed(TapOption option, bool allowed) = 0;
    /// Another program holds the trigger keys (as a window manager's Alt+Tab does): taps
    /// that consume are refused and the holder is reported; nullopt frees the keys.
    virtual void setTriggerHolder(std::optional<TriggerHolder> holder) = 0;
    /// A window manager whose own Alt+Tab is in settings Kaleidra can change: bound, it holds
    /// the keys (as setTriggerHolder does, naming itself); taken, it lets go of them until
    /// they are given back. nullopt: no such settings (the default).
    virtual void setDesktopAltTab(std::optional<bool> bound) = 0;
    virtual std::optional<bool> desktopAltTab() const = 0;
    /// Whether those settings answer (a settings daemon that is gone does not).
    virtual void setDesktopSettingsAnswer(bool answer) = 0;
    /// The notifications shown, oldest first, as "title|body|action label".
    virtual QStringList notificationsShown() const = 0;
    /// Clicks the notification at this index, as the user would; false when it has no action.
    virtual bool clickNotification(int index) = 0;
    /// The triggers a consuming tap takes, as last set.
    virtual std::vector<TriggerKey> triggerKeys() const = 0;
    virtual void setTextInputFocused(bool focused) = 0;
    /// Sends an event to every enabled tap, in creation order; the first Consume wins.
    /// nullopt when no tap is installed.
    virtual std::optional<TapDecision> sendToTap(const KeyEvent& event) = 0;
    /// Sends an event to every global monitor.
    virtual void sendToGlobalMonitors(const KeyEvent& event) = 0;
    /// Sends an event to every local monitor; Consume when one consumed it.
    virtual TapDecision sendToLocalMonitors(const KeyEvent& event) = 0;
    /// Enables or disables every installed tap, as the system does to a slow tap.
    virtual void setTapsEnabled(bool enabled) = 0;
    virtual int activeTapCount() const = 0;
    virtual int monitorCount() const = 0;

    // Sounds and haptics.
    /// Every sound event in order: "load NAME VOLUME", "play NAME", "stop NAME", "system ID".
    virtual QStringList soundLog() const = 0;
    virtual void clearSoundLog() = 0;
    /// Names of sound assets that fail to load.
    virtual void setMissingSounds(const QStringList& names) = 0;
    virtual int hapticCount() const = 0;

    // Login items.
    virtual void setLoginItemStatus(LoginItemStatus status) = 0;
    virtual void setLoginItemError(std::optional<QString> error) = 0;
};

} // namespace kaleidra::platform::fake
