#pragma once

#include "switcher/Choices.h"

#include <QString>
#include <array>
#include <optional>

namespace kaleidra {

inline constexpr std::array kAllBrowserTabModes{BrowserTabMode::recentTabs,
                                                BrowserTabMode::activeTabOnly,
                                                BrowserTabMode::allTabs, BrowserTabMode::disabled};

/// The mode's display text, which is also what is stored.
QString rawValue(BrowserTabMode mode);
/// How many acceptable tabs of each browser window are listed.
int maxTabsPerWindow(BrowserTabMode mode);
/// The mode whose raw value is exactly this text; nullopt for any other text.
std::optional<BrowserTabMode> browserTabModeFromRawValue(const QString& text);

} // namespace kaleidra
