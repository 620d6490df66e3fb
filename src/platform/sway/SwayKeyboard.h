#pragma once

#include "platform/KeyboardEvents.h"
#include "platform/sway/SwayEvents.h"

#include <QObject>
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
/// No program sees the keys sent to another one under Wayland: there is no global monitor and
/// no listen-only tap.
class SwayKeyboard final : public QObject, public KeyboardEvents {
    Q_OBJECT
public:
    explicit SwayKeyboard(SwayEvents& events, QObject* parent = nullptr);

    void setTriggerKeys(std::vector<TriggerKey> triggers) override {
        triggers_ = std::move(triggers);
    }
    std::optional<TapId> createTap(TapLocation location, TapOption option,
                                   TapCallback callback) override;
    void enableTap(TapId tap, bool enabled) override;
    void removeTap(TapId tap) override;
    std::optional<MonitorId> addGlobalMonitor(GlobalHandler) override { return std::nullopt; }
    std::optional<MonitorId> addLocalMonitor(LocalHandler) override { return std::nullopt; }
    void removeMonitor(MonitorId) override {}
    bool preflightListenAccess() override { return true; }
    bool requestListenAccess() override { return true; }
    void releaseKeyboard() override {}
    bool captureKeyboard(std::uintptr_t) override { return false; }
    bool isTextInputFocused() override { return false; }
    void clearTextInputFocus() override {}

    /// The press a binding's command stands for: "next" is the first trigger, "previous" it
    /// with Shift, "application-next" and "application-previous" the second; nullopt for a
    /// command Kaleidra does not know, or a trigger it was not given.
    std::optional<KeyEvent> pressFor(const QString& command) const;

private:
    struct Tap {
        TapCallback callback;
        bool enabled = false;
    };
    void bindingRan(const QString& command);

    std::vector<TriggerKey> triggers_{TriggerKey{}};
    std::map<TapId, Tap> taps_;
    TapId nextTap_ = 1;
    std::uint32_t presses_ = 0; ///< tells one binding's press from the next
};

} // namespace kaleidra::platform::sway
