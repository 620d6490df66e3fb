/*
 * Keeps one autostart entry that starts this program with --background at login. status reads both
 * the current entry name and the name earlier versions used. registerMainApp writes the current
 * one atomically and then deletes the earlier one. refreshRegistration rewrites only when the file
 * differs from what entryText now gives or the earlier file is still there.
 */
#include "platform/xdg/XdgLoginItems.h"

#include "platform/xdg/XdgInstall.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace kaleidra::platform::xdg {

XdgLoginItems::XdgLoginItems(QString applicationPath, QString autostartFolder)
    : applicationPath_(std::move(applicationPath)), autostartFolder_(std::move(autostartFolder)) {
    // An empty folder means the user's generic config location plus /autostart.
    if (autostartFolder_.isEmpty())
        autostartFolder_ = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                           QStringLiteral("/autostart");
}

QString XdgLoginItems::entryPath() const {
    return autostartFolder_ + QLatin1Char('/') + QLatin1String(kDesktopId) +
           QStringLiteral(".desktop");
}

QString XdgLoginItems::earlierEntryPath() const {
    return autostartFolder_ + QStringLiteral("/kaleidra.desktop");
}

namespace {
bool enabledIn(const QString& path) {
    QFile entry(path);
    if (!entry.open(QIODevice::ReadOnly))
        return false;
    // A missing or unreadable file counts as not enabled. Only the first 64 KiB is searched, and
    // because of the newline before Hidden=true, a key on the very first line is not seen.
    return !entry.read(64 * 1024).contains("\nHidden=true");
}
} // namespace

std::optional<QString> XdgLoginItems::entryText(const QString& applicationPath) {
    const auto exec = xdg::execArgument(applicationPath);
    // Exec gets the quoted argument form and TryExec the plain string form, since TryExec names a
    // path rather than a command line.
    const auto program = xdg::entryString(applicationPath);
    if (!exec || !program)
        return std::nullopt;
    // TryExec: once the program is gone (the package removed), the entry starts nothing.
    return QStringLiteral("[Desktop Entry]\n"
                          "Type=Application\n"
                          "Name=Kaleidra\n"
                          "Comment=Alt+Tab window switcher\n"
                          "Exec=%1 --background\n"
                          "TryExec=%2\n"
                          "Icon=kaleidra\n"
                          "X-GNOME-Autostart-enabled=true\n")
        .arg(*exec, *program);
}

LoginItemStatus XdgLoginItems::status() {
    // An entry under the name earlier versions gave it counts until it is rewritten.
    return enabledIn(entryPath()) || enabledIn(earlierEntryPath()) ? LoginItemStatus::Enabled
                                                                   : LoginItemStatus::NotRegistered;
}

std::optional<QString> XdgLoginItems::registerMainApp() {
    if (!QDir().mkpath(autostartFolder_) || !QFileInfo(autostartFolder_).isDir())
        return QStringLiteral("cannot create the autostart folder ") + autostartFolder_;
    const auto text = entryText(applicationPath_);
    if (!text)
        return QStringLiteral("the program's path cannot be written in a desktop entry");
    QSaveFile file(entryPath());
    if (!file.open(QIODevice::WriteOnly) || file.write(text->toUtf8()) < 0 || !file.commit())
        return QStringLiteral("cannot write %1 (%2)").arg(entryPath(), file.errorString());
    // The new entry is committed before the earlier one is removed, so a failed write leaves the
    // earlier entry, and the status, as they were.
    return removeEntry(earlierEntryPath()); // one entry, under its new name
}

std::optional<QString> XdgLoginItems::removeEntry(const QString& path) {
    QFile entry(path);
    if (entry.exists() && !entry.remove())
        return QStringLiteral("cannot remove %1 (%2)").arg(path, entry.errorString());
    return std::nullopt;
}

std::optional<QString> XdgLoginItems::unregisterMainApp() {
    // Stops at the first failure, so the earlier entry stays if the current one cannot be removed.
    if (auto error = removeEntry(entryPath()))
        return error;
    return removeEntry(earlierEntryPath());
}

std::optional<QString> XdgLoginItems::refreshRegistration() {
    // A registration that is absent or hidden is left alone, so refreshing never turns autostart
    // on by itself.
    if (status() != LoginItemStatus::Enabled)
        return std::nullopt;
    QFile entry(entryPath());
    const auto text = entryText(applicationPath_);
    // Equal bytes and no earlier file mean there is nothing to do. An unreadable entry, or a path
    // entryText rejects, falls through to registerMainApp, which then reports the error.
    if (entry.open(QIODevice::ReadOnly) && text && entry.read(64 * 1024) == text->toUtf8() &&
        !QFileInfo::exists(earlierEntryPath()))
        return std::nullopt;
    // The read handle is closed before the same path is replaced.
    entry.close();
    return registerMainApp();
}

} // namespace kaleidra::platform::xdg
