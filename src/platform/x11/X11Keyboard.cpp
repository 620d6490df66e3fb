#include "platform/x11/X11Keyboard.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QInputMethodQueryEvent>
#include <QKeyEvent>
#include <QPointer>
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <sys/socket.h>
#include <unistd.h>
#include <xcb/xinput.h>

namespace kaleidra::platform::x11 {

namespace {

// X keysyms the switcher cares about.
constexpr xcb_keysym_t kTab = 0xff09, kReturn = 0xff0d, kKpEnter = 0xff8d, kEscape = 0xff1b,
                       kBackSpace = 0xff08, kDeleteKey = 0xffff, kLeft = 0xff51, kRight = 0xff53,
                       kShiftL = 0xffe1, kShiftR = 0xffe2, kAltL = 0xffe9, kAltR = 0xffea,
                       kMetaL = 0xffe7, kMetaR = 0xffe8, kSuperL = 0xffeb, kSuperR = 0xffec,
                       kControlL = 0xffe3, kControlR = 0xffe4, kNumLock = 0xff7f,
                       kScrollLock = 0xff14, kIsoLevel3 = 0xfe03, kSpace = 0x20, kF1 = 0xffbe;
/// The key above Tab, left of 1, by its place: evdev's KEY_GRAVE, as every X server on Linux
/// numbers it (its scan code plus 8), whatever the layout prints on it.
constexpr xcb_keycode_t kGraveKeycode = 49;
constexpr xcb_keysym_t kIsoLeftTab = 0xfe20, kGrave = 0x60;

/// The Qt key of a keysym (its unshifted one: Shift+Tab is Tab with Shift); Qt::Key_unknown
/// for keys Kaleidra does not read.
Qt::Key qtKey(xcb_keysym_t keysym) {
    if (keysym >= 'a' && keysym <= 'z')
        return static_cast<Qt::Key>(Qt::Key_A + static_cast<int>(keysym - 'a'));
    if (keysym >= 'A' && keysym <= 'Z')
        return static_cast<Qt::Key>(Qt::Key_A + static_cast<int>(keysym - 'A'));
    if (keysym >= '0' && keysym <= '9')
        return static_cast<Qt::Key>(Qt::Key_0 + static_cast<int>(keysym - '0'));
    if (keysym >= kF1 && keysym < kF1 + 12)
        return static_cast<Qt::Key>(Qt::Key_F1 + static_cast<int>(keysym - kF1));
    switch (keysym) {
    case kSpace:
        return Qt::Key_Space;
    case kTab:
    case kIsoLeftTab:
        return Qt::Key_Tab;
    case kReturn:
        return Qt::Key_Return;
    case kKpEnter:
        return Qt::Key_Enter;
    case kEscape:
        return Qt::Key_Escape;
    case kBackSpace:
        return Qt::Key_Backspace;
    case kDeleteKey:
        return Qt::Key_Delete;
    case kLeft:
        return Qt::Key_Left;
    case kRight:
        return Qt::Key_Right;
    default:
        return Qt::Key_unknown;
    }
}

/// The keysym a trigger's key stands for (the key above Tab: its US keysym).
std::optional<xcb_keysym_t> keysymOf(Qt::Key key) {
    if (key == Qt::Key_QuoteLeft)
        return kGrave;
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return 'a' + static_cast<xcb_keysym_t>(key - Qt::Key_A);
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return '0' + static_cast<xcb_keysym_t>(key - Qt::Key_0);
    if (key >= Qt::Key_F1 && key <= Qt::Key_F12)
        return kF1 + static_cast<xcb_keysym_t>(key - Qt::Key_F1);
    if (key == Qt::Key_Tab)
        return kTab;
    if (key == Qt::Key_Space)
        return kSpace;
    return std::nullopt;
}

bool isAlt(xcb_keysym_t k) { return k == kAltL || k == kAltR || k == kMetaL || k == kMetaR; }
bool isShift(xcb_keysym_t k) { return k == kShiftL || k == kShiftR; }
bool isSuper(xcb_keysym_t k) { return k == kSuperL || k == kSuperR; }
bool isControl(xcb_keysym_t k) { return k == kControlL || k == kControlR; }

/// What a keysym types: Latin-1 and Unicode keysyms; nothing for the others.
QString textOf(xcb_keysym_t keysym) {
    char32_t code = 0;
    if ((keysym >= 0x20 && keysym <= 0x7e) || (keysym >= 0xa0 && keysym <= 0xff))
        code = keysym;
    else if ((keysym & 0xff000000u) == 0x01000000u)
        code = keysym & 0x00ffffffu;
    if (code == 0 || code > 0x10ffff || !QChar::isPrint(code))
        return {};
    return QString::fromUcs4(&code, 1);
}

/// The keysyms of a trigger's modifier keys.
std::vector<xcb_keysym_t> modifierKeysyms(Qt::KeyboardModifiers modifier) {
    if (modifier == Qt::MetaModifier)
        return {kSuperL, kSuperR};
    if (modifier == Qt::ControlModifier)
        return {kControlL, kControlR};
    return {kAltL, kAltR, kMetaL, kMetaR};
}
} // namespace

X11Keyboard::X11Keyboard(const X11Connection& x)
    : x_(x), localKeys_([this](const QKeyEvent& key) {
          // The X key and its unshifted keysym, as the root grabs see them; a key made by a
          // program may come without one.
          const auto keycode = static_cast<xcb_keycode_t>(key.nativeScanCode());
          return keycode ? keyOf(keycode, xcb_key_symbols_get_keysym(symbols_, keycode, 0))
                         : LocalKeys::keyOf(key.key());
      }) {
    loadKeymap();
}

X11Keyboard::~X11Keyboard() {
    *alive_ = false;
    stopRawListener();
    releaseKeyboard();
    ungrabTriggerKeys();
    if (marker_)
        xcb_destroy_window(x_.get(), marker_);
    if (symbols_)
        xcb_key_symbols_free(symbols_);
}

// ---- the keymap -----------------------------------------------------------------------------

void X11Keyboard::loadKeymap() {
    xcb_connection_t* c = x_.get();
    if (symbols_)
        xcb_key_symbols_free(symbols_);
    symbols_ = xcb_key_symbols_alloc(c);
    // Which modifier bits Alt, Super, NumLock and ScrollLock sit on.
    modifiers_ = {};
    Reply<xcb_get_modifier_mapping_reply_t> mapping(
        xcb_get_modifier_mapping_reply(c, xcb_get_modifier_mapping(c), nullptr));
    if (!mapping)
        return;
    const xcb_keycode_t* codes = xcb_get_modifier_mapping_keycodes(mapping.get());
    const int perModifier = mapping->keycodes_per_modifier;
    for (int mod = 0; mod < 8; ++mod)
        for (int i = 0; i < perModifier; ++i) {
            const xcb_keycode_t code = codes[mod * perModifier + i];
            if (code == 0)
                continue;
            const xcb_keysym_t sym = xcb_key_symbols_get_keysym(symbols_, code, 0);
            const auto bit = static_cast<std::uint16_t>(1u << mod);
            if (sym == kAltL || sym == kAltR)
                modifiers_.alt = bit;
            else if (isSuper(sym))
                modifiers_.super = bit;
            else if (sym == kNumLock)
                modifiers_.numLock = bit;
            else if (sym == kScrollLock)
                modifiers_.scrollLock = bit;
        }
}

// ---- the default tap: passive grabs, then the keyboard ---------------------------------------

namespace {
std::vector<std::uint16_t> lockCombinations(std::uint16_t numLock, std::uint16_t scrollLock) {
    std::vector<std::uint16_t> locks{0, XCB_MOD_MASK_LOCK};
    for (std::uint16_t extra : {numLock, scrollLock}) {
        if (!extra)
            continue;
        const auto size = locks.size();
        for (std::size_t i = 0; i < size; ++i)
            locks.push_back(static_cast<std::uint16_t>(locks[i] | extra));
    }
    return locks;
}
} // namespace

std::uint16_t X11Keyboard::xModifier(Qt::KeyboardModifiers modifier) const {
    if (modifier == Qt::MetaModifier)
        return modifiers_.super;
    if (modifier == Qt::ControlModifier)
        return XCB_MOD_MASK_CONTROL;
    return modifiers_.alt;
}

std::vector<xcb_keycode_t> X11Keyboard::keycodesOf(Qt::Key key) const {
    // The key above Tab by its place, where the server numbers keys as Linux does.
    if (key == Qt::Key_QuoteLeft &&
        xcb_key_symbols_get_keysym(symbols_, kGraveKeycode, 0) != XCB_NO_SYMBOL)
        return {kGraveKeycode};
    std::vector<xcb_keycode_t> list;
    const auto sym = keysymOf(key);
    if (!sym)
        return list;
    if (xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols_, *sym)) {
        for (xcb_keycode_t* k = codes; *k != XCB_NO_SYMBOL; ++k)
            list.push_back(*k);
        std::free(codes);
    }
    return list;
}

