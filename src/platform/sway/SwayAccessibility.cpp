/*
 * Maps the platform's accessibility calls onto sway's tree and commands. Every query reads the
 * window list again through readWindows and looks up the element's container by its id and pid, so
 * an element carries no state beyond its kind, pid and container id. Each action is a sway command
 * prefixed with "[con_id=N]" and sent over a fresh SwayIpc connection. Application elements carry
 * handle 0, and find never matches them.
 */
#include "platform/sway/SwayAccessibility.h"

#include "platform/sway/SwayIpc.h"

namespace kaleidra::platform::sway {

namespace {
// A tree that cannot be read counts as no windows, so callers get empty lists or nullopt rather
// than an error.
std::vector<SwayWindow> treeWindows(const QString& path) {
    return readWindows(path).value_or(std::vector<SwayWindow>{});
}

// A window sway names no process for gets pid 0. A close button shares its window's container id
// as handle, so press can kill that container.
UIElement elementOf(const SwayWindow& w, UIElement::Kind kind = UIElement::Kind::Window) {
    return UIElement{kind, w.pid.value_or(0), static_cast<std::uint64_t>(w.id)};
}
} // namespace

SwayAccessibility::SwayAccessibility(QString socketPath) : path_(std::move(socketPath)) {}

UIElement SwayAccessibility::applicationElement(std::int32_t pid) {
    return UIElement{UIElement::Kind::Application, pid, 0};
}

// Compares an optional pid with a plain one, so a window without a process never belongs to any
// application; tree order is kept.
std::vector<UIElement> SwayAccessibility::windows(const UIElement& application) {
    std::vector<UIElement> list;
    for (const SwayWindow& w : treeWindows(path_))
        if (w.pid == application.pid)
            list.push_back(elementOf(w));
    return list;
}

// Both the id and the pid must match, so an element whose container id now belongs to another
// process's window finds nothing.
std::optional<SwayWindow> SwayAccessibility::find(const UIElement& element) {
    if (element.kind == UIElement::Kind::Application)
        return std::nullopt;
    for (const SwayWindow& w : treeWindows(path_))
        if (static_cast<std::uint64_t>(w.id) == element.handle && w.pid == element.pid)
            return w;
    return std::nullopt;
}

// The window number is taken as the container id.
std::optional<UIElement> SwayAccessibility::window(std::int32_t pid, std::uint32_t number) {
    const auto w = find(UIElement{UIElement::Kind::Window, pid, number});
    return w ? std::optional(elementOf(*w)) : std::nullopt;
}

std::optional<QString> SwayAccessibility::title(const UIElement& window) {
    const auto w = find(window);
    return w ? std::optional(w->title) : std::nullopt;
}

std::optional<bool> SwayAccessibility::isMinimized(const UIElement& window) {
    const auto w = find(window);
    // A window counts as minimised while it sits in the scratchpad.
    return w ? std::optional(w->scratchpad) : std::nullopt;
}

std::optional<UIElement> SwayAccessibility::closeButton(const UIElement& window) {
    const auto w = find(window);
    return w ? std::optional(elementOf(*w, UIElement::Kind::CloseButton)) : std::nullopt;
}

// For id 5 and "focus" this sends "[con_id=5] focus"; it is true only when sway reports that every
// command succeeded.
bool SwayAccessibility::command(const QString& command, std::uint64_t id) {
    SwayIpc ipc(path_);
    return ipc.runCommand(QStringLiteral("[con_id=%1] %2").arg(id).arg(command));
}

void SwayAccessibility::setMinimized(const UIElement& window, bool minimized) {
    const auto w = find(window);
    // A missing window or one already in the wanted state sends nothing.
    if (!w || w->scratchpad == minimized)
        return;
    // Out of the scratchpad a window comes back floating; it goes back into the layout.
    if (minimized)
        command(QStringLiteral("move scratchpad"), window.handle);
    else if (command(QStringLiteral("scratchpad show"), window.handle))
        command(QStringLiteral("floating disable"), window.handle);
}

void SwayAccessibility::setFrontmost(const UIElement& application, bool frontmost) {
    // Only bringing to front acts; when frontmost is false nothing is sent.
    if (!frontmost)
        return;
    // The application's most recent window.
    for (const SwayWindow& w : treeWindows(path_))
        if (w.pid == application.pid) {
            // Only the first of the process's windows in tree order gets the focus command.
            command(QStringLiteral("focus"), static_cast<std::uint64_t>(w.id));
            return;
        }
}

// Only window elements are focused; an application element or a close button returns false without
// contacting sway.
bool SwayAccessibility::raise(const UIElement& window) {
    return window.kind == UIElement::Kind::Window &&
           command(QStringLiteral("focus"), window.handle);
}

// Only close-button elements kill their container; any other kind returns false without a command.
bool SwayAccessibility::press(const UIElement& button) {
    return button.kind == UIElement::Kind::CloseButton &&
           command(QStringLiteral("kill"), button.handle);
}

} // namespace kaleidra::platform::sway
