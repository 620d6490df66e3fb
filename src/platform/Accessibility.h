#pragma once

#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

namespace kaleidra::platform {

/// An opaque reference to an application, one of its windows or a window's close
/// button. Only the backend that handed it out knows what `handle` means.
struct UIElement {
    enum class Kind { Application, Window, CloseButton };
    Kind kind = Kind::Application;
    std::int32_t pid = 0;
    std::uint64_t handle = 0;
    friend bool operator==(const UIElement&, const UIElement&) = default;
};

/// Reading and steering other applications' windows.
class Accessibility {
public:
    virtual ~Accessibility() = default;

    /// Whether this process may steer other applications; never prompts.
    virtual bool isProcessTrusted() = 0;
    /// The same answer; prompts the user for the permission when not trusted.
    virtual bool isProcessTrustedWithPrompt() = 0;

    /// The element of the application with this process id.
    virtual UIElement applicationElement(std::int32_t pid) = 0;
    /// The application's windows, front-most first; empty on failure.
    virtual std::vector<UIElement> windows(const UIElement& application) = 0;
    /// Whether a window can be found by its window-list number (window() below). Where it
    /// cannot, callers find a window among windows() by its title.
    virtual bool addressesWindowsByNumber() = 0;
    /// The process's window with this window-list number; nullopt when there is none, or
    /// when the platform cannot address windows by number.
    virtual std::optional<UIElement> window(std::int32_t pid, std::uint32_t number) = 0;
    /// A window's title; nullopt on failure.
    virtual std::optional<QString> title(const UIElement& window) = 0;
    /// Whether a window is minimised; nullopt on failure.
    virtual std::optional<bool> isMinimized(const UIElement& window) = 0;
    /// A window's close button; nullopt when it has none.
    virtual std::optional<UIElement> closeButton(const UIElement& window) = 0;

    /// Minimises or restores a window; the result is not reported.
    virtual void setMinimized(const UIElement& window, bool minimized) = 0;
    /// Makes a window its application's main window; the result is not reported.
    virtual void setMain(const UIElement& window, bool main) = 0;
    /// Makes an application frontmost; the result is not reported.
    virtual void setFrontmost(const UIElement& application, bool frontmost) = 0;
    /// Raises a window above its application's others; true on success.
    virtual bool raise(const UIElement& window) = 0;
    /// Presses a button (a close button closes its window); true on success.
    virtual bool press(const UIElement& button) = 0;
};

} // namespace kaleidra::platform
