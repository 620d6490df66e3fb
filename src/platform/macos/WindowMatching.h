#pragma once

#include <QStringList>
#include <optional>

namespace kaleidra::platform::macos {

/// Accessibility lists an application's windows without their window-list numbers: the window
/// a card stands for is found among them by its title. The index of the window titled exactly
/// so, failing that the first whose title holds it or is held by it, failing that the
/// front-most one (0); nullopt when the application has no windows.
std::optional<qsizetype> matchWindowByTitle(const QStringList& titles, const QString& title);

} // namespace kaleidra::platform::macos
