#include "platform/sway/SwayKeyboard.h"

namespace kaleidra::platform::sway {

SwayKeyboard::SwayKeyboard(SwayEvents& events, QObject* parent) : QObject(parent) {
    connect(&events, &SwayEvents::bindingRan, this, &SwayKeyboard::bindingRan);
}

std::optional<TapId> SwayKeyboard::createTap(TapLocation, TapOption option, TapCallback callback) {
    // Sway's bindings consume the keys already; nothing can listen beside them.
    if (option != TapOption::Default)
        return std::nullopt;
    const TapId id = nextTap_++;
    taps_[id] = Tap{std::move(callback), false};
    return id;
}

void SwayKeyboard::enableTap(TapId tap, bool enabled) {
    if (auto it = taps_.find(tap); it != taps_.end())
        it->second.enabled = enabled;
}

void SwayKeyboard::removeTap(TapId tap) { taps_.erase(tap); }

std::optional<KeyEvent> SwayKeyboard::pressFor(const QString& command) const {
    const bool application = command.startsWith(QLatin1String("application-"));
    const QString direction = application ? command.mid(12) : command;
    const std::size_t index = application ? 1 : 0;
    if ((direction != QLatin1String("next") && direction != QLatin1String("previous")) ||
        index >= triggers_.size())
        return std::nullopt;
    const TriggerKey& trigger = triggers_[index];
    std::uint64_t flags = trigger.modifier;
    if (direction == QLatin1String("previous"))
        flags |= keys::kShiftFlag;
    return KeyEvent{KeyEventType::KeyDown, flags, trigger.keyCode, presses_ + 1, {}};
}

void SwayKeyboard::bindingRan(const QString& command) {
    auto press = pressFor(command);
    if (!press)
        return;
    ++presses_;
    std::vector<TapCallback> callbacks;
    for (const auto& [id, tap] : taps_)
        if (tap.enabled)
            callbacks.push_back(tap.callback);
    for (auto& callback : callbacks)
        callback(*press);
}

} // namespace kaleidra::platform::sway
