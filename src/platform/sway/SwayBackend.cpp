/*
 * Builds the sway backend and connects it to sway. The constructor makes the components, which
 * share the socket path and one SwayApplications; start checks that sway answers, installs the
 * window rules and starts the event subscription. create hands out a backend only after start
 * succeeded. platform() lends raw pointers to members this backend owns.
 */
#include "platform/sway/SwayBackend.h"

#include "platform/sway/SwayBrowserWindows.h"
#include "platform/sway/SwayIpc.h"
#include "platform/xdg/XdgLoginItems.h"

#include <QIcon>
#include <unistd.h>

namespace kaleidra::platform::sway {

std::unique_ptr<SwayBackend> SwayBackend::create(const QString& socketPath, QString* error) {
    std::unique_ptr<SwayBackend> backend(new SwayBackend(socketPath));
    if (!backend->start(error))
        return nullptr;
    return backend;
}

SwayBackend::SwayBackend(QString socketPath) : path_(std::move(socketPath)) {
    // Set first, before the components below that share apps_ and its desktop entries are made.
    xdg::DesktopEntries::setIconThemes({QIcon::themeName(), QIcon::fallbackThemeName()});
    windowServer_ = std::make_unique<SwayWindowServer>(path_, apps_);
    windowControl_ = std::make_unique<SwayWindowControl>(path_);
    workspace_ = std::make_unique<SwayWorkspace>(path_, apps_);
    // The keyboard follows the workspace's events, so workspace_ must exist before keyboard_.
    keyboard_ = std::make_unique<SwayKeyboard>(path_, workspace_->events());
    SwayWorkspace* workspace = workspace_.get();
    // The lambda keeps a raw pointer into workspace_, valid only while this backend owns it.
    devTools_ = xdg::devToolsOfDesktop(services_.defaults(),
                                       [workspace] { return workspace->runningApplications(); });
    // browserWindows_ holds a reference to windowControl_, and tabs_ uses devTools_ and
    // browserWindows_, so these come last.
    browserWindows_ = std::make_unique<SwayBrowserWindows>(path_, apps_, *windowControl_);
    tabs_ = std::make_unique<xdg::BrowserTabs>(services_.extensions(), *devTools_, *browserWindows_,
                                               services_.dispatcher());
}

bool SwayBackend::start(QString* error) {
    SwayIpc ipc(path_);
    // A get_tree request proves that sway answers, not only that the socket opened.
    if (!ipc.open() || !ipc.request(ipc::kGetTree)) {
        *error = QStringLiteral("sway does not answer on %1").arg(path_);
        return false;
    }
    // The overlay floats above the tiled windows on every workspace, without a border, from
    // the moment it maps: no tiling shuffles the others first. The rule names our process.
    const QString rule =
        QStringLiteral("for_window [pid=%1 title=\"^%2$\"] 'floating enable, sticky enable, "
                       "border none'")
            .arg(::getpid())
            .arg(QLatin1String(kOverlayTitle));
    // The Studio floats at its own size, as a settings window does: tiled, it could be
    // given less room than it needs.
    const QString studioRule = QStringLiteral("for_window [pid=%1 title=\"^%2$\"] floating enable")
                                   .arg(::getpid())
                                   .arg(QLatin1String(kStudioTitle));
    // The Studio's rule is not sent when the overlay's rule fails.
    if (!ipc.runCommand(rule) || !ipc.runCommand(studioRule)) {
        *error = QStringLiteral("sway refused Kaleidra's window rules");
        return false;
    }
    if (!workspace_->start()) {
        *error = QStringLiteral("sway refused to report its events");
        return false;
    }
    return true;
}

// Waits for the dispatcher's background work before any member is destroyed.
SwayBackend::~SwayBackend() { services_.dispatcher().waitForBackgroundWork(); }

QString SwayBackend::session() const {
    // The display part is empty when WAYLAND_DISPLAY is unset.
    return QStringLiteral("sway (Wayland display %1)").arg(qEnvironmentVariable("WAYLAND_DISPLAY"));
}

Platform SwayBackend::platform() {
    Platform p = services_.platform();
    p.windowServer = windowServer_.get();
    p.windowControl = windowControl_.get();
    p.keyboard = keyboard_.get();
    p.tabs = tabs_.get();
    p.workspace = workspace_.get();
    p.words = &Vocabulary::sway();
    return p;
}

} // namespace kaleidra::platform::sway
