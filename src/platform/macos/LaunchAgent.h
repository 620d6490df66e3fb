#pragma once

#include <QString>
#include <optional>

namespace kaleidra::platform::macos {

/// The per-user launch agent that starts Kaleidra at login beside the system's login-item
/// registration (which a copy moved since it registered can lose).
namespace launchagent {

/// The agent file's name in ~/Library/LaunchAgents.
inline constexpr const char* kFileName = "com.kaleidra.launcher.plist";

/// The agent file's text for the application at this path (escaped for XML), without a line
/// feed after the last line.
QString text(const QString& applicationPath);

/// Writes the agent into the folder (made if missing), atomically: a half-written agent never
/// starts anything. nullopt on success, else what went wrong.
std::optional<QString> install(const QString& folder, const QString& applicationPath);

/// Removes the agent from the folder; nothing when there is none.
void remove(const QString& folder);

} // namespace launchagent

} // namespace kaleidra::platform::macos
