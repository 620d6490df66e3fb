#pragma once

#include "platform/BrowserTabService.h"
#include "platform/macos/ScriptRunner.h"

#include <optional>

namespace kaleidra::platform::macos {

/// Parses one answer line of the listing script, "title|||address|||window|||tab"; nullopt
/// with fewer than four parts. A title that itself holds "|||" stays whole: the last three
/// parts are address, window and tab. A window or tab that does not read as a sensible
/// index is 1.
std::optional<platform::BrowserTab> parseTabLine(const QString& line);

/// Browser tabs through application scripting: the scripts of AppleScripts.h, run by the
/// backend's script runner. Firefox has no scripting for its tabs.
class ScriptedBrowserTabs final : public platform::BrowserTabService {
public:
    explicit ScriptedBrowserTabs(ScriptRunner& runner) : runner_(runner) {}

    platform::TabListing listTabs(const QString& browser) override;
    bool selectTab(const platform::TabTarget& target) override;
    bool closeTab(const platform::TabTarget& target) override;

private:
    ScriptRunner& runner_;
};

} // namespace kaleidra::platform::macos