Qt::Key X11Keyboard::keyOf(xcb_keycode_t keycode, xcb_keysym_t keysym) const {
    return keycode == kGraveKeycode ? Qt::Key_QuoteLeft : qtKey(keysym);
}

const TriggerKey* X11Keyboard::triggerOf(const KeyEvent& event) const {
    if (event.type != KeyEventType::Press)
        return nullptr;
    for (const TriggerKey& t : triggers_)
        if (event.key == t.key() && (event.modifiers & t.keyboardModifiers()))
            return &t;
    return nullptr;
}

void X11Keyboard::setTriggerKeys(std::vector<TriggerKey> triggers) {
    triggers_ = std::move(triggers);
}

bool X11Keyboard::grabTriggerKeys() {
    xcb_connection_t* c = x_.get();
    const auto locks = lockCombinations(modifiers_.numLock, modifiers_.scrollLock);
    bool ok = !triggers_.empty();
    bool refused = false;
    for (std::size_t i = 0; i < triggers_.size() && ok; ++i) {
        const std::uint16_t modifier = xModifier(triggers_[i].keyboardModifiers());
        std::vector<Grab> grabs;
        for (xcb_keycode_t code : keycodesOf(triggers_[i].key()))
            for (std::uint16_t base : {modifier, std::uint16_t(modifier | XCB_MOD_MASK_SHIFT)})
                for (std::uint16_t lock : locks)
                    grabs.push_back({code, std::uint16_t(base | lock)});
        std::vector<xcb_void_cookie_t> cookies;
        for (const Grab& g : grabs)
            cookies.push_back(xcb_grab_key_checked(c, 1, x_.root(), g.modifiers, g.keycode,
                                                   XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
        bool taken = !cookies.empty();
        for (auto cookie : cookies)
            if (xcb_generic_error_t* error = xcb_request_check(c, cookie)) {
                taken = false;
                // Another client holds it; what counts is whether it holds the first.
                refused = refused || (i == 0 && error->error_code == XCB_ACCESS);
                std::free(error);
            }
        if (taken) {
            grabs_.insert(grabs_.end(), grabs.begin(), grabs.end());
            continue;
        }
        // Half a trigger is none: what was taken of it goes back (ungrabbing what another
        // client holds does nothing). Without the first, there is no tap at all.
        for (const Grab& g : grabs)
            xcb_ungrab_key(c, g.keycode, x_.root(), g.modifiers);
        ok = i > 0;
    }
    grabRefused_ = refused;
    triggerGrabbed_ = true;
    if (!ok)
        ungrabTriggerKeys();
    else
        announceTriggerHeld(true);
    return ok;
}

xcb_atom_t X11Keyboard::markerSelection() {
    if (!markerSelection_) {
        xcb_connection_t* c = x_.get();
        static constexpr char kName[] = "_KALEIDRA_TRIGGER";
        Reply<xcb_intern_atom_reply_t> atom(
            xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, sizeof kName - 1, kName), nullptr));
        if (atom)
            markerSelection_ = atom->atom;
    }
    return markerSelection_;
}

