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
#include <xcb/xinput.h>

namespace kaleidra::platform::x11 {

namespace {

// X keysyms the switcher cares about.
constexpr xcb_keysym_t kTab = 0xff09, kReturn = 0xff0d, kKpEnter = 0xff8d, kEscape = 0xff1b,
                       kBackSpace = 0xff08, kDeleteKey = 0xffff, kLeft = 0xff51, kRight = 0xff53,
                       kW = 0x77, kShiftL = 0xffe1, kShiftR = 0xffe2, kAltL = 0xffe9,
                       kAltR = 0xffea, kMetaL = 0xffe7, kMetaR = 0xffe8, kNumLock = 0xff7f,
                       kScrollLock = 0xff14, kIsoLevel3 = 0xfe03;
constexpr std::uint16_t kNotOurs = 0xffff; // a key the core has no code for

std::uint16_t macKeyCode(xcb_keysym_t keysym) {
    switch (keysym) {
    case kTab:
        return keys::kTab;
    case kReturn:
    case kKpEnter:
        return keys::kReturn;
    case kEscape:
        return keys::kEscape;
    case kBackSpace:
    case kDeleteKey:
        return keys::kDelete;
    case kLeft:
        return keys::kLeftArrow;
    case kRight:
        return keys::kRightArrow;
    case kW:
    case kW - 0x20:
        return keys::kW;
    default:
        return kNotOurs;
    }
}

bool isAlt(xcb_keysym_t k) { return k == kAltL || k == kAltR || k == kMetaL || k == kMetaR; }
bool isShift(xcb_keysym_t k) { return k == kShiftL || k == kShiftR; }

std::uint16_t macKeyCode(int qtKey) {
    switch (qtKey) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return keys::kTab;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return keys::kReturn;
    case Qt::Key_Escape:
        return keys::kEscape;
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
        return keys::kDelete;
    case Qt::Key_W:
        return keys::kW;
    case Qt::Key_Left:
        return keys::kLeftArrow;
    case Qt::Key_Right:
        return keys::kRightArrow;
    default:
        return kNotOurs;
    }
}
} // namespace

X11Keyboard::X11Keyboard(const X11Connection& x) : x_(x) {
    loadKeymap();
    qApp->installEventFilter(this);
}

X11Keyboard::~X11Keyboard() {
    *alive_ = false;
    if (qApp)
        qApp->removeEventFilter(this);
    stopRawListener();
    releaseKeyboard();
    ungrabTriggerKeys();
    if (symbols_)
        xcb_key_symbols_free(symbols_);
}

// ---- the keymap -----------------------------------------------------------------------------

void X11Keyboard::loadKeymap() {
    xcb_connection_t* c = x_.get();
    if (symbols_)
        xcb_key_symbols_free(symbols_);
    symbols_ = xcb_key_symbols_alloc(c);
    tabKeycodes_.clear();
    if (xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols_, kTab)) {
        for (xcb_keycode_t* k = codes; *k != XCB_NO_SYMBOL; ++k)
            tabKeycodes_.push_back(*k);
        std::free(codes);
    }
    // Which modifier bits Alt, NumLock and ScrollLock sit on.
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

