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
    if (autostartFolder_.isEmpty())
        autostartFolder_ = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                           QStringLiteral("/autostart");
}

QString XdgLoginItems::entryPath() const {
    return autostartFolder_ + QStringLiteral("/kaleidra.desktop");
}

std::optional<QString> XdgLoginItems::entryText(const QString& applicationPath) {
    auto exec = xdg::execArgument(applicationPath);
    if (!exec)
        return std::nullopt;
    return QStringLiteral("[Desktop Entry]\n"
                          "Type=Application\n"
                          "Name=Kaleidra\n"
                          "Comment=Alt+Tab window switcher\n"
                          "Exec=%1 --background\n"
                          "Icon=kaleidra\n"
                          "X-GNOME-Autostart-enabled=true\n")
        .arg(*exec);
}

LoginItemStatus XdgLoginItems::status() {
    QFile entry(entryPath());
    if (!entry.open(QIODevice::ReadOnly))
        return LoginItemStatus::NotRegistered;
    const QByteArray text = entry.read(64 * 1024);
    if (text.contains("\nHidden=true"))
        return LoginItemStatus::NotRegistered;
    return LoginItemStatus::Enabled;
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
    return std::nullopt;
}

std::optional<QString> XdgLoginItems::unregisterMainApp() {
    QFile entry(entryPath());
    if (entry.exists() && !entry.remove())
        return QStringLiteral("cannot remove %1 (%2)").arg(entryPath(), entry.errorString());
    return std::nullopt;
}

std::optional<QString> XdgLoginItems::refreshRegistration() {
    if (status() != LoginItemStatus::Enabled)
        return std::nullopt;
    QFile entry(entryPath());
    if (!entry.open(QIODevice::ReadOnly))
        return QStringLiteral("cannot read %1 (%2)").arg(entryPath(), entry.errorString());
    const auto text = entryText(applicationPath_);
    if (text && entry.read(64 * 1024) == text->toUtf8())
        return std::nullopt;
    entry.close();
    return registerMainApp();
}

std::optional<QString> XdgLoginItems::launchAgentsFolder() { return std::nullopt; }

} // namespace kaleidra::platform::xdg
