#pragma once

#include <QString>
#include <cstdint>

namespace kaleidra::platform {

/// A window as the list named it: its process, its number in the window list and the title
/// it had then.
struct WindowRef {
    std::int32_t pid = 0;
    std::uint32_t number = 0;
    QString title;
};

/// Acting on other applications' windows. Each operation is whole: the backend does all its
/// desktop needs for it (going to the window's desktop, restoring it, asking again) and says
/// whether it could. A window is the one with the reference's number and process, never
/// another of the same title. Any thread.
class WindowControl {
public:
    virtual ~WindowControl() = default;

    /// Brings the window to the front, onto the desktop the user sees and restored if it was
    /// minimised, and gives it the keyboard; false when it is gone or the desktop refused.
    virtual bool activate(const WindowRef& window) = 0;
    /// Brings the application's front-most window forward; false when it has none.
    virtual bool activateApplication(std::int32_t pid) = 0;
    /// Asks the window to close, as its close button would; false when it is gone or
    /// cannot be asked.
    virtual bool close(const WindowRef& window) = 0;
    /// Minimises the window, or restores it where it was; false when it is gone.
    virtual bool setMinimized(const WindowRef& window, bool minimized) = 0;
};

} // namespace kaleidra::platform
