/*
 * Declares one class that answers every platform interface from a single in-memory desktop, so a
 * test can arrange state through the FakeControl methods and the code under test reads it back
 * through the others on the same object. All of that state sits in private fields behind one
 * mutable mutex, which lets const queries such as windows(), captures() or soundLog() lock as
 * well. Dispatcher work has three holders: the two task deques for manual threading, the MainQueue
 * and WorkerPool members for real threading, and a list of Delayed entries keyed by a due time on
 * the fake clock. The typed setters in the UserDefaults section go through store(), which decides
 * between defaults_ and unsaved_ according to saveProblem_.
 */
#pragma once

#include "platform/Backend.h"
#include "platform/fake/FakeControl.h"
#include "platform/qt/MainQueue.h"
#include "platform/qt/WorkerPool.h"

#include <QThreadPool>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <set>

namespace kaleidra::platform::fake {

/// A backend without a window system: a desktop of made-up applications and windows
/// that tests arrange through FakeControl, and the demo shows.
///
/// Threading::Manual keeps main-queue and background work in queues that the test
/// runs with drain(), so ordering is the test's to choose. Threading::Real runs
/// background work on real threads and main-queue work in Qt's event loop, as the
/// application does. Delayed work always waits for the fake clock.
class FakePlatform final : public Backend,
                           public FakeControl,
                           public WindowServer,
                           public WindowControl,
                           public KeyboardEvents,
                           public Permissions,
                           public BrowserTabService,
                           public Workspace,
                           public UserDefaults,
                           public Sounds,
                           public Haptics,
                           public LoginItems,
                           public Clock,
                           public Dispatcher,
                           public DesktopKeys,
                           public Notifications {
public:
    // Picked once in the constructor and kept in the const threading_, so a FakePlatform cannot
    // switch modes later.
    enum class Threading { Manual, Real };

    // Defaults to Manual, so a test that passes nothing must call drain(), runMain() or
    // runBackground() before queued work runs.
    explicit FakePlatform(Threading threading = Threading::Manual);
    ~FakePlatform() override;

    Platform platform() override;
    // A fixed label, the same for every instance and every threading mode.
    QString session() const override { return QStringLiteral("a made-up desktop (--demo)"); }
    /// No browser reaches a made-up desktop.
    BrowserExtensions* browserExtensions() override { return nullptr; }

    /// Manual threading: runs queued background and main-queue work until none is left.
    void drain();
    /// Manual threading: runs only the queued background work, oldest first.
    void runBackground();
    /// Manual threading: runs only the queued main-queue work, oldest first.
    void runMain();
    /// Real threading: waits until no background work is running.
    void waitForBackgroundWork() override;

    /// A pid-and-window pair in one call: adds the application if it is new.
    void addAppWindow(std::int32_t pid, const QString& app, std::uint32_t number,
                      const QString& title, QRectF bounds = {0, 0, 800, 600});

    // FakeControl
    void addApplication(const FakeApp& app) override;
    // Takes a pid, not a FakeApp, so a test can remove an application knowing only its process id.
    void removeApplication(std::int32_t pid) override;
    void setActivationPolicy(std::int32_t pid, ActivationPolicy policy) override;
    void setIcon(std::int32_t pid, std::optional<QImage> icon) override;
    // The pid is optional, so frontmost_ can be cleared as well as set.
    void setFrontmostApplication(std::optional<std::int32_t> pid) override;
    void addWindow(const FakeWindow& window) override;
    void raiseWindow(std::uint32_t number) override;
    void setWindowMinimized(std::uint32_t number, bool minimized) override;
    void setWindowOnCurrentDesktop(std::uint32_t number, bool onCurrent) override;
    void setWindowTitle(std::uint32_t number, const QString& title) override;
    void setWindowColor(std::uint32_t number, QColor color) override;
    void removeWindow(std::uint32_t number) override;
    std::vector<FakeWindow> windows() const override;
    // rawList_ nests two optionals: an empty outer one means no override is set, while an override
    // holding nullopt lets copyWindowList(), which also returns an optional, report that no list
    // could be read.
    void setRawWindowList(std::optional<std::vector<WindowListEntry>> entries) override;
    // Resets the outer optional of rawList_, unlike passing nullopt to setRawWindowList, which
    // sets an override.
    void clearRawWindowList() override;
    void setWindowListHook(std::function<void()> hook) override;
    void markContentChanged(std::uint32_t number) override;
    // Sets captureFailsAll_, a switch for every window; the overload below adds a single window
    // number to captureFails_.
    void setCaptureFails(bool fails) override;
    void setCaptureFails(std::uint32_t number, bool fails) override;
    // Returns the window numbers collected in captures_, which clearCaptures() empties.
    std::vector<std::uint32_t> captures() const override;
    void clearCaptures() override;
    void postApplicationActivated(std::int32_t pid) override;
    void postWindowActivated(std::int32_t pid, std::uint32_t number) override;
    void postWindowListChanged() override;
    // Moves now_ forward by the given number of seconds; delayed work waits for this clock rather
    // than real time.
    void advanceClock(double seconds) override;
    std::optional<std::uint32_t> activeWindow() const override;
    void setBrowserTabs(const QString& browser, TabListing listing) override;
    void setTabListingHook(std::function<void(const QString& browser)> hook) override;
    int tabListings(const QString& browser) const override;
    QString activeTab(const QString& browser) const override;
    void setMayControlWindows(bool allowed) override;
    void setMayHearKeys(bool allowed) override;
    int permissionRequests() const override;
    QStringList openedUrls() const override;
    bool keyboardCaptured() const override;
    void setTapAllowed(TapOption option, bool allowed) override;
    void setTextInputFocused(bool focused) override;
    // Returns an optional decision, while sendToLocalMonitors always returns one.
    std::optional<TapDecision> sendToTap(const KeyEvent& event) override;
    void sendToGlobalMonitors(const KeyEvent& event) override;
    TapDecision sendToLocalMonitors(const KeyEvent& event) override;
    void setTapsEnabled(bool enabled) override;
    int activeTapCount() const override;
    int monitorCount() const override;
    QStringList soundLog() const override;
    void clearSoundLog() override;
    void setMissingSounds(const QStringList& names) override;
    int hapticCount() const override;
    void setLoginItemStatus(LoginItemStatus status) override;
    void setLoginItemError(std::optional<QString> error) override;

    // WindowServer
    std::optional<std::vector<WindowListEntry>> copyWindowList() override;
    // Can fail through either captureFailsAll_ or a number in captureFails_.
    std::optional<QImage> captureWindow(std::uint32_t number, const QRectF& bounds) override;
    // Always true here, whatever the test arranges.
    bool isCompositing() override { return true; }
    // Never yields an image, whatever rectangle is asked for.
    std::optional<QImage> captureScreen(const QRect&) override { return std::nullopt; }
    // Three-valued: a yes, a no, or nullopt when no answer can be given.
    std::optional<bool> contentChangedSinceCapture(std::uint32_t number) override;

    // WindowControl
    bool activate(const WindowRef& window) override;
    bool activateApplication(std::int32_t pid) override;
    bool close(const WindowRef& window) override;
    bool setMinimized(const WindowRef& window, bool minimized) override;

    // Permissions
    bool mayControlWindows() override;
    bool mayHearKeys() override;
    void request() override;

    // BrowserTabService
    TabListing listTabs(const QString& browser) override;
    bool selectTab(const TabTarget& target) override;
    bool closeTab(const TabTarget& target) override;

    // KeyboardEvents
    std::optional<TapId> createTap(TapOption option, TapCallback callback) override;
    void enableTap(TapId tap, bool enabled) override;
    void removeTap(TapId tap) override;
    std::optional<MonitorId> addGlobalMonitor(GlobalHandler handler) override;
    std::optional<MonitorId> addLocalMonitor(LocalHandler handler) override;
    void removeMonitor(MonitorId monitor) override;
    void releaseKeyboard() override;
    bool captureKeyboard(std::uintptr_t window) override;
    bool isTextInputFocused() override;
    std::optional<TriggerHolder> triggerHeldElsewhere() override;
    void setTriggerKeys(std::vector<TriggerKey> triggers) override;
    std::vector<TriggerKey> triggerKeys() const override;
    void setTriggerHolder(std::optional<TriggerHolder> holder) override;
    void setDesktopAltTab(std::optional<bool> bound) override;
    std::optional<bool> desktopAltTab() const override;
    void setDesktopSettingsAnswer(bool answer) override;

    // Returns the shown notifications as the strings kept in notifications_, with actions in the
    // parallel notificationActions_.
    QStringList notificationsShown() const override;
    // Takes an index into the shown notifications and reports through its bool whether a
    // notification was clicked.
    bool clickNotification(int index) override;

    // Notifications
    bool notify(const QString& title, const QString& body, const QString& actionLabel,
                std::function<void()> action) override;

    // DesktopKeys
    QString desktop() override;
    Taken take() override;
    GivenBack giveBack(const QByteArray& record) override;
    void clearTextInputFocus() override;

    // Workspace
    std::vector<RunningApplication> runningApplications() override;
    std::optional<RunningApplication> runningApplication(std::int32_t pid) override;
    std::optional<RunningApplication> frontmostApplication() override;
    QString currentApplicationPath() override;
    bool isRunningFromInstallLocation() override;
    InstallResult installForUser(const QImage& icon) override;
    bool canOpenTriggerSettings() override;
    bool openTriggerSettings() override;
    void setApplicationPath(const QString& path) override;
    bool openUrl(const QUrl& url) override;
    std::optional<QImage> iconForFile(const QString& path) override;
    ObserverId observeApplicationActivated(std::function<void(const Activation&)> handler) override;
    ObserverId observeWindowListChanged(std::function<void()> handler) override;
    void removeObserver(ObserverId observer) override;

    // UserDefaults
    bool contains(const QString& key) override;
    std::optional<QString> string(const QString& key) override;
    std::optional<bool> boolean(const QString& key) override;
    void setString(const QString& key, const QString& value) override;
    void setBoolean(const QString& key, bool value) override;
    /// Test access to the raw store: a QString or a bool per key, or anything else.
    void setStoredValue(const QString& key, const QVariant& value);
    /// From now on every write is refused with this problem (the value kept in memory, as
    /// the real store keeps it); nullopt: writes succeed again.
    void failSaves(std::optional<QString> problem);
    // Keeps one callback in saveFailed_; a later call replaces it.
    void onSaveFailed(std::function<void(const QString& problem)> failed) override;
    // Reads a key's value and returns nullopt when none is held.
    std::optional<QVariant> storedValue(const QString& key) const;

    // Sounds
    std::unique_ptr<Sound> loadSound(const QString& name, double volume) override;
    void playSystemSound(SystemSound sound) override;

    // Haptics
    void perform(HapticPattern pattern) override;

    // LoginItems
    LoginItemStatus status() override;
    std::optional<QString> registerMainApp() override;
    std::optional<QString> unregisterMainApp() override;

    // Clock
    double now() override;

    // Dispatcher
    void async(Task task) override;
    // The due time is measured on the fake clock, so the task waits for advanceClock() even with
    // Threading::Real.
    void asyncAfter(double seconds, Task task) override;
    void background(QualityOfService qos, Task task) override;

private:
    // The window is optional, so one helper can back both postApplicationActivated and
    // postWindowActivated.
    void postActivation(std::int32_t pid, std::optional<std::uint32_t> window);
    class FakeSound;
    // enabled starts false, so a tap made by createTap stays off until enableTap turns it on.
    struct Tap {
        TapOption option;
        TapCallback callback;
        bool enabled = false;
    };
    // due is a time on the fake clock; order holds a value from the delayedOrder_ counter, which
    // tells apart entries that share a due time.
    struct Delayed {
        double due;
        std::uint64_t order;
        Task task;
    };

    // The Locked suffix marks a helper meant to run while mutex_ is held; it returns the
    // application by value, or nullopt for an unknown pid.
    std::optional<FakeApp> appLocked(std::int32_t pid) const;
    RunningApplication describe(const FakeApp& app) const;
    void logSound(const QString& line);

    // Const, so the threading mode chosen at construction holds for the object's whole life.
    const Threading threading_;
    // Mutable so that const queries can lock it as well.
    mutable std::mutex mutex_;
    std::vector<FakeApp> apps_;
    std::vector<FakeWindow> windows_; // front to back
    std::optional<std::int32_t> frontmost_;
    // The outer optional says whether a test has set an override at all.
    std::optional<std::optional<std::vector<WindowListEntry>>> rawList_;
    std::function<void()> listHook_;
    bool captureFailsAll_ = false;
    // Window numbers whose capture fails, used alongside the all-windows switch captureFailsAll_.
    std::set<std::uint32_t> captureFails_;
    std::vector<std::uint32_t> captures_;
    // Window numbers marked through markContentChanged.
    std::set<std::uint32_t> changed_;
    // The fake clock starts at 1000 seconds rather than zero and moves only through
    // advanceClock().
    double now_ = 1000.0;
    std::uint64_t nextId_ = 1;
    std::map<ObserverId, std::function<void(const Activation&)>> activationObservers_;
    std::map<ObserverId, std::function<void()>> windowListObservers_;
    std::optional<std::uint32_t> activeWindow_;
    std::map<QString, TabListing> browserTabs_;
    std::function<void(const QString&)> tabListingHook_;
    std::map<QString, int> tabListings_;
    // Counts tab listings in progress; it pairs with listingEnded_ and is guarded by mutex_, so a
    // waiter can block until it falls to zero.
    int listingsUnderWay_ = 0;
    std::condition_variable listingEnded_;
    std::map<QString, QString> activeTabs_;
    bool mayControlWindows_ = true;
    bool mayHearKeys_ = true;
    int permissionRequests_ = 0;
    QStringList openedUrls_;
    bool keyboardCaptured_ = false;
    std::set<TapOption> forbiddenTaps_;
    bool textInputFocused_ = false;
    std::optional<TriggerHolder> triggerHolder_;
    std::optional<bool> desktopAltTab_;
    bool desktopSettingsAnswer_ = true;
    QStringList notifications_;
    std::vector<std::function<void()>> notificationActions_;
    // Starts with a single trigger, Alt+Tab.
    std::vector<TriggerKey> triggerKeys_{TriggerKey(Qt::AltModifier, Qt::Key_Tab)};
    QString applicationPath_ = QStringLiteral("/opt/Kaleidra/kaleidra");
    std::map<TapId, Tap> taps_;
    std::map<MonitorId, GlobalHandler> globalMonitors_;
    std::map<MonitorId, LocalHandler> localMonitors_;
    std::map<QString, QVariant> defaults_;
    std::map<QString, QVariant> unsaved_; ///< written while saves fail
    std::optional<QString> saveProblem_;
    std::function<void(const QString&)> saveFailed_;
    /// Stores a written value, or keeps it in memory and reports the failure.
    void store(const QString& key, const QVariant& value);
    QStringList soundLog_;
    QStringList missingSounds_;
    int haptics_ = 0;
    LoginItemStatus loginStatus_ = LoginItemStatus::NotRegistered;
    std::optional<QString> loginError_;

    // The manual-threading queues, run oldest first by runMain() and runBackground().
    std::deque<Task> mainQueue_;
    std::deque<Task> backgroundQueue_;
    std::vector<Delayed> delayed_;
    std::uint64_t delayedOrder_ = 0;
    // The MainQueue and WorkerPool members used for Threading::Real.
    std::unique_ptr<MainQueue> realMain_; // Threading::Real
    std::unique_ptr<WorkerPool> pool_;
};

} // namespace kaleidra::platform::fake
