#pragma once

#include "platform/Platform.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QtQmlIntegration/qqmlintegration.h>
#include <array>
#include <functional>
#include <optional>

class QQmlEngine;
class QJSEngine;

namespace kaleidra {

class WindowManager;

/// Turns system-wide keyboard activity into the switcher's six triggers (advance, go
/// back, Alt released, select, dismiss, close) and publishes whether the permissions and
/// the keyboard tap are in place. Three sources feed it: the event tap (can consume),
/// the global monitor (keys sent to other applications) and the local monitor (keys sent
/// to Kaleidra's own windows). Every callback is posted to the main queue, never run
/// inside a handler, and one key press yields at most one callback whichever sources saw it.
class HotkeyManager : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool isAccessibilityGranted READ isAccessibilityGranted NOTIFY permissionsChanged)
    Q_PROPERTY(
        bool isInputMonitoringGranted READ isInputMonitoringGranted NOTIFY permissionsChanged)
    Q_PROPERTY(bool isEventTapActive READ isEventTapActive NOTIFY permissionsChanged)
    Q_PROPERTY(QString runningBundlePath READ runningBundlePath NOTIFY permissionsChanged)
    Q_PROPERTY(bool isInstalled READ isInstalled NOTIFY permissionsChanged)
    Q_PROPERTY(bool isTriggerHeldElsewhere READ isTriggerHeldElsewhere NOTIFY permissionsChanged)
    Q_PROPERTY(QString triggerHolder READ triggerHolder NOTIFY permissionsChanged)
    Q_PROPERTY(QString triggerHelp READ triggerHelp NOTIFY permissionsChanged)
    Q_PROPERTY(bool canOpenTriggerSettings READ canOpenTriggerSettings CONSTANT)
    /// Whether the desktop's window manager holds Alt+Tab in settings Kaleidra can change:
    /// takeAltTab() is offered.
    Q_PROPERTY(bool canTakeAltTab READ canTakeAltTab NOTIFY permissionsChanged)
    /// Whether Kaleidra changed the desktop's bindings and can give them back.
    Q_PROPERTY(bool isAltTabTaken READ isAltTabTaken NOTIFY permissionsChanged)
    /// The desktop whose bindings those are ("Xfce"); empty where none can be changed.
    Q_PROPERTY(QString altTabDesktop READ altTabDesktop NOTIFY permissionsChanged)
    /// Why the last take or give-back failed; empty when it did not.
    Q_PROPERTY(QString altTabProblem READ altTabProblem NOTIFY permissionsChanged)
    /// The switcher's trigger as the user reads it ("Alt + Tab"), the ones the Preferences
    /// offer (the presets, and the trigger in use if it was recorded), and whether the next
    /// key pressed with a modifier becomes the trigger.
    Q_PROPERTY(QString trigger READ triggerLabel NOTIFY triggersChanged)
    /// How to use it, in a sentence.
    Q_PROPERTY(QString triggerNote READ triggerNote NOTIFY triggersChanged)
    Q_PROPERTY(QStringList triggerChoices READ triggerChoices NOTIFY triggersChanged)
    Q_PROPERTY(bool isRecordingTrigger READ isRecordingTrigger NOTIFY triggersChanged)
    /// The trigger of the current application's windows, kOff when there is none.
    Q_PROPERTY(QString applicationTrigger READ applicationTriggerLabel NOTIFY triggersChanged)
    Q_PROPERTY(QStringList applicationTriggerChoices READ applicationTriggerChoices CONSTANT)