void X11Keyboard::announceTriggerHeld(bool held) {
    xcb_connection_t* c = x_.get();
    if (!markerSelection())
        return;
    if (held && !marker_) {
        marker_ = xcb_generate_id(c);
        xcb_create_window(c, 0, marker_, x_.root(), -1, -1, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                          XCB_COPY_FROM_PARENT, 0, nullptr);
        const std::uint32_t pid = std::uint32_t(::getpid());
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, marker_, x_.atom(Atom::_NET_WM_PID),
                            XCB_ATOM_CARDINAL, 32, 1, &pid);
    }
    if (held) {
        xcb_set_selection_owner(c, marker_, markerSelection_, XCB_CURRENT_TIME);
    } else if (marker_) {
        // Let go only of what is ours: clearing the owner clears another Kaleidra's too.
        Reply<xcb_get_selection_owner_reply_t> owner(xcb_get_selection_owner_reply(
            c, xcb_get_selection_owner(c, markerSelection_), nullptr));
        if (owner && owner->owner == marker_)
            xcb_set_selection_owner(c, XCB_NONE, markerSelection_, XCB_CURRENT_TIME);
    }
    xcb_flush(c);
}

std::optional<TriggerHolder> X11Keyboard::triggerHeldElsewhere() {
    if (!grabRefused_)
        return std::nullopt;
    // X does not say which client holds a grab. Another Kaleidra on this display says so by
    // owning its selection (the server drops it when that Kaleidra ends); else it is nearly
    // always the window manager.
    xcb_connection_t* c = x_.get();
    if (markerSelection()) {
        Reply<xcb_get_selection_owner_reply_t> owner(xcb_get_selection_owner_reply(
            c, xcb_get_selection_owner(c, markerSelection_), nullptr));
        if (owner && owner->owner != XCB_NONE && owner->owner != marker_) {
            const auto pid = x_.readProperty(owner->owner, Atom::_NET_WM_PID, 4);
            const auto values = pid ? pid->values32() : std::vector<std::uint32_t>{};
            const QString process =
                values.empty() ? QString() : QStringLiteral(" (process %1)").arg(values.front());
            return TriggerHolder{
                QStringLiteral("another Kaleidra%1").arg(process),
                QStringLiteral("Another Kaleidra%1 runs on this display: quit it from its tray "
                               "menu, and this one takes the keys within seconds.")
                    .arg(process)};
        }
    }
    const QString name = x_.windowManagerName();
    return TriggerHolder{name, howToFreeAltTab(name), false, true};
}

