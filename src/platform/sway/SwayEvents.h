#pragma once

#include "platform/sway/SwayIpc.h"

#include <QObject>
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>

namespace kaleidra::platform::sway {

/// What Kaleidra follows of sway, as it happens, on the thread this object lives on: the
/// focus moving to a window, windows and workspaces changing the list, and the key bindings
/// the user gave Kaleidra in sway's configuration ("bindsym --no-repeat Mod1+Tab nop kaleidra
/// next"): sway owns the keys, and tells of each binding it ran.
class SwayEvents : public QObject {
    Q_OBJECT
public:
    /// The word that marks Kaleidra's bindings: "nop kaleidra <command>".
    static constexpr const char* kBindingPrefix = "nop kaleidra ";

    explicit SwayEvents(QString socketPath, QObject* parent = nullptr);
    ~SwayEvents() override;

    /// Subscribes; false when sway does not answer.
    bool start();

    /// The command of one of Kaleidra's bindings, from a binding event's command; nullopt
    /// for any other binding. The command is one word of lowercase letters and hyphens, at
    /// most 32.
    static std::optional<QString> kaleidraCommand(const QString& bindingCommand);

signals:
    /// A window got the focus: its container id, process (0 when sway names none) and app_id
    /// (else its X11 class).
    void windowFocused(std::int64_t id, std::int32_t pid, const QString& appId);
    /// Windows opened, closed, moved, were put away or renamed, or another workspace shows.
    void listChanged();
    /// One of Kaleidra's bindings ran: "next", "previous", … as the configuration says.
    void bindingRan(const QString& command);
    /// Sway went away.
    void ended();

private:
    void handle(const IpcMessage& message);

    std::unique_ptr<SwayIpc> ipc_;
};

} // namespace kaleidra::platform::sway
