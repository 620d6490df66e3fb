/*
 * Installs this program for a single user. It picks the user's bin, applications and icons
 * folders, decides whether a path already counts as installed, builds the menu entry with its Exec
 * line escaped, and writes files whole through writeFile. installForUser checks that the entry can
 * be written, then copies the program, writes the entry and the icons, and stops at the first
 * failure. shortcutSettingsCommand, apart from that, maps the session's desktop names to the
 * program that opens its shortcut settings.
 */
#include "platform/xdg/XdgInstall.h"

#include "platform/qt/Installer.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace kaleidra::platform::xdg {

UserFolders userFolders() {
    const QString home = QDir::homePath();
    QString data = qEnvironmentVariable("XDG_DATA_HOME");
    // An unset or relative XDG_DATA_HOME falls back to ~/.local/share; the bin folder is always
    // under home, whatever XDG_DATA_HOME says.
    if (data.isEmpty() || !QDir::isAbsolutePath(data))
        data = home + QStringLiteral("/.local/share");
    return {home + QStringLiteral("/.local/bin"), data + QStringLiteral("/applications"),
            data + QStringLiteral("/icons")};
}

bool isInstallLocation(const QString& program, const QString& home) {
    const QString path = QDir::cleanPath(program);
    const QString folder = QFileInfo(path).path();
    // Each prefix ends in a slash, so "/usr/bin/x" matches and "/usrlocal/x" does not; the path is
    // cleaned first, so "/tmp/../usr/x" counts.
    for (const char* root : {"/usr/", "/opt/", "/snap/", "/nix/"})
        if (path.startsWith(QLatin1String(root)))
            return true;
    if (home.isEmpty())
        return false;
    const QString h = QDir::cleanPath(home);
    // Only the folder itself matches: "~/.local/bin/kaleidra" counts, "~/.local/bin/old/kaleidra"
    // does not.
    return folder == h + QStringLiteral("/.local/bin") || folder == h + QStringLiteral("/bin");
}

std::optional<QString> entryString(const QString& text) {
    QString out;
    for (QChar ch : text) {
        switch (ch.unicode()) {
        case '\\':
            out += QStringLiteral("\\\\");
            break;
        case '\n':
            out += QStringLiteral("\\n");
            break;
        case '\t':
            out += QStringLiteral("\\t");
            break;
        case '\r':
            out += QStringLiteral("\\r");
            break;
        case ' ':
            // out is empty only before the first character is written, so only a leading space
            // becomes \s: "  a" gives "\s a".
            out += out.isEmpty() ? QStringLiteral("\\s") : QStringLiteral(" ");
            break;
        default:
            // Any other control character (below 0x20, or DEL) rejects the whole text instead of
            // being dropped.
            if (ch.unicode() < 0x20 || ch.unicode() == 0x7f)
                return std::nullopt;
            out += ch;
        }
    }
    return out;
}

std::optional<QString> execArgument(const QString& text) {
    // Quoted as an argument (\ before ", `, $ and \; % doubled), then as a string.
    QString quoted = QStringLiteral("\"");
    for (QChar ch : text) {
        if (ch == u'"' || ch == u'`' || ch == u'$' || ch == u'\\')
            quoted += QLatin1Char('\\');
        // For example a$b%c becomes "a\$b%%c" here, and entryString then doubles the backslash, so
        // the file holds "a\\$b%%c".
        quoted += ch == u'%' ? QStringLiteral("%%") : QString(ch);
    }
    return entryString(quoted + QLatin1Char('"'));
}

std::optional<QString> applicationEntryText(const QString& program) {
    auto exec = execArgument(program);
    if (!exec)
        return std::nullopt;
    return QStringLiteral("[Desktop Entry]\n"
                          "Type=Application\n"
                          "Name=Kaleidra\n"
                          "GenericName=Window Switcher\n"
                          "Comment=Switch windows with Alt+Tab in 3D arrangements\n"
                          "Exec=%1\n"
                          "Icon=kaleidra\n"
                          "Terminal=false\n"
                          "Categories=Utility;\n"
                          "StartupWMClass=Kaleidra\n")
        .arg(*exec);
}

