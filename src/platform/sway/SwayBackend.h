#pragma once

#include "platform/Backend.h"
#include "platform/sway/SwayApplications.h"
#include "platform/sway/SwayKeyboard.h"
#include "platform/sway/SwayWindowControl.h"
#include "platform/sway/SwayWindowServer.h"
#include "platform/sway/SwayWorkspace.h"
#include "platform/xdg/BrowserTabs.h"
#include "platform/xdg/XdgServices.h"

#include <QString>
#include <memory>

namespace kaleidra::platform::sway {

/// The sway backend: sway's IPC for the windows, the focus and the bindings, grim for the
/// pictures, Qt's Wayland platform for Kaleidra's own windows, plus the portable Qt services.
/// Create it on the GUI thread after the QGuiApplication, on the "wayland" platform.
class SwayBackend final : public Backend {
public:
    /// The title of the overlay's window, by which sway's rules find it.
    static constexpr const char* kOverlayTitle = "Kaleidra Switcher";
    /// The title of the Studio's window.
    static constexpr const char* kStudioTitle = "Kaleidra";

    /// nullptr, with the reason, when sway does not answer on its socket (SWAYSOCK).
    static std::unique_ptr<SwayBackend> create(const QString& socketPath, QString* error);
    ~SwayBackend() override;

    Platform platform() override;
    QString session() const override;
    BrowserExtensions* browserExtensions() override { return &services_.extensions(); }
    void waitForBackgroundWork() override { services_.dispatcher().waitForBackgroundWork(); }

private:
    explicit SwayBackend(QString socketPath);
    bool start(QString* error);

    xdg::XdgServices services_;
    QString path_;
    SwayApplications apps_;
    std::unique_ptr<SwayWindowServer> windowServer_;
    std::unique_ptr<SwayWindowControl> windowControl_;
    std::unique_ptr<SwayWorkspace> workspace_;
    std::unique_ptr<SwayKeyboard> keyboard_;
    std::unique_ptr<xdg::DevToolsTabs> devTools_;
    std::unique_ptr<xdg::BrowserWindows> browserWindows_;
    std::unique_ptr<xdg::BrowserTabs> tabs_;
};

} // namespace kaleidra::platform::sway
