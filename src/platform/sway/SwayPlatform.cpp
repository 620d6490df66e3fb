#include "platform/sway/SwayPlatform.h"

#include "platform/sway/SwayIpc.h"
#include "platform/xdg/XdgLoginItems.h"

#include <QCoreApplication>
#include <QIcon>
#include <unistd.h>

namespace kaleidra::platform::sway {

namespace {

class NoHaptics final : public Haptics {
public:
    void perform(HapticPattern) override {} // no tactile hardware on a desktop
};

/// Browsers' tabs are not reached under sway yet: no browser is listed as connectable, so
/// no card and no control offers them.
class NoBrowserTabs final : public BrowserTabService {
public:
    TabListing listTabs(const QString&) override {
        return TabListing{QStringLiteral("Browser tabs are not available under sway."), {}};
    }
    bool selectTab(const TabTarget&) override { return false; }
    bool closeTab(const TabTarget&) override { return false; }
};

} // namespace

std::unique_ptr<SwayPlatform> SwayPlatform::create(const QString& socketPath, QString* error) {
    std::unique_ptr<SwayPlatform> backend(new SwayPlatform(socketPath));
    if (!backend->start(error))
        return nullptr;
    return backend;
}

SwayPlatform::SwayPlatform(QString socketPath) : path_(std::move(socketPath)) {
    xdg::DesktopEntries::setIconThemes({QIcon::themeName(), QIcon::fallbackThemeName()});
    windowServer_ = std::make_unique<SwayWindowServer>(path_, apps_);
    accessibility_ = std::make_unique<SwayAccessibility>(path_);
    workspace_ = std::make_unique<SwayWorkspace>(path_, apps_, *accessibility_);
    keyboard_ = std::make_unique<SwayKeyboard>(path_, workspace_->events());
    tabs_ = std::make_unique<NoBrowserTabs>();
    loginItems_ = std::make_unique<xdg::XdgLoginItems>(QCoreApplication::applicationFilePath());
    haptics_ = std::make_unique<NoHaptics>();
}

bool SwayPlatform::start(QString* error) {
    SwayIpc ipc(path_);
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
    if (!ipc.runCommand(rule)) {
        *error = QStringLiteral("sway refused the overlay's window rule");
        return false;
    }
    if (!workspace_->start()) {
        *error = QStringLiteral("sway refused to report its events");
        return false;
    }
    return true;
}

SwayPlatform::~SwayPlatform() { dispatcher_.waitForBackgroundWork(); }

Platform SwayPlatform::platform() {
    Platform p;
    p.windowServer = windowServer_.get();
    p.accessibility = accessibility_.get();
    p.keyboard = keyboard_.get();
    p.tabs = tabs_.get();
    p.workspace = workspace_.get();
    p.defaults = &defaults_;
    p.sounds = &sounds_;
    p.haptics = haptics_.get();
    p.loginItems = loginItems_.get();
    p.clock = &clock_;
    p.dispatcher = &dispatcher_;
    p.words = &Vocabulary::x11();
    return p;
}

} // namespace kaleidra::platform::sway
