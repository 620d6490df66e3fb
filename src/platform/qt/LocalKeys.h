#pragma once

#include "platform/KeyboardEvents.h"

#include <QObject>
#include <functional>
#include <map>

class QKeyEvent;

namespace kaleidra::platform {

/// The keys typed into Kaleidra's own windows, as the core reads them, for the local monitors
/// of a desktop backend. Each key is seen once, at its window, before the window's items.
class LocalKeys final : public QObject {
public:
    /// The core's code of the key of a press; the backend knows its keyboard's native codes.
    using KeyCodeOf = std::function<std::uint16_t(const QKeyEvent&)>;

    explicit LocalKeys(KeyCodeOf keyCodeOf, QObject* parent = nullptr);
    ~LocalKeys() override;

    MonitorId add(KeyboardEvents::LocalHandler handler, MonitorId id);
    /// False when no monitor had this id.
    bool remove(MonitorId id);
    /// Hands an event to the monitors, as if typed into one of our windows; true when one
    /// consumed it.
    bool deliver(const KeyEvent& event);

    /// The core's code of a Qt key (for keys without a native code); 0xffff for one it has
    /// none for.
    static std::uint16_t coreKeyCode(int qtKey);

    /// Whether a text field of ours has the keyboard focus.
    static bool isTextInputFocused();
    /// Takes the keyboard focus from the text field of ours that has it.
    static void clearTextInputFocus();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    KeyCodeOf keyCodeOf_;
    std::map<MonitorId, KeyboardEvents::LocalHandler> monitors_;
};

} // namespace kaleidra::platform