bool X11Keyboard::grabTriggerKeys() {
    xcb_connection_t* c = x_.get();
    std::vector<xcb_void_cookie_t> cookies;
    for (xcb_keycode_t code : tabKeycodes_)
        for (std::uint16_t base :
             {modifiers_.alt, std::uint16_t(modifiers_.alt | XCB_MOD_MASK_SHIFT)})
            for (std::uint16_t lock : lockCombinations(modifiers_.numLock, modifiers_.scrollLock))
                cookies.push_back(xcb_grab_key_checked(c, 1, x_.root(), base | lock, code,
                                                       XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    bool ok = !cookies.empty();
    bool refused = false;
    for (auto cookie : cookies)
        if (xcb_generic_error_t* error = xcb_request_check(c, cookie)) {
            ok = false;
            refused = refused || error->error_code == XCB_ACCESS; // another client holds it
            std::free(error);
        }
    grabRefused_ = refused;
    triggerGrabbed_ = true;
    if (!ok)
        ungrabTriggerKeys();
    return ok;
}

std::optional<TriggerHolder> X11Keyboard::triggerHeldElsewhere() {
    if (!grabRefused_)
        return std::nullopt;
    // X does not say which client holds a grab; nearly always it is the window manager.
    const QString name = x_.windowManagerName();
    return TriggerHolder{name, howToFreeAltTab(name)};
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
    for (xcb_keycode_t code : tabKeycodes_)
        for (std::uint16_t base :
             {modifiers_.alt, std::uint16_t(modifiers_.alt | XCB_MOD_MASK_SHIFT)})
            for (std::uint16_t lock : lockCombinations(modifiers_.numLock, modifiers_.scrollLock))
                xcb_ungrab_key(c, code, x_.root(), base | lock);
    xcb_flush(c);
    triggerGrabbed_ = false;
}

void X11Keyboard::grabKeyboard(std::uint32_t time) {
    xcb_connection_t* c = x_.get();
    Reply<xcb_grab_keyboard_reply_t> grab(xcb_grab_keyboard_reply(
        c, xcb_grab_keyboard(c, 0, x_.root(), time, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC),
        nullptr));
    keyboardGrabbed_ = grab && grab->status == XCB_GRAB_STATUS_SUCCESS;
    if (!keyboardGrabbed_)
        return;
    // Alt may have gone up before the grab took effect: then the switch ends right here.
    Reply<xcb_query_keymap_reply_t> keymap(xcb_query_keymap_reply(c, xcb_query_keymap(c), nullptr));
    bool altDown = false;
    if (keymap)
        for (xcb_keysym_t sym : {kAltL, kAltR, kMetaL, kMetaR})
            if (xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols_, sym)) {
                for (xcb_keycode_t* k = codes; *k != XCB_NO_SYMBOL; ++k)
                    if (keymap->keys[*k / 8] & (1 << (*k % 8)))
                        altDown = true;
                std::free(codes);
            }
    if (!altDown) {
        deliverToTaps({KeyEventType::FlagsChanged, 0, 58, time}, TapOption::Default);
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
    std::uint64_t flags = 0;
    bool alt = state & modifiers_.alt;
    bool shift = state & XCB_MOD_MASK_SHIFT;
    if (isAlt(sym) || isShift(sym) || sym == kIsoLevel3) {
        // The state is the one before this event: apply the event itself.
        if (isAlt(sym))
            alt = press;
        if (isShift(sym))
            shift = press;
        if (alt)
            flags |= keys::kOptionFlag;
        if (shift)
            flags |= keys::kShiftFlag;
        return KeyEvent{KeyEventType::FlagsChanged, flags, keycode, time};
    }
    if (!press)
        return std::nullopt;
    if (alt)
        flags |= keys::kOptionFlag;
    if (shift)
        flags |= keys::kShiftFlag;
    return KeyEvent{KeyEventType::KeyDown, flags, macKeyCode(sym), time};
}

bool X11Keyboard::handleEvent(const xcb_generic_event_t* event) {
    const int type = event->response_type & 0x7f;
    if (type == XCB_MAPPING_NOTIFY) {
        const bool regrab = triggerGrabbed_;
        ungrabTriggerKeys();
        loadKeymap();
        if (regrab)
            grabTriggerKeys();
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
    const bool trigger = translated->type == KeyEventType::KeyDown &&
                         translated->keyCode == keys::kTab &&
                         (translated->flags & keys::kOptionFlag);
    deliverToTaps(*translated, TapOption::Default);
    if (trigger && !keyboardGrabbed_)
        grabKeyboard(key->time);
    // Alt is up: the switch is over, and so is the grab, whatever the handlers did.
    if (translated->type == KeyEventType::FlagsChanged && !(translated->flags & keys::kOptionFlag))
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

std::optional<TapId> X11Keyboard::createTap(TapLocation, TapOption option, TapCallback callback) {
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
    const MonitorId id = nextId_++;
    localMonitors_[id] = std::move(handler);
    return id;
}

void X11Keyboard::removeMonitor(MonitorId monitor) {
    globalMonitors_.erase(monitor);
    localMonitors_.erase(monitor);
}

// ---- the local monitor: Kaleidra's own windows ----------------------------------------------

bool X11Keyboard::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease)
        return QObject::eventFilter(watched, event);
    if (!watched->isWindowType() || localMonitors_.empty())
        return false; // each key once: at its window, before the items see it
    const auto* key = static_cast<QKeyEvent*>(event);
    const bool press = event->type() == QEvent::KeyPress;
    std::uint64_t flags = 0;
    bool alt = key->modifiers() & Qt::AltModifier;
    bool shift = key->modifiers() & Qt::ShiftModifier;
    KeyEvent e;
    e.timestamp = static_cast<std::uint32_t>(key->timestamp());
    if (key->key() == Qt::Key_Alt || key->key() == Qt::Key_Meta || key->key() == Qt::Key_Shift) {
        if (key->key() == Qt::Key_Shift)
            shift = press;
        else
            alt = press;
        e.type = KeyEventType::FlagsChanged;
        e.keyCode = static_cast<std::uint16_t>(key->nativeScanCode());
    } else if (press) {
        e.type = KeyEventType::KeyDown;
        e.keyCode = macKeyCode(key->key());
    } else {
        return false;
    }
    if (alt)
        flags |= keys::kOptionFlag;
    if (shift)
        flags |= keys::kShiftFlag;
    e.flags = flags;
    std::vector<LocalHandler> handlers;
    for (const auto& [id, handler] : localMonitors_)
        handlers.push_back(handler);
    for (auto& handler : handlers)
        if (handler(e) == TapDecision::Consume)
            return true;
    return false;
}

bool X11Keyboard::isTextInputFocused() {
    QObject* focus = qGuiApp ? qGuiApp->focusObject() : nullptr;
    if (!focus)
        return false;
    QInputMethodQueryEvent query(Qt::ImEnabled);
    QCoreApplication::sendEvent(focus, &query);
    return query.value(Qt::ImEnabled).toBool();
}

void X11Keyboard::clearTextInputFocus() {
    if (QObject* focus = qGuiApp ? qGuiApp->focusObject() : nullptr)
        focus->setProperty("focus", false);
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
            if (!translated)
                return;
            self->deliverToTaps(*translated, TapOption::ListenOnly);
            // The global monitor sees what goes to other applications: not what the default
            // tap took, not what goes to Kaleidra's own windows.
            const bool takenByTap =
                self->keyboardGrabbed_ ||
                (self->triggerGrabbed_ && translated->type == KeyEventType::KeyDown &&
                 translated->keyCode == keys::kTab && (translated->flags & keys::kOptionFlag));
            const bool ours = qGuiApp && qGuiApp->focusWindow() != nullptr;
            if (!takenByTap && !ours)
                self->deliverToGlobalMonitors(*translated);
        });
    }
}

} // namespace kaleidra::platform::x11
