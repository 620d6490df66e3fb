#pragma once

#include <QKeyCombination>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace kaleidra::platform {

/// A trigger: a key pressed while one modifier is held (Alt+Tab). With Shift it goes back.
using TriggerKey = QKeyCombination;

enum class KeyEventType {
    Press,            ///< a key went down (or repeats), with the modifiers held
    ModifiersChanged, ///< a modifier went down or up: a trigger's modifier let go ends a switch
    TapDisabled,      ///< the system stopped the tap (the Mac does so to a slow one)
};

/// One keyboard event, or a tap-disabled notice.
struct KeyEvent {
    KeyEventType type = KeyEventType::Press;
    /// The modifiers held (after the change, for ModifiersChanged).
    Qt::KeyboardModifiers modifiers;
    /// The key by what it types in the user's layout (Qt::Key_W), but the key above Tab, left
    /// of 1, by its place: Qt::Key_QuoteLeft whatever its layout prints on it. For
    /// ModifiersChanged the modifier key, where the desktop tells.
    Qt::Key key = Qt::Key_unknown;
    std::uint32_t timestamp = 0; ///< the server's time of the event, for activation requests
    QString text;                ///< what a key press types, as the layout has it; may be empty

    /// The press as a key combination (Shift+Tab).
    QKeyCombination combination() const { return QKeyCombination(modifiers, key); }
};

/// Delete and Backspace do the same: close the chosen window.
inline bool isDeleteKey(Qt::Key key) { return key == Qt::Key_Delete || key == Qt::Key_Backspace; }

/// The modifiers a trigger may be held with: Alt, Super (the logo key) and Ctrl.
inline constexpr Qt::KeyboardModifiers kTriggerModifiers =
    Qt::AltModifier | Qt::MetaModifier | Qt::ControlModifier;

enum class TapOption { Default, ListenOnly };

/// What a tap callback decides for an event.
enum class TapDecision { Pass, Consume };

/// Another program that holds the trigger keys, so that a tap that consumes them cannot be
/// installed (a window manager's own Alt+Tab).
struct TriggerHolder {
    QString name;      ///< the program's name; empty when it cannot be told
    QString howToFree; ///< how to free the keys in that program; empty when unknown
    /// Whether howToFree names the triggers Kaleidra was given, whichever they are; else it
    /// names Alt+Tab only.
    bool namesEveryTrigger = false;
    /// Whether it is the desktop's window manager (not, say, another Kaleidra).
    bool windowManager = false;
};

using TapId = std::uint64_t;
using MonitorId = std::uint64_t;

/// System-wide keyboard observation: an event tap that may consume keys, and
/// monitors that see the keys sent to other applications or to this one.
class KeyboardEvents {
public:
    virtual ~KeyboardEvents() = default;

    using TapCallback = std::function<TapDecision(const KeyEvent&)>;
    using GlobalHandler = std::function<void(const KeyEvent&)>;
    /// Returns Consume to swallow the event, Pass to let this application have it.
    using LocalHandler = std::function<TapDecision(const KeyEvent&)>;

    /// The triggers a tap that may consume keys takes, each also with Shift, from the next
    /// createTap on. The first is the switcher's own: without it there is no such tap. The
    /// others are taken where they are free. Alt+Tab until set.
    virtual void setTriggerKeys(std::vector<TriggerKey> triggers) = 0;

    /// Installs a key-down and modifier-change tap at the head of the list, running its
    /// callback on the main thread; nullopt when not permitted or not possible.
    virtual std::optional<TapId> createTap(TapOption option, TapCallback callback) = 0;
    /// Enables or disables an installed tap.
    virtual void enableTap(TapId tap, bool enabled) = 0;
    /// Removes a tap; its callback is not called again.
    virtual void removeTap(TapId tap) = 0;

    /// Watches key events addressed to other applications; nullopt when not possible.
    virtual std::optional<MonitorId> addGlobalMonitor(GlobalHandler handler) = 0;
    /// Watches key events addressed to this application's windows; nullopt when not possible.
    virtual std::optional<MonitorId> addLocalMonitor(LocalHandler handler) = 0;
    /// Removes a monitor of either kind.
    virtual void removeMonitor(MonitorId monitor) = 0;

    /// Lets go of the keyboard if the tap holds it for a switch, or a window of ours does;
    /// the switch ended.
    virtual void releaseKeyboard() = 0;
    /// Sends every key to this window of ours (its native id) until releaseKeyboard(), as an
    /// open menu does: an overlay opened without the trigger keys still answers them. Keeps
    /// the tap's hold during a switch; false when the keyboard could not be taken. Clicks
    /// come to the window too, also those beside what it draws.
    virtual bool captureKeyboard(std::uintptr_t window) = 0;

    /// Who holds the trigger keys, when the last consuming tap was refused because another
    /// program holds them; nullopt when it was not (or the platform cannot tell).
    virtual std::optional<TriggerHolder> triggerHeldElsewhere() { return std::nullopt; }

    /// Whether a text field of this application has keyboard focus.
    virtual bool isTextInputFocused() = 0;
    /// Takes keyboard focus away from the focused text field of this application.
    virtual void clearTextInputFocus() = 0;
};

} // namespace kaleidra::platform
