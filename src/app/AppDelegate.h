#pragma once

#include "app/FrameLog.h"
#include "app/SingleInstance.h"
#include "platform/Platform.h"
#include "switcher/KaleidraSection.h"
#include "windows/WindowManager.h"

#include <QObject>
#include <QPointer>
#include <QQuickView>
#include <functional>
#include <memory>
#include <optional>

class QMenu;
class QQmlEngine;

class QSystemTrayIcon;

namespace kaleidra {

class HotkeyManager;
class ItemImageProvider;

/// The application shell: the overlay panel, the Studio window and the tray item; the
/// wiring from the keyboard triggers to the overlay. Main thread only.
class AppDelegate : public QObject {
    Q_OBJECT
public:
    /// The release of Alt is carried out no sooner than this after the overlay opened.
    static constexpr double kReleaseFloor = 0.04;
    /// The list is refreshed this long after the overlay hid.
    static constexpr double kRefreshAfterHide = 0.15;
    /// Seconds after the overlay hides when the memory it freed goes back to the system.
    static constexpr double kReleaseAfterHide = 1.0;
    /// Seconds after the overlay hides, with no open since, when its window is made anew. A
    /// hidden Qt Quick window keeps its graphics context, buffers and textures (about 65 MiB
    /// with 50 windows on a software-rendered desktop); the new window builds them at its
    /// first open, which makes that open slower (about 45 ms there). While the user switches,
    /// opens stay fast; an idle Kaleidra stays light.
    static constexpr double kRenewOverlayAfterHide = 30.0;

    AppDelegate(const platform::Platform& platform, WindowManager& windows, HotkeyManager& hotkeys,
                QObject* parent = nullptr);
    ~AppDelegate() override;

    /// The running delegate; nullptr before the shell starts.
    static AppDelegate* shared();

    /// Everything "finished launching" does: windows, tray, wiring, first refresh.
    void start();
    /// The user-defaults keys of what was said at a start: that Kaleidra runs (its first
    /// start), and which program held the trigger.
    static constexpr const char* kWelcomedKey = "com.kaleidra.welcomed";
    static constexpr const char* kToldHolderKey = "com.kaleidra.told_trigger_holder";

    bool isOverlayVisible() const;
    void focusCurrentAndHideOverlay();
    /// Alt+Tab (forward) or Alt+Shift+Tab: opens the overlay or moves the selection. Opened
    /// for the application, it lists only the windows of the application the user is in.
    void advanceSwitcher(bool forward, bool applicationOnly = false);

    /// A command from another process (kaleidra --next …): show opens the switcher, next and
    /// previous open it or move the selection as Tab and Shift+Tab do, commit brings the
    /// selection to the front as the release of Alt does, dismiss closes it as Escape does.
    /// Opened so, the switcher holds the keyboard until it closes.
    void performRemoteCommand(RemoteCommand command);

public slots:
    void showOverlay();
    void hideOverlay();
    void showMainWindow();
    void showPreferences();
    /// Says, once, in a notification opening the Studio, that the trigger is held elsewhere,
    /// or on the first start that Kaleidra runs.
    void noticeAtStart();
    void triggerSwitcherManually() { advanceSwitcher(true); }
    /// Starts a new Kaleidra and ends this one (through the hotkey manager's operation).
    void restartApp();
    /// Installs this copy where the system installs applications and starts it from there; on
    /// failure writes one line and keeps running (through the hotkey manager's operation).
    void moveToApplicationsAndRelaunch();
    void quitApp();
    /// W, Delete or the HUD's close button: closes the selected item; once none is left,
    /// the overlay hides.
    void closeSelectedItem();

public:
    /// Starts `program` to take over (with --after-restart) and quits once it has started;
    /// false, and this one keeps running, when it could not be started.
    static bool relaunchAs(const QString& program);
    /// Where the Studio opens on a screen whose free area (the panels left out) is
    /// `available`: its own size where there is room, else the room there is, never less than
    /// its minimum nor a minimum larger than the screen, centred, wholly on the screen.
    struct StudioPlacement {
        QRect geometry;
        QSize minimum;
    };
    static StudioPlacement studioPlacement(const QRect& available);

private:
    void captureKeysForOverlay(int attempts);

public:
    /// The tray menu's six entries.
    static std::unique_ptr<QMenu> buildMenu(AppDelegate* target, const platform::Vocabulary& words);

    /// Saves a picture of the overlay into this folder each time it has opened, and of each
    /// Studio section when the Studio is shown (the demo).
    void setScreenshotFolder(const QString& folder) { screenshotFolder_ = folder; }

    QQuickView* overlayWindow() const { return overlay_; }
    QQuickView* mainWindow() const { return studio_; }
    QMenu* statusMenu() const { return statusMenu_.get(); }
    QSystemTrayIcon* statusItem() const { return statusItem_.get(); }

signals:
    void overlayShown();
    void overlayHidden();

private:
    void createStudioWindow();
    static void withAlphaChannel(QQuickView& view);
    void createOverlayPanel();
    /// The overlay panel in a new window, the old one and all it held gone (see
    /// kRenewOverlayAfterHide); nothing while it shows.
    void renewOverlayPanel();
    /// Without a compositing manager: the screen as the overlay is about to cover it, drawn
    /// behind the cards and the bar; false when the screen could not be read (the shape
    /// alone shows the desktop then).
    bool putBackdrop(const QRect& area);
    void createStatusItem();
    void wireTriggers();
    /// The menu entry, the tooltip and the Preferences' badge name the trigger in use.
    void followTrigger();
    /// What the switcher lists as it opens: the user's filters, for the application or not.
    SwitcherScope openingScope(bool applicationOnly) const;
    /// The window the user is in, as listed; nullptr when none is.
    const WindowItem* currentWindow() const;
    void relaunch();
    void photographStudio(std::size_t section);
    void installAndRelaunch();

    platform::Platform platform_;
    WindowManager& windows_;
    HotkeyManager& hotkeys_;
    QQmlEngine* engine_ = nullptr;
    ItemImageProvider* images_ = nullptr; // owned by the engine
    QPointer<QQuickView> overlay_;
    QPointer<QQuickView> studio_;
    std::unique_ptr<QSystemTrayIcon> statusItem_;
    std::unique_ptr<QMenu> statusMenu_;
    std::optional<double> lastOverlayOpenTime_;
    std::unique_ptr<FrameLog> frameLog_; // only for the benchmarks
    int overlayShowings_ = 0;            // how often the overlay has opened
    bool overlayShaped_ = false;         // no compositing manager: the shape shows the desktop
    bool overlayBackdrop_ = false;       // ... or a picture of it, taken as the overlay opens
    bool backdropShown_ = false;         // the overlay shows such a picture now
    QString screenshotFolder_;
    bool touringStudio_ = false;
    KaleidraSection sectionBeforeTour_ = KaleidraSection::switcher;
};

} // namespace kaleidra
