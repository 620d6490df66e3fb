#pragma once

#include "platform/Accessibility.h"
#include "platform/sway/SwayTree.h"

#include <QString>

namespace kaleidra::platform::sway {

/// Steering windows through sway's IPC, each addressed by its container id (the window
/// number): focus raises, kill closes, the scratchpad minimises. Sway lets any program of
/// the session do this: there is no permission to ask for. Any thread.
class SwayAccessibility final : public Accessibility {
public:
    explicit SwayAccessibility(QString socketPath);

    bool isProcessTrusted() override { return true; }
    bool isProcessTrustedWithPrompt() override { return true; }
    UIElement applicationElement(std::int32_t pid) override;
    std::vector<UIElement> windows(const UIElement& application) override;
    bool addressesWindowsByNumber() override { return true; }
    std::optional<UIElement> window(std::int32_t pid, std::uint32_t number) override;
    std::optional<QString> title(const UIElement& window) override;
    std::optional<bool> isMinimized(const UIElement& window) override;
    std::optional<UIElement> closeButton(const UIElement& window) override;
    void setMinimized(const UIElement& window, bool minimized) override;
    /// Sway has no main window apart from the focused one: raise() makes it so.
    void setMain(const UIElement&, bool) override {}
    void setFrontmost(const UIElement& application, bool frontmost) override;
    bool raise(const UIElement& window) override;
    bool press(const UIElement& button) override;

private:
    /// The window an element stands for, as the tree has it now.
    std::optional<SwayWindow> find(const UIElement& element);
    bool command(const QString& command, std::uint64_t id);

    QString path_;
};

} // namespace kaleidra::platform::sway
