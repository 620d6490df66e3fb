#include "platform/sway/SwayKeyboard.h"

#include "platform/sway/SwayIpc.h"
#include "platform/sway/SwayTree.h"

#include <QGuiApplication>
#include <QJsonObject>
#include <QKeyEvent>
#include <QRegularExpression>
#include <QTimer>
#include <unistd.h>

namespace kaleidra::platform::sway {

namespace {
/// The key above Tab by its place: evdev's KEY_GRAVE, as xkb numbers it (its scan code + 8).
constexpr quint32 kGraveKeycode = 49;

/// The keysym name sway binds a trigger's key by; empty for none.
QString keyName(Qt::Key key) {
    if (key == Qt::Key_Tab)
        return QStringLiteral("Tab");
    if (key == Qt::Key_QuoteLeft)
        return QStringLiteral("grave");
    if (key == Qt::Key_Space)
        return QStringLiteral("space");
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return QString(QChar(u'a' + (key - Qt::Key_A)));
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return QString(QChar(u'0' + (key - Qt::Key_0)));
    if (key >= Qt::Key_F1 && key <= Qt::Key_F12)
        return QStringLiteral("F%1").arg(key - Qt::Key_F1 + 1);
    return {};
}

QString modifierName(Qt::KeyboardModifiers modifier) {
    if (modifier == Qt::MetaModifier)
        return QStringLiteral("Mod4");
    if (modifier == Qt::ControlModifier)
        return QStringLiteral("Ctrl");
    return QStringLiteral("Mod1");
}
} // namespace

SwayKeyboard::SwayKeyboard(QString socketPath, SwayEvents& events, QObject* parent)
    : QObject(parent), path_(std::move(socketPath)), localKeys_([](const QKeyEvent& key) {
          return key.nativeScanCode() == kGraveKeycode ? Qt::Key_QuoteLeft
                                                       : LocalKeys::keyOf(key.key());
      }) {
    connect(&events, &SwayEvents::bindingRan, this, &SwayKeyboard::bindingRan);
    // Sees every key of our windows before the core's monitors do.
    localKeys_.add(
        [this](const KeyEvent& event) {
            noteLocalEvent(event);
            return TapDecision::Pass;
        },
        nextId_++);
    modifierWatch_.setInterval(kModifierWatchMs);
    connect(&modifierWatch_, &QTimer::timeout, this, &SwayKeyboard::watchModifiers);
    focusRetry_.setSingleShot(true);
    focusRetry_.setInterval(kFocusRetryMs);
    connect(&focusRetry_, &QTimer::timeout, this, &SwayKeyboard::focusCaptured);
    // A program without a GUI (a test of the bindings) has no windows to focus.
    if (auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        connect(gui, &QGuiApplication::focusWindowChanged, this, &SwayKeyboard::focusArrived);
}

bool SwayKeyboard::configurationBindsKaleidra(const QString& config) {
    static const QRegularExpression binds(
        QStringLiteral(R"(^\s*bind(sym|code)\b.*\bnop\s+kaleidra\s)"),
        QRegularExpression::MultilineOption);
    static const QRegularExpression includes(QStringLiteral(R"(^\s*include\s)"),
                                             QRegularExpression::MultilineOption);
    return binds.match(config).hasMatch() || includes.match(config).hasMatch();
}

std::optional<TapId> SwayKeyboard::createTap(TapOption option, TapCallback callback) {
    // Sway's bindings consume the keys already; nothing can listen beside them.
    if (option != TapOption::Default)
        return std::nullopt;
    SwayIpc ipc(path_);
    if (ipc.open())
        if (auto reply = ipc.request(ipc::kGetConfig)) {
            const QString config = reply->object().value(QLatin1String("config")).toString();
            unbound_ = !configurationBindsKaleidra(config);
            if (unbound_)
                return std::nullopt;
        }
    const TapId id = nextId_++;
    taps_[id] = Tap{std::move(callback), false};
    return id;
}

void SwayKeyboard::enableTap(TapId tap, bool enabled) {
    if (auto it = taps_.find(tap); it != taps_.end())
        it->second.enabled = enabled;
}

void SwayKeyboard::removeTap(TapId tap) { taps_.erase(tap); }

std::optional<MonitorId> SwayKeyboard::addLocalMonitor(LocalHandler handler) {
    return localKeys_.add(std::move(handler), nextId_++);
}

QStringList SwayKeyboard::bindingLines() const {
    QStringList lines;
    const char* commands[][2] = {{"next", "previous"},
                                 {"application-next", "application-previous"}};
    for (std::size_t i = 0; i < triggers_.size() && i < 2; ++i) {
        const QString key = keyName(triggers_[i].key());
        if (key.isEmpty())
            continue;
        const QString modifier = modifierName(triggers_[i].keyboardModifiers());
        lines << QStringLiteral("bindsym --no-repeat %1+%2 nop kaleidra %3")
                     .arg(modifier, key, QLatin1String(commands[i][0]))
              << QStringLiteral("bindsym --no-repeat %1+Shift+%2 nop kaleidra %3")
                     .arg(modifier, key, QLatin1String(commands[i][1]));
    }
    return lines;
}

std::optional<TriggerHolder> SwayKeyboard::triggerHeldElsewhere() {
    if (!unbound_)
        return std::nullopt;
    return TriggerHolder{QStringLiteral("sway"),
                         QStringLiteral("Add these lines to sway's configuration "
                                        "(~/.config/sway/config) and reload it:\n") +
                             bindingLines().join(QLatin1Char('\n')),
                         true};
}

std::optional<KeyEvent> SwayKeyboard::pressFor(const QString& command) const {
    const bool application = command.startsWith(QLatin1String("application-"));
    const QString direction = application ? command.mid(12) : command;
    const std::size_t index = application ? 1 : 0;
    if ((direction != QLatin1String("next") && direction != QLatin1String("previous")) ||
        index >= triggers_.size())
        return std::nullopt;
    const TriggerKey& trigger = triggers_[index];
    Qt::KeyboardModifiers modifiers = trigger.keyboardModifiers();
    if (direction == QLatin1String("previous"))
        modifiers |= Qt::ShiftModifier;
    return KeyEvent{KeyEventType::Press, modifiers, trigger.key(), presses_ + 1, {}};
}

void SwayKeyboard::bindingRan(const QString& command) {
    auto press = pressFor(command);
    if (!press)
        return;
    ++presses_;
    switching_ = true;
    switchModifier_ = press->modifiers & kTriggerModifiers;
    std::vector<TapCallback> callbacks;
    for (const auto& [id, tap] : taps_)
        if (tap.enabled)
            callbacks.push_back(tap.callback);
    for (auto& callback : callbacks)
        callback(*press);
}

bool SwayKeyboard::captureKeyboard(std::uintptr_t window) {
    QWindow* ours = nullptr;
    for (QWindow* w : QGuiApplication::allWindows())
        if (w->handle() && w->winId() == window)
            ours = w;
    if (!ours)
        return false;
    // From now on, the focus arriving is the capture's, also when sway lists the window only
    // after the caller has stopped asking: until then the capture keeps asking by itself.
    if (ours != captured_) {
        captured_ = ours;
        focusAttempts_ = 0;
        placed_ = false;
    }
    focusArrived(QGuiApplication::focusWindow());
    return focusCaptured();
}

bool SwayKeyboard::focusCaptured() {
    focusRetry_.stop();
    if (!captured_)
        return false;
    const std::int32_t pid = static_cast<std::int32_t>(::getpid());
    std::optional<SwayWindow> container;
    for (const SwayWindow& w : readWindows(path_).value_or(std::vector<SwayWindow>{}))
        if (w.pid == pid && w.title == captured_->title())
            container = w;
    bool focused = false;
    if (container) {
        SwayIpc ipc(path_);
        const QString criteria = QStringLiteral("[con_id=%1] ").arg(container->id);
        // Once: over the whole of the focused output (the one under the pointer, as sway
        // follows it), whatever size Qt gave the window.
        if (!placed_ && container->floating && ipc.open())
            if (const auto reply = ipc.request(ipc::kGetOutputs))
                if (const auto output = focusedOutputOf(*reply))
                    placed_ = ipc.runCommand(criteria +
                                             QStringLiteral("resize set %1 px %2 px, move absolute "
                                                            "position %3 px %4 px")
                                                 .arg(output->width())
                                                 .arg(output->height())
                                                 .arg(output->x())
                                                 .arg(output->y()));
        focused = container->focused || ipc.runCommand(criteria + QStringLiteral("focus"));
    }
    // Not listed yet (it is still mapping), or not focused yet: again in a moment. Qt's own
    // focus window is no proof: it may name a window sway has not mapped yet.
    if (!(container && container->focused && placed_) && ++focusAttempts_ < kFocusAttempts)
        focusRetry_.start();
    return focused;
}

void SwayKeyboard::releaseKeyboard() {
    captured_.clear();
    switching_ = false;
    modifierWatch_.stop();
    focusRetry_.stop();
}

void SwayKeyboard::focusArrived(QWindow* window) {
    if (window && window == captured_ && switching_)
        watchModifiers();
}

void SwayKeyboard::watchModifiers() {
    // Only a switch begun by a binding waits for its modifier's release, and only while the
    // overlay has the focus: the modifiers are what the focus brought, and what sway said
    // since (a virtual keyboard changes them without a key).
    if (!switching_ || !captured_ || QGuiApplication::focusWindow() != captured_) {
        modifierWatch_.stop();
        return;
    }
    const Qt::KeyboardModifiers held = QGuiApplication::queryKeyboardModifiers();
    if (!(held & switchModifier_)) {
        KeyEvent state;
        state.type = KeyEventType::ModifiersChanged;
        state.modifiers = held & LocalKeys::kModifiers;
        localKeys_.deliver(state); // ends the switch (noteLocalEvent)
        return;
    }
    if (!modifierWatch_.isActive())
        modifierWatch_.start();
}

void SwayKeyboard::noteLocalEvent(const KeyEvent& event) {
    // The modifier's release came as a key: the switch has what it waits for.
    if (event.type == KeyEventType::ModifiersChanged && switching_ &&
        !(event.modifiers & switchModifier_)) {
        switching_ = false;
        modifierWatch_.stop();
    }
}

} // namespace kaleidra::platform::sway