QString howToFreeAltTab(const QString& windowManager) {
    const QString wm = windowManager.toLower();
    auto is = [&](const char* name) { return wm.contains(QLatin1String(name)); };
    if (is("openbox"))
        return QStringLiteral(
            "Openbox: remove the <keybind key=\"A-Tab\"> and <keybind key=\"A-S-Tab\"> "
            "entries from ~/.config/openbox/rc.xml (copy /etc/xdg/openbox/rc.xml there if it "
            "is missing), then run openbox --reconfigure.");
    if (is("xfwm"))
        return QStringLiteral("Xfce: in Settings > Window Manager > Keyboard, clear the "
                              "shortcuts of \"Cycle windows\" and \"Cycle windows (Reverse)\".");
    if (wm == QLatin1String("i3") || wm.startsWith(QLatin1String("i3 ")))
        return QStringLiteral("i3: remove the bindsym lines for Mod1+Tab and Mod1+Shift+Tab "
                              "from ~/.config/i3/config, then reload i3 (Mod+Shift+R).");
    if (is("muffin") || is("cinnamon"))
        return QStringLiteral(
            "Cinnamon: in System Settings > Keyboard > Shortcuts > Windows, clear \"Switch "
            "between windows\" and \"Switch between windows backwards\".");
    if (is("marco") || is("metacity"))
        return QStringLiteral("MATE: in Control Center > Keyboard Shortcuts > Window "
                              "Management, disable \"Move between windows\" and \"Move "
                              "backward between windows\" (click a shortcut, then Backspace).");
    if (is("kwin"))
        return QStringLiteral("KDE Plasma: in System Settings > Shortcuts > KWin, clear \"Walk "
                              "Through Windows\" and \"Walk Through Windows (Reverse)\".");
    if (is("fluxbox"))
        return QStringLiteral("Fluxbox: remove the Mod1 Tab and Mod1 Shift Tab lines from "
                              "~/.fluxbox/keys, then choose Reconfigure in Fluxbox's menu.");
    if (is("mutter") || is("gnome"))
        return QStringLiteral(
            "GNOME: in Settings > Keyboard > View and Customize Shortcuts > Navigation, disable "
            "\"Switch windows\" and \"Switch applications\".");
    return QStringLiteral("Turn off the Alt+Tab binding in your window manager's keyboard "
                          "settings.");
}

