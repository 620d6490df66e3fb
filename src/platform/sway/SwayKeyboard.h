#pragma once

#include "platform/KeyboardEvents.h"
#include "platform/qt/LocalKeys.h"
#include "platform/sway/SwayEvents.h"

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWindow>
#include <map>
#include <vector>

namespace kaleidra::platform::sway {

/// Keyboard events on sway. Sway keeps every key for itself and lets no program grab one:
/// the user binds the triggers in sway's configuration to Kaleidra's commands, and sway tells
/// of each binding it ran. The default tap turns those into the presses of the triggers
/// Kaleidra was given:
///
///     bindsym --no-repeat Mod1+Tab nop kaleidra next
///     bindsym --no-repeat Mod1+Shift+Tab nop kaleidra previous
///     bindsym --no-repeat Mod1+grave nop kaleidra application-next
///     bindsym --no-repeat Mod1+Shift+grave nop kaleidra application-previous
///
/// While the overlay shows it has the keyboard focus, and the keys sway does not bind come to
/// it: the local monitors see them, the release of the trigger's modifier among them.
/// No program sees the keys sent to another one under Wayland: there is no global monitor and
/// no listen-only tap.
class SwayKeyboard final : public QObject, public KeyboardEvents {
    Q_OBJECT
public:
    /// `socketPath`: sway's IPC socket, to read its configuration and focus our windows.
    SwayKeyboard(QString socketPath, SwayEvents& events, QObject* parent = nullptr);

    void setTriggerKeys(std::vector<TriggerKey> triggers) override {
        triggers_ = std::move(triggers);
    }
    /// A default tap, when sway's configuration binds Kaleidra's commands (or includes other
    /// files, which may); nullopt otherwise, and for a listen-only one.
    std::optional<TapId> createTap(TapOption option, TapCallback callback) override;
    void enableTap(TapId tap, bool enabled) override;
    void removeTap(TapId tap) override;
    std::optional<MonitorId> addGlobalMonitor(GlobalHandler) override { return std::nullopt; }
    std::optional<MonitorId> addLocalMonitor(LocalHandler handler) override;
    void removeMonitor(MonitorId monitor) override { localKeys_.remove(monitor); }
    void releaseKeyboard() override;
    /// Sets the window's container over the whole focused output and focuses it; false while
    /// sway does not list it yet (the capture keeps asking by itself for a while).
    bool captureKeyboard(std::uintptr_t window) override;
    /// Sway, with the lines to add to its configuration, while it binds none of Kaleidra's
    /// commands.
    std::optional<TriggerHolder> triggerHeldElsewhere() override;
    bool isTextInputFocused() override { return LocalKeys::isTextInputFocused(); }
    void clearTextInputFocus() override { LocalKeys::clearTextInputFocus(); }

    /// The press a binding's command stands for: "next" is the first trigger, "previous" it
    /// with Shift, "application-next" and "application-previous" the second; nullopt for a
    /// command Kaleidra does not know, or a trigger it was not given.
    std::optional<KeyEvent> pressFor(const QString& command) const;
    /// The configuration lines that bind the triggers to Kaleidra's commands.
    QStringList bindingLines() const;
    /// Whether configuration text binds Kaleidra's commands, or may in a file it includes.
    static bool configurationBindsKaleidra(const QString& config);

private:
    struct Tap {
        TapCallback callback;
        bool enabled = false;
    };
    void bindingRan(const QString& command);
    /// Once the captured window has the focus, follows the modifiers until the switch's is let
    /// go: released before the focus came, its key went elsewhere.
    void focusArrived(QWindow* window);
    void watchModifiers();
    /// Asks sway to focus the captured window's container until our window has the focus;
    /// whether sway has it focused now.
    bool focusCaptured();
    void noteLocalEvent(const KeyEvent& event);

    QString path_;
    std::vector<TriggerKey> triggers_{Qt::AltModifier | Qt::Key_Tab};
    std::map<TapId, Tap> taps_;
    TapId nextId_ = 1;
    std::uint32_t presses_ = 0; ///< tells one binding's press from the next
    LocalKeys localKeys_;
    QPointer<QWindow> captured_;
    static constexpr int kModifierWatchMs = 25;
    static constexpr int kFocusRetryMs = 50;
    static constexpr int kFocusAttempts = 40;
    QTimer focusRetry_;
    int focusAttempts_ = 0;
    bool placed_ = false; ///< the captured window was moved onto its screen
    QTimer modifierWatch_;
    Qt::KeyboardModifiers switchModifier_ = Qt::AltModifier;
    bool switching_ = false; ///< a binding opened the overlay; the release of its modifier ends it
    bool unbound_ = false;   ///< the last tap was refused: sway binds none of our commands
};

} // namespace kaleidra::platform::sway
