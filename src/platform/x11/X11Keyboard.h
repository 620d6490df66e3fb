#pragma once

#include "platform/KeyboardEvents.h"
#include "platform/qt/LocalKeys.h"
#include "platform/qt/MainQueue.h"
#include "platform/x11/X11Connection.h"

#include <QObject>
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>
#include <xcb/xcb_keysyms.h>

namespace kaleidra::platform::x11 {

/// Keyboard events on X11.
///
/// The default tap grabs the triggers (Alt+Tab unless set), each also with Shift, on the root
/// window in every combination of the lock modifiers; when one arrives it grabs the whole
/// keyboard until the trigger's modifier is up, so that every further key of the switch comes
/// here and nowhere else. When another client already holds the first trigger the grab fails
/// and no default tap is made; a later trigger held elsewhere is left to its holder.
///
/// The listen-only tap and the global monitor read XInput2 raw key events on a second
/// connection: they see every key, consume nothing. The local monitor is an event filter on
/// Kaleidra's own windows. Every event reaches its handlers on the GUI thread, translated to
/// the key codes and modifier bits the core reads.
/// How to free Alt+Tab in the window manager of this name (as it names itself); a general
/// hint for one it does not know.
QString howToFreeAltTab(const QString& windowManager);

class X11Keyboard final : public QObject, public KeyboardEvents {
    Q_OBJECT
public:
    explicit X11Keyboard(const X11Connection& x);
    ~X11Keyboard() override;

    std::optional<TapId> createTap(TapOption option, TapCallback callback) override;
    void enableTap(TapId tap, bool enabled) override;
    void removeTap(TapId tap) override;
    std::optional<MonitorId> addGlobalMonitor(GlobalHandler handler) override;
    std::optional<MonitorId> addLocalMonitor(LocalHandler handler) override;
    void removeMonitor(MonitorId monitor) override;
    std::optional<TriggerHolder> triggerHeldElsewhere() override;
    void setTriggerKeys(std::vector<TriggerKey> triggers) override;
    bool isTextInputFocused() override { return LocalKeys::isTextInputFocused(); }
    void clearTextInputFocus() override { LocalKeys::clearTextInputFocus(); }

    /// Whether the keyboard is grabbed for a switch right now.
    bool isKeyboardGrabbed() const { return keyboardGrabbed_; }
    void releaseKeyboard() override;
    bool captureKeyboard(std::uintptr_t window) override;

    /// Called with every X event of Qt's connection on the GUI thread; true when consumed.
    bool handleEvent(const xcb_generic_event_t* event);

private:
    struct Tap {
        TapOption option;
        TapCallback callback;
        bool enabled = false;
    };
    struct Modifiers {
        std::uint16_t alt = XCB_MOD_MASK_1;
        std::uint16_t super = XCB_MOD_MASK_4;
        std::uint16_t numLock = 0;
        std::uint16_t scrollLock = 0;
    };
    /// One passive grab: a key and the modifiers it is grabbed with.
    struct Grab {
        xcb_keycode_t keycode;
        std::uint16_t modifiers;
    };

    void loadKeymap();
    bool grabTriggerKeys();
    void ungrabTriggerKeys();
    /// The X modifier bit of a trigger's modifier.
    std::uint16_t xModifier(Qt::KeyboardModifiers modifier) const;
    /// The X keys of a trigger's key (the key above Tab by its place).
    std::vector<xcb_keycode_t> keycodesOf(Qt::Key key) const;
    /// The Qt key of an X key; Qt::Key_unknown for one Kaleidra does not read.
    Qt::Key keyOf(xcb_keycode_t keycode, xcb_keysym_t keysym) const;
    /// The trigger this key press is, if any.
    const TriggerKey* triggerOf(const KeyEvent& event) const;
    void grabKeyboard(std::uint32_t time, Qt::KeyboardModifiers modifier);
    std::optional<KeyEvent> translate(std::uint8_t type, std::uint8_t keycode, std::uint16_t state,
                                      std::uint32_t time) const;
    TapDecision deliverToTaps(const KeyEvent& event, TapOption kind);
    void deliverToGlobalMonitors(const KeyEvent& event);
    bool startRawListener();
    void stopRawListener();
    void rawLoop();

    const X11Connection& x_;
    xcb_key_symbols_t* symbols_ = nullptr;
    Modifiers modifiers_;
    std::vector<TriggerKey> triggers_{Qt::AltModifier | Qt::Key_Tab};
    std::vector<Grab> grabs_; ///< the passive grabs in place
    /// The modifier whose release ends the switch under way.
    Qt::KeyboardModifiers switchModifier_ = Qt::AltModifier;
    bool triggerGrabbed_ = false;
    bool grabRefused_ = false; // the last grab of the trigger met another client's
    /// A window of ours, never mapped, that owns the selection telling other Kaleidras on
    /// this display that we hold the trigger (X names no grab's holder).
    xcb_window_t marker_ = 0;
    xcb_atom_t markerSelection_ = 0;
    /// Owns the selection while `held`, else lets go of it if it is still ours.
    void announceTriggerHeld(bool held);
    /// The selection's atom, interned on first use; 0 when the server does not answer.
    xcb_atom_t markerSelection();
    bool keyboardGrabbed_ = false;
    bool captured_ = false; // the keyboard goes to a window of ours (captureKeyboard)
    bool pointerCaptured_ = false;
    std::uint64_t nextId_ = 1;
    std::map<TapId, Tap> taps_;
    std::map<MonitorId, GlobalHandler> globalMonitors_;
    LocalKeys localKeys_;

    // The raw-event listener: its own connection and thread; events hop to the GUI thread.
    xcb_connection_t* raw_ = nullptr;
    std::thread rawThread_;
    std::atomic<bool> rawStopping_{false};
    std::uint8_t xinputOpcode_ = 0;
    std::uint16_t rawModifierState_ = 0; // GUI thread
    MainQueue mainQueue_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace kaleidra::platform::x11