void X11Keyboard::ungrabTriggerKeys() {
    if (!triggerGrabbed_)
        return;
    xcb_connection_t* c = x_.get();
    for (const Grab& g : grabs_)
        xcb_ungrab_key(c, g.keycode, x_.root(), g.modifiers);
    grabs_.clear();
    if (marker_)
        announceTriggerHeld(false);
    xcb_flush(c);
    triggerGrabbed_ = false;
}

void X11Keyboard::grabKeyboard(std::uint32_t time, Qt::KeyboardModifiers modifier) {
    xcb_connection_t* c = x_.get();
    Reply<xcb_grab_keyboard_reply_t> grab(xcb_grab_keyboard_reply(
        c, xcb_grab_keyboard(c, 0, x_.root(), time, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC),
        nullptr));
    keyboardGrabbed_ = grab && grab->status == XCB_GRAB_STATUS_SUCCESS;
    if (!keyboardGrabbed_)
        return;
    switchModifier_ = modifier;
    // The modifier may have gone up before the grab took effect: then the switch ends here.
    Reply<xcb_query_keymap_reply_t> keymap(xcb_query_keymap_reply(c, xcb_query_keymap(c), nullptr));
    bool modifierDown = false;
    if (keymap)
        for (xcb_keysym_t sym : modifierKeysyms(modifier))
            if (xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols_, sym)) {
                for (xcb_keycode_t* k = codes; *k != XCB_NO_SYMBOL; ++k)
                    if (keymap->keys[*k / 8] & (1 << (*k % 8)))
                        modifierDown = true;
                std::free(codes);
            }
    if (!modifierDown) {
        deliverToTaps({KeyEventType::ModifiersChanged, {}, Qt::Key_unknown, time, {}},
                      TapOption::Default);
        releaseKeyboard();
    }
}

void X11Keyboard::releaseKeyboard() {
    if (pointerCaptured_) {
        xcb_ungrab_pointer(x_.get(), XCB_CURRENT_TIME);
        xcb_flush(x_.get());
        pointerCaptured_ = false;
    }
    if (!keyboardGrabbed_ && !captured_)
        return;
    xcb_ungrab_keyboard(x_.get(), XCB_CURRENT_TIME);
    xcb_flush(x_.get());
    keyboardGrabbed_ = false;
    captured_ = false;
}

