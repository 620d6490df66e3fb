#pragma once

#include "platform/sway/SwayApplications.h"
#include "platform/sway/SwayEvents.h"
#include "platform/xdg/XdgWorkspace.h"

#include <QObject>

namespace kaleidra::platform::sway {

/// Running applications and activation on sway: applications are the processes with a
/// window in the tree; "activated" is sway's focus moving to a window, and the notice names
/// it. Events arrive on the thread this object lives on (the main thread).
class SwayWorkspace final : public QObject, public xdg::XdgWorkspace {
    Q_OBJECT
public:
    SwayWorkspace(QString socketPath, SwayApplications& apps);

    /// Follows sway's events from now on; false when sway does not answer.
    bool start();
    SwayEvents& events() { return events_; }

    std::vector<RunningApplication> runningApplications() override;
    std::optional<RunningApplication> runningApplication(std::int32_t pid) override;
    std::optional<RunningApplication> frontmostApplication() override;

private:
    void windowFocused(std::int64_t id, std::int32_t pid, const QString& appId);

    QString path_;
    SwayApplications& apps_;
    SwayEvents events_;
};

} // namespace kaleidra::platform::sway
