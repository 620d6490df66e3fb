#pragma once

#include "platform/BrowserTabService.h"
#include "platform/ScriptRunner.h"

#include <optional>

namespace kaleidra {

/// Parses one answer line of the listing script, "title|||address|||window|||tab"; nullopt
/// with fewer than four parts. A title that itself holds "|||" stays whole: the last three
/// parts are address, window and tab. A window or tab that does not read as a sensible
/// index is 1.
std::optional<platform::BrowserTab> parseTabLine(const QString& line);

/// Browser tabs through application scripting, where every browser answers scripts (the
/// macOS way): the scripts of Scripts.h, run by the platform's script runner.
class ScriptedBrowserTabs final : public platform::BrowserTabService {
public:
    explicit ScriptedBrowserTabs(platform::ScriptRunner& runner) : runner_(runner) {}

    platform::TabListing listTabs(const QString& browser) override;
    bool selectTab(const platform::TabTarget& target) override;
    bool closeTab(const platform::TabTarget& target) override;

private:
    platform::ScriptRunner& runner_;
};

} // namespace kaleidra