bool X11Keyboard::captureKeyboard(std::uintptr_t window) {
    xcb_connection_t* c = x_.get();
    if (!pointerCaptured_) {
        // A shaped window lets clicks beside what it draws through to the window below. With
        // the pointer held (reporting as usual where our windows are), those come to it too.
        const std::uint16_t events = XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE |
                                     XCB_EVENT_MASK_POINTER_MOTION;
        Reply<xcb_grab_pointer_reply_t> pointer(xcb_grab_pointer_reply(
            c,
            xcb_grab_pointer(c, 1, static_cast<xcb_window_t>(window), events, XCB_GRAB_MODE_ASYNC,
                             XCB_GRAB_MODE_ASYNC, XCB_NONE, XCB_NONE, XCB_CURRENT_TIME),
            nullptr));
        pointerCaptured_ = pointer && pointer->status == XCB_GRAB_STATUS_SUCCESS;
    }
    if (keyboardGrabbed_)
        return true; // a switch holds it already, and needs the keys on the root window
    // Every key reported to that window: Qt delivers them to it, the local monitor sees them,
    // and the focus stays where the user had it.
    Reply<xcb_grab_keyboard_reply_t> grab(xcb_grab_keyboard_reply(
        c,
        xcb_grab_keyboard(c, 0, static_cast<xcb_window_t>(window), XCB_CURRENT_TIME,
                          XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC),
        nullptr));
    captured_ = grab && grab->status == XCB_GRAB_STATUS_SUCCESS;
    return captured_;
}

std::optional<KeyEvent> X11Keyboard::translate(std::uint8_t type, std::uint8_t keycode,
                                               std::uint16_t state, std::uint32_t time) const {
    const xcb_keysym_t sym = xcb_key_symbols_get_keysym(symbols_, keycode, 0);
    const bool press = type == XCB_KEY_PRESS;
    bool alt = state & modifiers_.alt;
    bool shift = state & XCB_MOD_MASK_SHIFT;
    bool super = state & modifiers_.super;
    bool control = state & XCB_MOD_MASK_CONTROL;
    auto modifiers = [&] {
        Qt::KeyboardModifiers held;
        held.setFlag(Qt::AltModifier, alt);
        held.setFlag(Qt::ShiftModifier, shift);
        held.setFlag(Qt::MetaModifier, super); // Qt's name for the logo key's modifier
        held.setFlag(Qt::ControlModifier, control);
        return held;
    };
    if (isAlt(sym) || isShift(sym) || isSuper(sym) || isControl(sym) || sym == kIsoLevel3) {
        // The state is the one before this event: apply the event itself.
        alt = isAlt(sym) ? press : alt;
        shift = isShift(sym) ? press : shift;
        super = isSuper(sym) ? press : super;
        control = isControl(sym) ? press : control;
        const Qt::Key key = isAlt(sym)       ? Qt::Key_Alt
                            : isShift(sym)   ? Qt::Key_Shift
                            : isSuper(sym)   ? Qt::Key_Meta
                            : isControl(sym) ? Qt::Key_Control
                                             : Qt::Key_AltGr;
        return KeyEvent{KeyEventType::ModifiersChanged, modifiers(), key, time, {}};
    }
    if (!press)
        return std::nullopt;
    xcb_keysym_t typed = shift ? xcb_key_symbols_get_keysym(symbols_, keycode, 1) : sym;
    if (typed == XCB_NO_SYMBOL)
        typed = sym;
    return KeyEvent{KeyEventType::Press, modifiers(), keyOf(keycode, sym), time, textOf(typed)};
}

bool X11Keyboard::handleEvent(const xcb_generic_event_t* event) {
    const int type = event->response_type & 0x7f;
    if (type == XCB_MAPPING_NOTIFY) {
        if (reinterpret_cast<const xcb_mapping_notify_event_t*>(event)->request ==
            XCB_MAPPING_POINTER)
            return false;
        // The trigger's keys follow the new keymap without a moment in which they are not
        // held (a press then would go to the window in front): the new grabs are made before
        // the old ones that no longer apply are let go. A layout switched back and forth
        // keeps its keycodes, and so every grab.
        if (!triggerGrabbed_) {
            loadKeymap();
            return false;
        }
        const std::vector<Grab> before = std::move(grabs_);
        grabs_.clear();
        loadKeymap();
        grabTriggerKeys();
        xcb_connection_t* c = x_.get();
        for (const Grab& old : before)
            if (std::none_of(grabs_.begin(), grabs_.end(), [&](const Grab& g) {
                    return g.keycode == old.keycode && g.modifiers == old.modifiers;
                }))
                xcb_ungrab_key(c, old.keycode, x_.root(), old.modifiers);
        xcb_flush(c);
        return false;
    }
    if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE)
        return false;
    const auto* key = reinterpret_cast<const xcb_key_press_event_t*>(event);
    // Keys for Kaleidra's own windows go to Qt (and the local monitor); keys reported on the
    // root window are the ones our grabs took.
    if (key->event != x_.root() || (!keyboardGrabbed_ && !triggerGrabbed_))
        return false;
    const auto translated =
        translate(static_cast<std::uint8_t>(type), key->detail, key->state, key->time);
    if (!translated)
        return true;
    const TriggerKey* trigger = triggerOf(*translated);
    const Qt::KeyboardModifiers modifier =
        trigger ? trigger->keyboardModifiers() : Qt::KeyboardModifiers();
    deliverToTaps(*translated, TapOption::Default);
    if (trigger && !keyboardGrabbed_)
        grabKeyboard(key->time, modifier);
    // The modifier is up: the switch is over, and so is the grab, whatever the handlers did.
    if (translated->type == KeyEventType::ModifiersChanged &&
        !(translated->modifiers & switchModifier_))
        releaseKeyboard();
    return true;
}

