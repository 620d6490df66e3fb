/*
 * Watches every key event of the application through an event filter on the QCoreApplication. It
 * turns presses and modifier changes into KeyEvents and hands them to the registered monitors in
 * id order until one consumes the event, which then stops Qt from delivering it further. Monitors
 * are kept in a map by id, so adding with an existing id replaces that handler. The filter is
 * installed in the constructor and removed in the destructor, each only if an application object
 * exists at that moment.
 */
#include "platform/qt/LocalKeys.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QInputMethodQueryEvent>
#include <QKeyEvent>
#include <vector>

namespace kaleidra::platform {

LocalKeys::LocalKeys(KeyOf keyOf, QObject* parent) : QObject(parent), keyOf_(std::move(keyOf)) {
    if (QCoreApplication::instance())
        QCoreApplication::instance()->installEventFilter(this);
}

LocalKeys::~LocalKeys() {
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeEventFilter(this);
}

MonitorId LocalKeys::add(KeyboardEvents::LocalHandler handler, MonitorId id) {
    // An existing id is overwritten rather than duplicated, and the given id is returned
    // unchanged.
    monitors_[id] = std::move(handler);
    return id;
}

bool LocalKeys::remove(MonitorId id) { return monitors_.erase(id) > 0; }

Qt::Key LocalKeys::keyOf(int qtKey) {
    // Backtab becomes Tab; the Shift that produced it is left for the event's modifiers to carry.
    return qtKey == Qt::Key_Backtab ? Qt::Key_Tab : static_cast<Qt::Key>(qtKey);
}

bool LocalKeys::isTextInputFocused() {
    QObject* focus = QGuiApplication::focusObject();
    if (!focus)
        return false;
    // Asks the focused object whether it accepts input-method text. An object that does not answer
    // leaves the value invalid, which toBool reads as false.
    QInputMethodQueryEvent query(Qt::ImEnabled);
    QCoreApplication::sendEvent(focus, &query);
    return query.value(Qt::ImEnabled).toBool();
}

void LocalKeys::clearTextInputFocus() {
    if (QObject* focus = QGuiApplication::focusObject())
        focus->setProperty("focus", false);
}

bool LocalKeys::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease)
        return QObject::eventFilter(watched, event);
    if (!watched->isWindowType() || monitors_.empty())
        return false; // each key once: at its window, before the items see it
    const auto* key = static_cast<QKeyEvent*>(event);
    const bool press = event->type() == QEvent::KeyPress;
    // Only the four modifiers Kaleidra reads are kept; keypad and other flags are dropped.
    Qt::KeyboardModifiers held = key->modifiers() & kModifiers;
    KeyEvent e;
    e.timestamp = static_cast<std::uint32_t>(key->timestamp());
    const int k = key->key();
    // Example: pressing Shift with nothing held arrives with no modifiers. setFlag makes held
    // Shift, so monitors see ModifiersChanged with Shift; the release then clears the flag again.
    if (k == Qt::Key_Alt || k == Qt::Key_Meta || k == Qt::Key_Shift || k == Qt::Key_Super_L ||
        k == Qt::Key_Super_R || k == Qt::Key_Control) {
        // The modifiers as they are after this key: Qt reports them as they were before.
        // (Qt's Meta is the logo key's modifier.)
        if (k == Qt::Key_Alt || k == Qt::Key_Meta)
            held.setFlag(Qt::AltModifier, press);
        else if (k == Qt::Key_Shift)
            held.setFlag(Qt::ShiftModifier, press);
        else if (k == Qt::Key_Super_L || k == Qt::Key_Super_R)
            held.setFlag(Qt::MetaModifier, press);
        else
            held.setFlag(Qt::ControlModifier, press);
        e.type = KeyEventType::ModifiersChanged;
        e.key = static_cast<Qt::Key>(k);
    } else if (press) {
        e.type = KeyEventType::Press;
        e.key = keyOf_(*key);
        e.text = key->text();
    } else {
        // Releases of keys other than modifiers are not reported and pass on to Qt unchanged.
        return false;
    }
    e.modifiers = held;
    return deliver(e);
}

bool LocalKeys::deliver(const KeyEvent& event) {
    // Handlers are copied first so that a handler can add or remove monitors during delivery
    // without invalidating iteration over the map.
    std::vector<KeyboardEvents::LocalHandler> handlers;
    for (const auto& [id, handler] : monitors_)
        handlers.push_back(handler);
    // The first handler to return Consume ends delivery, and later monitors never see the event.
    for (auto& handler : handlers)
        if (handler(event) == TapDecision::Consume)
            return true;
    return false;
}

} // namespace kaleidra::platform
