#include "platform/qt/LocalKeys.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QInputMethodQueryEvent>
#include <QKeyEvent>
#include <vector>

namespace kaleidra::platform {

LocalKeys::LocalKeys(KeyCodeOf keyCodeOf, QObject* parent)
    : QObject(parent), keyCodeOf_(std::move(keyCodeOf)) {
    if (QCoreApplication::instance())
        QCoreApplication::instance()->installEventFilter(this);
}

LocalKeys::~LocalKeys() {
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeEventFilter(this);
}

MonitorId LocalKeys::add(KeyboardEvents::LocalHandler handler, MonitorId id) {
    monitors_[id] = std::move(handler);
    return id;
}

bool LocalKeys::remove(MonitorId id) { return monitors_.erase(id) > 0; }

std::uint16_t LocalKeys::coreKeyCode(int qtKey) {
    if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z)
        return keys::kLetters[qtKey - Qt::Key_A];
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)
        return keys::kDigits[qtKey - Qt::Key_0];
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F12)
        return keys::kFunctionKeys[qtKey - Qt::Key_F1];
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
    case Qt::Key_Left:
        return keys::kLeftArrow;
    case Qt::Key_Right:
        return keys::kRightArrow;
    case Qt::Key_Space:
        return keys::kSpace;
    case Qt::Key_QuoteLeft:
        return keys::kGrave;
    default:
        return 0xffff;
    }
}

bool LocalKeys::isTextInputFocused() {
    QObject* focus = QGuiApplication::focusObject();
    if (!focus)
        return false;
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
    bool alt = key->modifiers() & Qt::AltModifier;
    bool shift = key->modifiers() & Qt::ShiftModifier;
    bool super = key->modifiers() & Qt::MetaModifier; // Qt's name for the logo key's modifier
    bool control = key->modifiers() & Qt::ControlModifier;
    KeyEvent e;
    e.timestamp = static_cast<std::uint32_t>(key->timestamp());
    const int k = key->key();
    if (k == Qt::Key_Alt || k == Qt::Key_Meta || k == Qt::Key_Shift || k == Qt::Key_Super_L ||
        k == Qt::Key_Super_R || k == Qt::Key_Control) {
        // The modifiers as they are after this key: Qt reports them as they were before.
        alt = (k == Qt::Key_Alt || k == Qt::Key_Meta) ? press : alt;
        shift = k == Qt::Key_Shift ? press : shift;
        super = (k == Qt::Key_Super_L || k == Qt::Key_Super_R) ? press : super;
        control = k == Qt::Key_Control ? press : control;
        e.type = KeyEventType::FlagsChanged;
        e.keyCode = static_cast<std::uint16_t>(key->nativeScanCode());
    } else if (press) {
        e.type = KeyEventType::KeyDown;
        e.keyCode = keyCodeOf_(*key);
        e.text = key->text();
    } else {
        return false;
    }
    e.flags = (alt ? keys::kOptionFlag : 0) | (shift ? keys::kShiftFlag : 0) |
              (super ? keys::kCommandFlag : 0) | (control ? keys::kControlFlag : 0);
    return deliver(e);
}

bool LocalKeys::deliver(const KeyEvent& event) {
    std::vector<KeyboardEvents::LocalHandler> handlers;
    for (const auto& [id, handler] : monitors_)
        handlers.push_back(handler);
    for (auto& handler : handlers)
        if (handler(event) == TapDecision::Consume)
            return true;
    return false;
}

} // namespace kaleidra::platform
