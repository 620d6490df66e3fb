#pragma once

#include "platform/WindowControl.h"
#include "platform/sway/SwayTree.h"

#include <QString>
#include <optional>

namespace kaleidra::platform::sway {

/// Windows steered through sway's IPC, each addressed by its container id (the window
/// number): focus brings one forward, kill closes it, the scratchpad minimises it. Sway lets
/// any program of the session do this. Any thread.
class SwayWindowControl final : public WindowControl {
public:
    explicit SwayWindowControl(QString socketPath);

    bool activate(const WindowRef& window) override;
    bool activateApplication(std::int32_t pid) override;
    bool close(const WindowRef& window) override;
    bool setMinimized(const WindowRef& window, bool minimized) override;
    /// Focuses the window with this container id; false when sway refused.
    bool focus(std::uint64_t id);

private:
    /// The window a reference stands for, as the tree has it now.
    std::optional<SwayWindow> find(const WindowRef& window);
    bool command(const QString& command, std::uint64_t id);

    QString path_;
};

} // namespace kaleidra::platform::sway