public:
    /// A Tab this soon after an Alt press still counts as Alt+Tab.
    static constexpr double kOptionGraceSeconds = 0.4;
    /// How often the permission timer retries until the tap is up.
    static constexpr double kPermissionRetrySeconds = 1.0;
    /// How often it tries again to take the trigger keys while another program holds them.
    static constexpr double kTriggerRetrySeconds = 3.0;
    /// The user-defaults keys of the two triggers ("alt+tab", "alt+grave", "off").
    static constexpr const char* kTriggerKey = "com.kaleidra.trigger";
    static constexpr const char* kApplicationTriggerKey = "com.kaleidra.application_trigger";
    /// The choice that turns the current application's trigger off, as stored and as shown.
    static constexpr const char* kOffText = "off";
    static constexpr const char* kOffLabel = "Off";
    /// The user-defaults key of what Kaleidra changed in the desktop's key settings (the
    /// desktop's record of it); empty when nothing.
    static constexpr const char* kTakenAltTabKey = "com.kaleidra.taken_alt_tab";
    /// How long after giving the keys back Kaleidra listens again: the window manager takes
    /// them meanwhile.
    static constexpr double kGiveBackSeconds = 1.0;

    /// `isOverlayVisible` answers whether the switcher overlay shows (false when absent).
    HotkeyManager(const platform::Platform& platform, WindowManager& windows,
                  std::function<bool()> isOverlayVisible = {}, QObject* parent = nullptr);
    ~HotkeyManager() override;

    /// The instance the whole application shares (and QML shows), created on first use
    /// unless one was set.
    static HotkeyManager& shared();
    /// Makes this manager the shared one: the shell's, so that the Studio shows its state.
    static void setShared(HotkeyManager* manager);
    static HotkeyManager* create(QQmlEngine*, QJSEngine*);

    void setOverlayVisibleQuery(std::function<bool()> query);

    bool isAccessibilityGranted() const { return accessibilityGranted_; }
    bool isInputMonitoringGranted() const { return inputMonitoringGranted_; }
    bool isEventTapActive() const { return eventTapActive_; }
    QString runningBundlePath() const { return runningBundlePath_; }
    /// Whether this copy runs from where the system keeps installed applications.
    bool isInstalled() const { return isInstalled_; }
    /// Whether another program holds the trigger keys, so that Kaleidra only listens.
    bool isTriggerHeldElsewhere() const { return triggerHolder_.has_value(); }
    /// That program's name (the platform's words for "another program" when unknown).
    QString triggerHolder() const;
    /// How to free the keys in that program; empty when unknown.
    QString triggerHelp() const;
    bool canOpenTriggerSettings() const { return canOpenTriggerSettings_; }
    bool canTakeAltTab() const;
    bool isAltTabTaken() const;
    QString altTabDesktop() const { return altTabDesktop_; }
    QString altTabProblem() const { return altTabProblem_; }
    /// Frees Alt+Tab in the desktop's own settings, keeping what it changed, and takes the
    /// keys as soon as the window manager lets go of them.
    Q_INVOKABLE void takeAltTab();
    /// Lets go of Alt+Tab and puts the desktop's bindings back as they were.
    Q_INVOKABLE void giveAltTabBack();

    platform::TriggerKey trigger() const { return trigger_; }
    /// Takes the keys at once (when listening) and stores the choice. A trigger that cannot
    /// be used changes nothing; the current application's trigger, when it is the same, is
    /// turned off.
    void setTrigger(platform::TriggerKey key);
    std::optional<platform::TriggerKey> applicationTrigger() const { return applicationTrigger_; }
    /// As setTrigger; nullopt turns it off. The switcher's own trigger cannot be chosen.
    void setApplicationTrigger(std::optional<platform::TriggerKey> key);
    QString triggerLabel() const;
    QString triggerNote() const;
    QStringList triggerChoices() const;
    QString applicationTriggerLabel() const;
    QStringList applicationTriggerChoices() const;
    /// A text of the platform's words with the trigger it names (the default one, "Alt+Tab"
    /// or "Alt + Tab") named as the trigger in use.
    QString namingTrigger(const QString& text) const;
    /// Picks a trigger by the label the Preferences show; other text changes nothing.
    Q_INVOKABLE void chooseTrigger(const QString& label);
    Q_INVOKABLE void chooseApplicationTrigger(const QString& label);
    bool isRecordingTrigger() const { return recordingTrigger_; }
    /// The next key pressed with Alt, Super or Ctrl becomes the trigger, if a trigger can be
    /// made of it; Escape alone, or stopRecordingTrigger(), gives up.
    Q_INVOKABLE void recordTrigger();
    Q_INVOKABLE void stopRecordingTrigger();
    /// Whether the installed tap can only observe (keys then also reach other applications).
    bool isListenOnly() const { return isListenOnly_; }
    bool isOptionHeld() const { return isOptionHeld_; }
    bool hasEventTap() const { return eventTap_.has_value(); }
    bool isPermissionTimerRunning() const { return permissionTimerRunning_; }

    /// Reads the permission state now and posts it for publication.
    Q_INVOKABLE void checkAccessibility();
    /// Shows the permission prompts that are still needed, then re-checks and listens.
    Q_INVOKABLE void requestAccessibilityPermission();
    /// (Re)installs the tap and both monitors.
    Q_INVOKABLE void startListening();
    /// Removes the tap and both monitors.
    Q_INVOKABLE void stopListening();
    /// At launch: prompts if needed and retries every second until trusted with a tap.
    void startAutoCheckingAccessibility();
    /// Opens the system's settings for the trigger: its permission, or its key bindings.
    Q_INVOKABLE void openAccessibilityPreferences();
    /// Starts a new Kaleidra and ends this one (the shell carries it out).
    Q_INVOKABLE void relaunchApp();
    /// Installs this copy where the desktop keeps installed programs and restarts from there
    /// (the shell carries it out).
    Q_INVOKABLE void moveToApplicationsAndRelaunch();

    /// The tap's decision for one event; public so that backends' tests can drive it.
    platform::TapDecision handleTapEvent(const platform::KeyEvent& event);

