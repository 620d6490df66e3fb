#pragma once

#include "platform/BrowserTabService.h"
#include "platform/Dispatcher.h"
#include "platform/UserDefaults.h"
#include "platform/Workspace.h"
#include "platform/qt/BrowserExtensions.h"
#include "platform/xdg/DevToolsTabs.h"

#include <QString>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace kaleidra::platform::xdg {

/// The desktop's windows as the browsers' tabs need them: to find a browser, and to bring the
/// window that shows a tab to the front. Each desktop backend has its own. Any thread.
class BrowserWindows {
public:
    struct Window {
        std::uint64_t id = 0; ///< the desktop's own handle of the window
        std::int32_t pid = 0;
        QString title;
    };
    virtual ~BrowserWindows() = default;
    /// The process of the running browser of this name ("Chromium"), by its windows.
    virtual std::optional<std::int32_t> browserPid(const QString& browser) = 0;
    /// The windows, front-most first; nullopt when the desktop does not answer.
    virtual std::optional<std::vector<Window>> windows() = 0;
    /// Whether this window is the one with the focus.
    virtual bool isActive(std::uint64_t id) = 0;
    /// Asks the desktop to focus this window; false when it could not be asked.
    virtual bool activate(std::uint64_t id) = 0;
};

/// Browser tabs on Linux: through the Kaleidra extension where the browser has it, else
/// through the browser's DevTools endpoint where it opened one. A selected tab's window
/// becomes the active window, as the desktop sees it.
class BrowserTabs final : public BrowserTabService {
public:
    BrowserTabs(BrowserExtensions& extensions, DevToolsTabs& devTools, BrowserWindows& windows,
                Dispatcher& dispatcher);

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
    BrowserWindows& windows_;
    Dispatcher& dispatcher_;
};

/// The browsers' DevTools endpoints: the port the settings give a browser
/// ("com.kaleidra.devtools_port/<browser>"), else the one its running process opened (from its
/// command line or profile), found among these applications.
std::unique_ptr<DevToolsTabs>
devToolsOfDesktop(UserDefaults& defaults,
                  std::function<std::vector<RunningApplication>()> applications);

} // namespace kaleidra::platform::xdg
