#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace kaleidra::platform {

/// Key codes and modifier bits as the core reads them. Backends translate their
/// own keys into these (macOS's virtual key codes and modifier flags, which the core keeps on
/// every platform).
namespace keys {
inline constexpr std::uint16_t kReturn = 36;
inline constexpr std::uint16_t kTab = 48;
inline constexpr std::uint16_t kDelete = 51;
inline constexpr std::uint16_t kEscape = 53;
inline constexpr std::uint16_t kW = 13;
inline constexpr std::uint16_t kLeftArrow = 123;
inline constexpr std::uint16_t kRightArrow = 124;
inline constexpr std::uint16_t kSpace = 49;
/// The key above Tab, left of 1, by its place on the keyboard whatever its layout prints on it.
inline constexpr std::uint16_t kGrave = 50;
/// Letters and digits by what they type; F1 to F12.
inline constexpr std::uint16_t kLetters[26] = {0,  11, 8,  2,  14, 3, 5,  4,  34, 38, 40, 37, 46,
                                               45, 31, 35, 12, 15, 1, 17, 32, 9,  13, 7,  16, 6};
inline constexpr std::uint16_t kDigits[10] = {29, 18, 19, 20, 21, 23, 22, 26, 28, 25};
inline constexpr std::uint16_t kFunctionKeys[12] = {122, 120, 99,  118, 96,  97,
                                                    98,  100, 101, 109, 103, 111};
inline constexpr std::uint64_t kShiftFlag = 0x20000;
inline constexpr std::uint64_t kControlFlag = 0x40000;
inline constexpr std::uint64_t kOptionFlag = 0x80000;   ///< Alt
inline constexpr std::uint64_t kCommandFlag = 0x100000; ///< Super (the logo key)
/// The modifiers a trigger may be held with.
inline constexpr std::uint64_t kTriggerModifiers = kControlFlag | kOptionFlag | kCommandFlag;
} // namespace keys

/// A trigger: a key pressed while one modifier is held (Alt+Tab). With Shift it goes back.
struct TriggerKey {
    std::uint64_t modifier = keys::kOptionFlag; ///< one of keys::kTriggerModifiers' bits
    std::uint16_t keyCode = keys::kTab;
    bool operator==(const TriggerKey&) const = default;
};

enum class KeyEventType : std::uint32_t {
    KeyDown = 10,
    FlagsChanged = 12,
    TapDisabledByTimeout = 0xFFFFFFFE,
    TapDisabledByUserInput = 0xFFFFFFFF,
};

/// One keyboard event, or a tap-disabled notification.
struct KeyEvent {
    KeyEventType type = KeyEventType::KeyDown;
    std::uint64_t flags = 0;     ///< modifier bits (keys::kOptionFlag, keys::kShiftFlag, …)
    std::uint16_t keyCode = 0;   ///< virtual key code (keys::kTab, …)
    std::uint32_t timestamp = 0; ///< the server's time of the event, for activation requests
    QString text;                ///< what a key press types, as the layout has it; may be empty
};

enum class TapLocation { Session, AnnotatedSession };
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
    virtual std::optional<TapId> createTap(TapLocation location, TapOption option,
                                           TapCallback callback) = 0;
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
