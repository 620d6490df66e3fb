#pragma once

#include "platform/sway/SwayApplications.h"
#include "platform/sway/SwayWindowControl.h"
#include "platform/xdg/BrowserTabs.h"

#include <QString>

namespace kaleidra::platform::sway {

/// Sway's windows, as the browsers' tabs need them: a browser by the name its windows are
/// listed under, its windows by container id, focus through sway. Any thread.
class SwayBrowserWindows final : public xdg::BrowserWindows {
public:
    SwayBrowserWindows(QString socketPath, SwayApplications& apps, SwayWindowControl& control);

    std::optional<std::int32_t> browserPid(const QString& browser) override;
    std::optional<std::vector<Window>> windows() override;
    bool isActive(std::uint64_t id) override;
    bool activate(std::uint64_t id) override;

private:
    std::optional<SwayWindow> find(std::uint64_t id);

    QString path_;
    SwayApplications& apps_;
    SwayWindowControl& control_;
};

} // namespace kaleidra::platform::sway
