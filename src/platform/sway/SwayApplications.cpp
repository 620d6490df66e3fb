/*
 * Names and describes the applications behind sway's windows by looking up a desktop entry with
 * the app_id passed as both lookup keys, and falls back to the app_id itself. Icons load once per
 * app_id into a cache guarded by a mutex. The cache keeps missing icons too, so later calls reuse
 * the result.
 */
#include "platform/sway/SwayApplications.h"

#include <unistd.h>

namespace kaleidra::platform::sway {

QString SwayApplications::name(std::optional<std::int32_t> pid, const QString& appId) {
    return name(pid, appId, entries_.forWindowClass(appId, appId));
}

QString SwayApplications::name(std::optional<std::int32_t> pid, const QString& appId,
                               const std::optional<xdg::DesktopEntry>& entry) {
    // Compares with this process's own pid, so Kaleidra's own windows get a fixed name whatever
    // their entry says.
    if (pid && *pid == static_cast<std::int32_t>(::getpid()))
        return QStringLiteral("Kaleidra"); // our own overlay and Studio
    return entry ? entry->name : appId;
}

RunningApplication SwayApplications::application(std::int32_t pid, const QString& appId) {
    RunningApplication app;
    app.pid = pid;
    app.activationPolicy = ActivationPolicy::Regular; // a process with a window in the tree
    const auto entry = entries_.forWindowClass(appId, appId);
    app.localizedName = name(pid, appId, entry);
    if (entry) {
        app.applicationId = entry->id;
        app.location = entry->path;
    } else if (!appId.isEmpty()) {
        app.applicationId = appId;
    }
    // Only the icon cache is guarded; the entry lookup and the name come before the lock.
    std::lock_guard lock(mutex_);
    auto it = icons_.find(appId);
    // A nullopt result is stored as well, so an app_id with no entry or no icon is not looked up
    // again.
    if (it == icons_.end())
        it = icons_
                 .emplace(appId, entry ? xdg::DesktopEntries::loadIcon(entry->icon, kMaxIconSide)
                                       : std::nullopt)
                 .first;
    app.icon = it->second;
    return app;
}

} // namespace kaleidra::platform::sway
