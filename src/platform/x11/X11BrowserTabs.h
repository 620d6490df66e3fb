#pragma once

#include "platform/BrowserTabService.h"
#include "platform/Dispatcher.h"
#include "platform/qt/BrowserExtensions.h"
#include "platform/x11/DevToolsTabs.h"

namespace kaleidra::platform::x11 {

class X11Accessibility;
class X11Applications;
class X11Connection;

/// Browser tabs on Linux: through the Kaleidra extension where the browser has it, else
/// through the browser's DevTools endpoint where it opened one. A selected tab's window
/// becomes the active window, as the window manager sees it.
class X11BrowserTabs final : public BrowserTabService {
public:
    X11BrowserTabs(BrowserExtensions& extensions, DevToolsTabs& devTools, X11Applications& apps,
                   X11Accessibility& accessibility, const X11Connection& x, Dispatcher& dispatcher);

    TabListing listTabs(const QString& browser) override;
    bool selectTab(const TabTarget& target) override;
    bool closeTab(const TabTarget& target) override;
    void onTabsChanged(std::function<void()> changed) override;
    /// The installed browsers (or those connected), each with whether its extension is
    /// connected and how to add it.
    std::vector<BrowserConnection> connections() override;

private:
    BrowserTabService& serviceFor(const QString& browser);
    void activateWindowShowing(const TabTarget& target);

    BrowserExtensions& extensions_;
    DevToolsTabs& devTools_;
    X11Applications& apps_;
    X11Accessibility& accessibility_;
    const X11Connection& x_;
    Dispatcher& dispatcher_;
};

} // namespace kaleidra::platform::x11