signals:
    void permissionsChanged();
    void triggersChanged();

    // The triggers, each emitted from the main queue once per press.
    void toggleRequested();   ///< Alt+Tab: advance
    void previousRequested(); ///< Alt+Shift+Tab: go back
    void modifierReleased();  ///< the switch's modifier (Alt) went up
    void selectRequested();   ///< Return
    void dismissRequested();  ///< Escape
    void closeRequested();    ///< W or Delete
    /// The current application's trigger: forward, or back with Shift.
    void applicationWindowsRequested(bool forward);
    /// The shell restarts Kaleidra, or installs it and restarts from there.
    void relaunchRequested();
    void installRequested();

private:
    enum class Trigger {
        Toggle,
        Previous,
        Released,
        Select,
        Dismiss,
        Close,
        ApplicationNext,
        ApplicationPrevious,
    };

    void setupEventTap();
    void tearDownEventTap();
    void setupGlobalMonitor();
    void setupLocalMonitor();
    void handleGlobalEvent(const platform::KeyEvent& event);
    platform::TapDecision handleLocalEvent(const platform::KeyEvent& event);
    void optionChanged(const platform::KeyEvent& event, bool updatePressTime);
    /// Whether the event is the key of this trigger, its modifier held or pressed a moment ago.
    bool isPress(const platform::TriggerKey& key, const platform::KeyEvent& event) const;
    /// The trigger an event starts or moves a switch with, if any: posts it and says so.
    bool postTrigger(const platform::KeyEvent& event);
    /// While recording: the event, used up by the recording.
    bool record(const platform::KeyEvent& event);
    /// What a key press does while the overlay shows that is not a binding: types a filter.
    bool postTyping(const platform::KeyEvent& event);
    /// W and Delete close the selection, or edit the typed filter once there is one.
    void postCloseOrEdit(const platform::KeyEvent& event);
    Qt::KeyboardModifiers triggerModifiers() const;
    /// Takes the triggers' keys anew where they are taken (or listened for).
    void retakeTriggerKeys();
    /// Tells the keyboard which keys the triggers are.
    void tellTriggerKeys();
    void storeTriggers();
    bool overlayVisible() const;
    double elapsedSinceOptionPress() const;
    /// Posts a trigger for this event unless another source already acted on the same press.
    void post(Trigger trigger, const platform::KeyEvent& event);
    void postSelectionMove(bool forward, const platform::KeyEvent& event);
    /// True the first time a key press is acted on; false for the same press seen again.
    bool claim(const platform::KeyEvent& event);
    void publish(std::optional<bool> trusted, std::optional<bool> listen,
                 std::optional<bool> tapActive, std::optional<QString> path);
    void postPublish(std::optional<bool> trusted, std::optional<bool> listen,
                     std::optional<bool> tapActive, std::optional<QString> path);
    void startPermissionTimer();
    void stopPermissionTimer();
    void permissionTick(quint64 generation);
    /// While another program holds the trigger: one more try to take it with a consuming
    /// tap in place of the listening one.
    void retakeTrigger();
    void setTriggerHolder(std::optional<platform::TriggerHolder> holder);
    /// What the desktop lets this program do; everything where it asks no permission.
    bool mayControlWindows() const;
    bool mayHearKeys() const;

    platform::Platform platform_;
    QPointer<WindowManager> windows_;
    std::function<bool()> isOverlayVisible_;

    std::optional<platform::MonitorId> localMonitor_;
    std::optional<platform::MonitorId> globalMonitor_;
    std::optional<platform::TapId> eventTap_;
    bool permissionTimerRunning_ = false;
    quint64 timerGeneration_ = 0;
    bool isOptionHeld_ = false;
    bool isListenOnly_ = false;
    std::optional<double> lastOptionPressTime_; // none: the distant past
    /// The modifier of the switch under way (or last pressed): its release commits.
    Qt::KeyboardModifiers heldModifier_ = Qt::AltModifier;
    platform::TriggerKey trigger_;
    std::optional<platform::TriggerKey> applicationTrigger_;
    bool recordingTrigger_ = false;

    bool accessibilityGranted_ = false;
    bool inputMonitoringGranted_ = false;
    bool eventTapActive_ = false;
    QString runningBundlePath_;
    bool isInstalled_ = false;
    bool canOpenTriggerSettings_ = false;
    std::optional<platform::TriggerHolder> triggerHolder_;
    QString altTabDesktop_;
    QString altTabProblem_;
    platform::TapOption tapOption_ = platform::TapOption::Default;

    struct PressId {
        platform::KeyEventType type;
        Qt::Key key;
        std::uint32_t timestamp;
        bool operator==(const PressId&) const = default;
    };
    std::array<std::optional<PressId>, 8> recentPresses_;
    std::size_t nextPressSlot_ = 0;
};

} // namespace kaleidra
