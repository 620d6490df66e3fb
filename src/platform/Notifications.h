#pragma once

#include <QString>
#include <functional>

namespace kaleidra::platform {

/// The desktop's notifications: a short note where the user looks, outside Kaleidra's windows.
class Notifications {
public:
    virtual ~Notifications() = default;

    /// Shows a note with a title and a line of plain text (never markup), without waiting for
    /// the desktop. Clicking it, or its one action, runs `action` on the main thread. False
    /// when there is plainly no one to show it; a server that refuses it says nothing.
    virtual bool notify(const QString& title, const QString& body, const QString& actionLabel,
                        std::function<void()> action) = 0;
};

} // namespace kaleidra::platform
