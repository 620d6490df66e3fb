#include "platform/sway/SwayWorkspace.h"

#include "platform/sway/SwayTree.h"

#include <limits>
#include <set>
#include <unistd.h>

namespace kaleidra::platform::sway {

namespace {
std::vector<SwayWindow> treeWindows(const QString& path) {
    return readWindows(path).value_or(std::vector<SwayWindow>{});
}
} // namespace

SwayWorkspace::SwayWorkspace(QString socketPath, SwayApplications& apps)
    : XdgWorkspace(apps.desktopEntries(), SwayApplications::kMaxIconSide),
      path_(std::move(socketPath)), apps_(apps), events_(path_) {
    connect(&events_, &SwayEvents::windowFocused, this, &SwayWorkspace::windowFocused);
    connect(&events_, &SwayEvents::listChanged, this, [this] { notifyListChanged(); });
}

bool SwayWorkspace::start() { return events_.start(); }

std::vector<RunningApplication> SwayWorkspace::runningApplications() {
    std::vector<RunningApplication> list;
    std::set<std::int32_t> seen;
    for (const SwayWindow& w : treeWindows(path_))
        if (w.pid && seen.insert(*w.pid).second)
            list.push_back(apps_.application(*w.pid, w.appId));
    return list;
}

std::optional<RunningApplication> SwayWorkspace::runningApplication(std::int32_t pid) {
    for (const SwayWindow& w : treeWindows(path_))
        if (w.pid == pid)
            return apps_.application(pid, w.appId);
    return std::nullopt;
}

std::optional<RunningApplication> SwayWorkspace::frontmostApplication() {
    for (const SwayWindow& w : treeWindows(path_))
        if (w.focused && w.pid)
            return apps_.application(*w.pid, w.appId);
    return std::nullopt;
}

void SwayWorkspace::windowFocused(std::int64_t id, std::int32_t pid, const QString& appId) {
    if (pid <= 0 || id < 0 || id > std::numeric_limits<std::uint32_t>::max())
        return;
    // Our own windows are never cards: the overlay taking the focus at each switch changes no
    // window's place, and is no reason to read the list again.
    if (pid == static_cast<std::int32_t>(::getpid()))
        return;
    // The event names the window's application: no need to ask sway for the tree.
    Activation activation;
    activation.window = static_cast<std::uint32_t>(id);
    activation.application = apps_.application(pid, appId);
    notifyActivated(activation);
}

} // namespace kaleidra::platform::sway
