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
    /// The key of a press, as the core reads it (the key above Tab by its place); the backend
    /// knows its keyboard's native codes.
    using KeyOf = std::function<Qt::Key(const QKeyEvent&)>;

    /// The modifiers Kaleidra reads: Alt, Shift, Super (Qt's Meta) and Ctrl.
    static constexpr Qt::KeyboardModifiers kModifiers =
        Qt::AltModifier | Qt::ShiftModifier | Qt::MetaModifier | Qt::ControlModifier;

    explicit LocalKeys(KeyOf keyOf, QObject* parent = nullptr);
    ~LocalKeys() override;

    MonitorId add(KeyboardEvents::LocalHandler handler, MonitorId id);
    /// False when no monitor had this id.
    bool remove(MonitorId id);
    /// Hands an event to the monitors, as if typed into one of our windows; true when one
    /// consumed it.
    bool deliver(const KeyEvent& event);

    /// A Qt key event's key as the core reads it: Shift+Tab (Qt's Backtab) is Tab with Shift.
    static Qt::Key keyOf(int qtKey);

    /// Whether a text field of ours has the keyboard focus.
    static bool isTextInputFocused();
    /// Takes the keyboard focus from the text field of ours that has it.
    static void clearTextInputFocus();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    KeyOf keyOf_;
    std::map<MonitorId, KeyboardEvents::LocalHandler> monitors_;
};

} // namespace kaleidra::platform
