#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

/// Where a running Chromium-family browser's DevTools endpoint listens, found rather than
/// assumed: each browser has its own, and most have none.
namespace kaleidra::platform::xdg::devtools {

/// The port a browser started with these arguments (argv[0] first) listens on: a positive
/// --remote-debugging-port, else the port its profile's DevToolsActivePort file names (the
/// profile from --user-data-dir, else the browser's default under `configHome`); nullopt
/// when it opened none.
std::optional<quint16> portFromArguments(const QStringList& arguments, const QString& configHome);

/// The same for the running process `pid` (its /proc command line), with the user's
/// configuration folder (XDG_CONFIG_HOME, else ~/.config).
std::optional<quint16> portOfProcess(std::int32_t pid);

} // namespace kaleidra::platform::xdg::devtools
