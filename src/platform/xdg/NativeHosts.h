#pragma once

#include <QByteArray>
#include <QString>
#include <optional>
#include <vector>

/// How browsers find Kaleidra's native messaging host: a manifest per browser naming the
/// host program and the one extension allowed to start it, and the host program itself (a
/// launcher that runs `kaleidra --native-messaging-host`).
namespace kaleidra::platform::xdg::nativehosts {

/// The host's name, as the extension asks for it and as its manifests are named.
inline constexpr const char* kHostName = "io.github.kaleidra.kaleidra";
/// The Kaleidra extension in Chromium-family browsers (its id follows from the key in its
/// manifest) and in Firefox, as the build names them.
extern const char* const kChromiumOrigin;
extern const char* const kFirefoxExtensionId;

/// The manifest for a Chromium-family browser, or for Firefox, naming this host program.
QByteArray manifest(bool firefox, const QString& hostProgram);

/// The host program for a Kaleidra at this path: a shell script that runs it as the host,
/// passing on the browser's arguments.
QByteArray launcher(const QString& kaleidraProgram);

/// A browser's per-user folder of host manifests.
struct UserFolder {
    QString browser; ///< e.g. "Google Chrome"
    QString folder;
    bool firefox = false;
};

/// The per-user folders of the browsers this user has used (whose profile folder exists),
/// from HOME and XDG_CONFIG_HOME.
std::vector<UserFolder> userFolders(const QString& home, const QString& configHome);

/// Writes the host program for `kaleidraProgram` and the extension (its folder and its
/// Firefox archive) into `dataHome`/kaleidra, and the host's manifest into each folder; an
/// error that says what failed, else nullopt.
std::optional<QString> installForUser(const QString& kaleidraProgram, const QString& dataHome,
                                      const std::vector<UserFolder>& folders);

/// The host program a system-wide install of this Kaleidra puts beside it
/// (PREFIX/libexec/kaleidra/native-messaging-host); empty when there is none.
QString systemHost(const QString& kaleidraProgram);

/// For a system-wide install, whose package gives system-wide manifests only to the browsers
/// Debian ships (Chromium, Firefox): this user's other Chromium-family browsers get theirs in
/// their own folders, naming the system's host. A manifest that names it already is left as
/// it is.
std::optional<QString> reachOtherBrowsers(const QString& systemHost,
                                          const std::vector<UserFolder>& folders);

} // namespace kaleidra::platform::xdg::nativehosts
