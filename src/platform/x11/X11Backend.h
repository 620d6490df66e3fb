#pragma once

#include "platform/Backend.h"
#include "platform/x11/X11Applications.h"
#include "platform/x11/X11Connection.h"
#include "platform/x11/X11Keyboard.h"
#include "platform/x11/X11WindowControl.h"
#include "platform/x11/X11WindowServer.h"
#include "platform/x11/X11Workspace.h"
#include "platform/xdg/BrowserTabs.h"
#include "platform/xdg/XdgDesktopKeys.h"
#include "platform/xdg/XdgServices.h"

#include <QAbstractNativeEventFilter>
#include <memory>

namespace kaleidra::platform::x11 {

class X11BrowserWindows;

/// The Linux desktop backend: X11 through Qt's own XCB connection, plus the portable Qt
/// services. Create it on the GUI thread after the QGuiApplication, on the "xcb" platform.
class X11Backend final : public Backend, public QAbstractNativeEventFilter {
public:
    /// nullptr when Qt does not run on X11 or the server lacks what the backend needs.
    static std::unique_ptr<X11Backend> create();
    ~X11Backend() override;

    Platform platform() override;
    QString session() const override;
    BrowserExtensions* browserExtensions() override { return &services_.extensions(); }
    void waitForBackgroundWork() override { services_.dispatcher().waitForBackgroundWork(); }
    X11WindowServer& windowServer() { return *windowServer_; }
    X11WindowControl& windowControl() { return *windowControl_; }
    X11Workspace& workspace() { return *workspace_; }
    X11Keyboard& keyboard() { return *keyboard_; }
    QtDispatcher& dispatcher() { return services_.dispatcher(); }
    const X11Connection& connection() const { return x_; }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    X11Backend();

    xdg::XdgServices services_;
    X11Connection x_;
    std::unique_ptr<X11Applications> apps_;
    std::unique_ptr<X11WindowServer> windowServer_;
    std::unique_ptr<X11WindowControl> windowControl_;
    std::unique_ptr<X11Workspace> workspace_;
    std::unique_ptr<X11Keyboard> keyboard_;
    std::unique_ptr<xdg::DevToolsTabs> devTools_;
    std::unique_ptr<X11BrowserWindows> browserWindows_;
    std::unique_ptr<xdg::BrowserTabs> tabs_;
    std::unique_ptr<xdg::XdgDesktopKeys> desktopKeys_;
};

} // namespace kaleidra::platform::x11
