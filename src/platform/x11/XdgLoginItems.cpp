/*
 * Registers the application to start at login by writing, reading or removing a desktop entry
 * named kaleidra.desktop in an autostart folder. Folders passed empty fall back to the user's
 * standard locations. entryText builds the file's content, and registerMainApp writes it
 * atomically.
 */
#include "platform/x11/XdgLoginItems.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace kaleidra::platform::x11 {

namespace {
// Desktop-entry Exec quoting: the path in double quotes, with ", `, $ and \ escaped.
QString execQuoted(const QString& path) {
    // Each escaped character gets two backslashes: the desktop file's string unescaping removes
    // one and Exec argument quoting the other. For example, the path a$b is written as "a\\$b",
    // quotes included.
    QString quoted;
    for (QChar ch : path) {
        if (ch == '"' || ch == '`' || ch == '$' || ch == '\\')
            quoted += QLatin1String("\\\\");
        quoted += ch;
    }
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}
} // namespace

XdgLoginItems::XdgLoginItems(QString applicationPath, QString autostartFolder,
                             QString launchAgentsFolder)
    : applicationPath_(std::move(applicationPath)), autostartFolder_(std::move(autostartFolder)),
      launchAgentsFolder_(std::move(launchAgentsFolder)) {
    // An empty argument selects the default under the user's generic config location, e.g.
    // ~/.config/autostart.
    if (autostartFolder_.isEmpty())
        autostartFolder_ = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                           QStringLiteral("/autostart");
    if (launchAgentsFolder_.isEmpty())
        launchAgentsFolder_ = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) +
                              QStringLiteral("/LaunchAgents");
}

QString XdgLoginItems::entryPath() const {
    return autostartFolder_ + QStringLiteral("/kaleidra.desktop");
}

// The quoted path is followed by --background as a separate argument.
QString XdgLoginItems::entryText(const QString& applicationPath) {
    return QStringLiteral("[Desktop Entry]\n"
                          "Type=Application\n"
                          "Name=Kaleidra\n"
                          "Comment=Alt+Tab window switcher\n"
                          "Exec=%1 --background\n"
                          "X-GNOME-Autostart-enabled=true\n")
        .arg(execQuoted(applicationPath));
}

LoginItemStatus XdgLoginItems::status() {
    QFile entry(entryPath());
    // A missing or unreadable entry counts as not registered.
    if (!entry.open(QIODevice::ReadOnly))
        return LoginItemStatus::NotRegistered;
    // Only the first 64 KiB are searched, and Hidden=true is seen only at the start of a line
    // after the first.
    const QByteArray text = entry.read(64 * 1024);
    if (text.contains("\nHidden=true"))
        return LoginItemStatus::NotRegistered;
    return LoginItemStatus::Enabled;
}

std::optional<QString> XdgLoginItems::registerMainApp() {
    // The folder is created together with any missing parents; an existing folder passes.
    if (!QDir().mkpath(autostartFolder_) || !QFileInfo(autostartFolder_).isDir())
        return QStringLiteral("cannot create the autostart folder ") + autostartFolder_;
    // QSaveFile writes to a temporary file and replaces the entry only on commit, so a failed
    // write leaves any earlier entry intact.
    QSaveFile file(entryPath());
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    file.write(entryText(applicationPath_).toUtf8());
    if (!file.commit())
        return file.errorString();
    return std::nullopt;
}

std::optional<QString> XdgLoginItems::unregisterMainApp() {
    QFile entry(entryPath());
    // An absent entry counts as success; only a failed removal reports an error.
    if (entry.exists() && !entry.remove())
        return entry.errorString();
    return std::nullopt;
}

std::optional<QString> XdgLoginItems::launchAgentsFolder() { return launchAgentsFolder_; }

} // namespace kaleidra::platform::x11