TapDecision X11Keyboard::deliverToTaps(const KeyEvent& event, TapOption kind) {
    std::vector<TapCallback> callbacks;
    for (const auto& [id, tap] : taps_)
        if (tap.enabled && tap.option == kind)
            callbacks.push_back(tap.callback);
    TapDecision decision = TapDecision::Pass;
    for (auto& callback : callbacks)
        if (callback(event) == TapDecision::Consume)
            decision = TapDecision::Consume;
    return decision;
}

void X11Keyboard::deliverToGlobalMonitors(const KeyEvent& event) {
    std::vector<GlobalHandler> handlers;
    for (const auto& [id, handler] : globalMonitors_)
        handlers.push_back(handler);
    for (auto& handler : handlers)
        handler(event);
}

std::optional<TapId> X11Keyboard::createTap(TapOption option, TapCallback callback) {
    if (option == TapOption::Default) {
        const bool alreadyGrabbed = std::any_of(taps_.begin(), taps_.end(), [](const auto& t) {
            return t.second.option == TapOption::Default;
        });
        if (!alreadyGrabbed && !grabTriggerKeys())
            return std::nullopt;
    } else if (!startRawListener()) {
        return std::nullopt;
    }
    const TapId id = nextId_++;
    taps_[id] = Tap{option, std::move(callback), false};
    return id;
}

void X11Keyboard::enableTap(TapId tap, bool enabled) {
    if (auto it = taps_.find(tap); it != taps_.end())
        it->second.enabled = enabled;
}

void X11Keyboard::removeTap(TapId tap) {
    taps_.erase(tap);
    const bool anyDefault = std::any_of(taps_.begin(), taps_.end(), [](const auto& t) {
        return t.second.option == TapOption::Default;
    });
    if (!anyDefault) {
        releaseKeyboard();
        ungrabTriggerKeys();
    }
}

std::optional<MonitorId> X11Keyboard::addGlobalMonitor(GlobalHandler handler) {
    if (!startRawListener())
        return std::nullopt;
    const MonitorId id = nextId_++;
    globalMonitors_[id] = std::move(handler);
    return id;
}

std::optional<MonitorId> X11Keyboard::addLocalMonitor(LocalHandler handler) {
    return localKeys_.add(std::move(handler), nextId_++);
}

void X11Keyboard::removeMonitor(MonitorId monitor) {
    globalMonitors_.erase(monitor);
    localKeys_.remove(monitor);
}

// ---- raw events: the listen-only tap and the global monitor ----------------------------------

