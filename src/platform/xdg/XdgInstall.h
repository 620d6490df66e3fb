#pragma once

#include "platform/Workspace.h"

#include <QImage>
#include <QString>
#include <QStringList>
#include <optional>

/// The freedesktop side of being an installed application: where programs, desktop entries
/// and icons go for one user, how a desktop entry's Exec line is quoted, and where each
/// desktop keeps its keyboard-shortcut settings.
namespace kaleidra::platform::xdg {

/// The user's folders an install writes to.
struct UserFolders {
    QString bin;          ///< ~/.local/bin
    QString applications; ///< $XDG_DATA_HOME/applications
    QString icons;        ///< $XDG_DATA_HOME/icons
};

/// The desktop entry's id (its file name without ".desktop"), the same as the package's: a
/// copy installed for the user stands in for the package's entry.
inline constexpr const char* kDesktopId = "io.github.kaleidra.Kaleidra";

/// This user's folders, from HOME and XDG_DATA_HOME.
UserFolders userFolders();

/// Whether a program at this path counts as installed: under /usr, /opt, /snap or /nix, or
/// in the user's ~/.local/bin or ~/bin. A build folder, a download or a temporary folder does
/// not.
bool isInstallLocation(const QString& program, const QString& home);

/// Text as a desktop entry's string value: backslashes and line breaks escaped, a leading
/// space as \s; nullopt for other control characters, which no entry carries.
std::optional<QString> entryString(const QString& text);

/// One argument of a desktop entry's Exec key, written as the Desktop Entry specification
/// reads it back: in double quotes, with ", `, $ and \ escaped, then the string escapes
/// (backslash doubled; line feed, tab and return as \n, \t, \r) and % doubled. nullopt for a
/// text with any other control character, which no desktop entry can carry.
std::optional<QString> execArgument(const QString& text);

/// Copies the program into folders.bin as "kaleidra" (copy, then swap), writes its desktop
/// entry and its icon in the hicolor sizes, and names the installed program.
InstallResult installForUser(const QString& program, const QImage& icon,
                             const UserFolders& folders);

/// The desktop entry of a Kaleidra at this path, for the applications menu.
std::optional<QString> applicationEntryText(const QString& program);

/// The command that opens this desktop's keyboard-shortcut settings (XDG_CURRENT_DESKTOP, a
/// colon-separated list), when the desktop is known and its settings program is installed.
std::optional<QStringList> shortcutSettingsCommand(const QString& currentDesktop);

/// Writes a file whole or not at all (its folder made first); what went wrong, naming the
/// file, on failure.
std::optional<QString> writeFile(const QString& path, const QByteArray& bytes);

} // namespace kaleidra::platform::xdg