std::optional<QString> writeFile(const QString& path, const QByteArray& bytes) {
    if (!QDir().mkpath(QFileInfo(path).path()))
        return QStringLiteral("cannot create the folder ") + QFileInfo(path).path();
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves any earlier file as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return path + QStringLiteral(": ") + file.errorString();
    file.write(bytes);
    if (!file.commit())
        return path + QStringLiteral(": ") + file.errorString();
    return std::nullopt;
}

InstallResult installForUser(const QString& program, const QImage& icon,
                             const UserFolders& folders) {
    const QString target = folders.bin + QStringLiteral("/kaleidra");
    // The entry is built before anything is created, so a target path that no entry can carry
    // fails with no folder or file written.
    auto entry = applicationEntryText(target);
    if (!entry)
        return {{},
                QStringLiteral("the install folder's name cannot be written in a desktop entry")};
    if (!QDir().mkpath(folders.bin))
        return {{}, QStringLiteral("cannot create the folder ") + folders.bin};
    // canonicalFilePath is empty for a missing file, so a first install always copies, and running
    // the installed copy itself skips the copy.
    if (QFileInfo(program).canonicalFilePath() != QFileInfo(target).canonicalFilePath())
        if (auto error = installCopy(program, target))
            return {{}, *error};
    if (auto error = writeFile(folders.applications + QLatin1Char('/') + QLatin1String(kDesktopId) +
                                   QStringLiteral(".desktop"),
                               entry->toUtf8()))
        return {{}, *error};
    // A null icon installs no icons. The sizes are written in turn, so a failure at 256 leaves the
    // 48 and 128 files in place. KeepAspectRatio keeps a non-square icon's shorter side below the
    // size.
    if (!icon.isNull())
        for (int side : {48, 128, 256}) {
            QByteArray png;
            QBuffer buffer(&png);
            buffer.open(QIODevice::WriteOnly);
            icon.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                .save(&buffer, "PNG");
            const QString path =
                folders.icons + QStringLiteral("/hicolor/%1x%1/apps/kaleidra.png").arg(side);
            if (auto error = writeFile(path, png))
                return {{}, *error};
        }
    // On success the result names the installed path, not the program it was copied from.
    return {target, std::nullopt};
}

std::optional<QStringList> shortcutSettingsCommand(const QString& currentDesktop) {
    struct Known {
        const char* desktop;
        QStringList command;
    };
    const Known known[] = {
        {"GNOME", {QStringLiteral("gnome-control-center"), QStringLiteral("keyboard")}},
        {"Unity", {QStringLiteral("gnome-control-center"), QStringLiteral("keyboard")}},
        {"X-Cinnamon", {QStringLiteral("cinnamon-settings"), QStringLiteral("keyboard")}},
        {"Cinnamon", {QStringLiteral("cinnamon-settings"), QStringLiteral("keyboard")}},
        {"MATE", {QStringLiteral("mate-keybinding-properties")}},
        // Xfce keeps the window manager's keys (Alt+Tab among them) in xfwm4's own settings,
        // not in its keyboard settings.
        {"XFCE", {QStringLiteral("xfwm4-settings")}},
        {"KDE", {QStringLiteral("systemsettings"), QStringLiteral("kcm_keys")}},
        {"LXQt", {QStringLiteral("lxqt-config-globalkeyshortcuts")}},
        {"Budgie", {QStringLiteral("budgie-control-center"), QStringLiteral("keyboard")}},
    };
    // Names are tried in XDG_CURRENT_DESKTOP's order and compared without case. The first known
    // one whose program is on PATH wins, so "ubuntu:GNOME" skips the unknown "ubuntu" and gives
    // gnome-control-center keyboard.
    for (const QString& name : currentDesktop.split(QLatin1Char(':'), Qt::SkipEmptyParts))
        for (const auto& k : known)
            if (name.compare(QLatin1String(k.desktop), Qt::CaseInsensitive) == 0 &&
                !QStandardPaths::findExecutable(k.command.first()).isEmpty())
                return k.command;
    return std::nullopt;
}

} // namespace kaleidra::platform::xdg