bool X11Keyboard::startRawListener() {
    if (raw_)
        return true;
    const QByteArray display = qgetenv("DISPLAY");
    raw_ = xcb_connect(display.isEmpty() ? nullptr : display.constData(), nullptr);
    if (xcb_connection_has_error(raw_)) {
        xcb_disconnect(raw_);
        raw_ = nullptr;
        return false;
    }
    const xcb_query_extension_reply_t* ext = xcb_get_extension_data(raw_, &xcb_input_id);
    Reply<xcb_input_xi_query_version_reply_t> version(
        xcb_input_xi_query_version_reply(raw_, xcb_input_xi_query_version(raw_, 2, 2), nullptr));
    if (!ext || !ext->present || !version) {
        xcb_disconnect(raw_);
        raw_ = nullptr;
        return false;
    }
    xinputOpcode_ = ext->major_opcode;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(raw_)).data->root;
    struct {
        xcb_input_event_mask_t head;
        std::uint32_t mask;
    } selection{{XCB_INPUT_DEVICE_ALL_MASTER, 1},
                XCB_INPUT_XI_EVENT_MASK_RAW_KEY_PRESS | XCB_INPUT_XI_EVENT_MASK_RAW_KEY_RELEASE};
    xcb_input_xi_select_events(raw_, root, 1, &selection.head);
    xcb_flush(raw_);
    rawStopping_ = false;
    rawThread_ = std::thread([this] { rawLoop(); });
    return true;
}

void X11Keyboard::stopRawListener() {
    if (!raw_)
        return;
    rawStopping_ = true;
    // Wake the reader: shutting the socket down ends its wait with an error.
    ::shutdown(xcb_get_file_descriptor(raw_), SHUT_RDWR);
    if (rawThread_.joinable())
        rawThread_.join();
    xcb_disconnect(raw_);
    raw_ = nullptr;
}

void X11Keyboard::rawLoop() {
    std::weak_ptr<bool> alive = alive_;
    QPointer<X11Keyboard> self(this);
    while (!rawStopping_) {
        xcb_generic_event_t* event = xcb_wait_for_event(raw_);
        if (!event)
            return; // connection closed
        Reply<xcb_generic_event_t> owned(event);
        if ((event->response_type & 0x7f) != XCB_GE_GENERIC)
            continue;
        const auto* ge = reinterpret_cast<const xcb_ge_generic_event_t*>(event);
        if (ge->extension != xinputOpcode_ || (ge->event_type != XCB_INPUT_RAW_KEY_PRESS &&
                                               ge->event_type != XCB_INPUT_RAW_KEY_RELEASE))
            continue;
        const auto* raw = reinterpret_cast<const xcb_input_raw_key_press_event_t*>(event);
        const std::uint8_t type =
            ge->event_type == XCB_INPUT_RAW_KEY_PRESS ? XCB_KEY_PRESS : XCB_KEY_RELEASE;
        const auto keycode = static_cast<std::uint8_t>(raw->detail);
        const std::uint32_t time = raw->time;
        mainQueue_.post([self, type, keycode, time] {
            if (!self)
                return;
            auto translated = self->translate(type, keycode, self->rawModifierState_, time);
            // Keep our own picture of the modifiers: raw events carry none.
            const xcb_keysym_t sym = xcb_key_symbols_get_keysym(self->symbols_, keycode, 0);
            const bool press = type == XCB_KEY_PRESS;
            auto set = [&](std::uint16_t bit) {
                self->rawModifierState_ =
                    press ? (self->rawModifierState_ | bit) : (self->rawModifierState_ & ~bit);
            };
            if (isAlt(sym))
                set(self->modifiers_.alt);
            if (isShift(sym))
                set(XCB_MOD_MASK_SHIFT);
            if (isSuper(sym))
                set(self->modifiers_.super);
            if (isControl(sym))
                set(XCB_MOD_MASK_CONTROL);
            if (!translated)
                return;
            self->deliverToTaps(*translated, TapOption::ListenOnly);
            // The global monitor sees what goes to other applications: not what the default
            // tap took, not what goes to Kaleidra's own windows.
            const bool takenByTap =
                self->keyboardGrabbed_ || (self->triggerGrabbed_ && self->triggerOf(*translated));
            const bool ours = qGuiApp && qGuiApp->focusWindow() != nullptr;
            if (!takenByTap && !ours)
                self->deliverToGlobalMonitors(*translated);
        });
    }
}

} // namespace kaleidra::platform::x11
