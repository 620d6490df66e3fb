/*
 * Implements the desktop-independent half of the workspace. Path checks and installs go to
 * XdgInstall's functions, and icons come from the desktop entry that matches a file. Two observer
 * maps share one id counter behind a mutex. Backends call notifyActivated and notifyListChanged,
 * which copy the handlers under the lock and run them after releasing it.
 */
#include "platform/xdg/XdgWorkspace.h"

#include "platform/xdg/NativeHosts.h"
#include "platform/xdg/XdgInstall.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QProcess>
#include <QStandardPaths>
#include <cstdio>

namespace {
Q_LOGGING_CATEGORY(lcInstall, "kaleidra.install")
} // namespace

namespace kaleidra::platform::xdg {

XdgWorkspace::XdgWorkspace(DesktopEntries& entries, int iconSide)
    : entries_(entries), iconSide_(iconSide) {}

QString XdgWorkspace::currentApplicationPath() { return QCoreApplication::applicationFilePath(); }

bool XdgWorkspace::isRunningFromInstallLocation() {
    return isInstallLocation(currentApplicationPath(), QDir::homePath());
}

InstallResult XdgWorkspace::installForUser(const QImage& icon) {
    const auto folders = userFolders();
    InstallResult result = xdg::installForUser(currentApplicationPath(), icon, folders);
    if (result.error)
        return result;
    // The browsers this user has may now start the installed copy for the extension.
    const QString dataHome = QFileInfo(folders.applications).path();
    // A failure to register the browser hosts is only logged; the install still reports success.
    if (auto error = nativehosts::installForUser(
            result.program, dataHome,
            nativehosts::userFolders(QDir::homePath(), qEnvironmentVariable("XDG_CONFIG_HOME"))))
        qCWarning(lcInstall, "the browsers cannot reach Kaleidra: %s", qPrintable(*error));
    return result;
}

bool XdgWorkspace::canOpenTriggerSettings() {
    return shortcutSettingsCommand(qEnvironmentVariable("XDG_CURRENT_DESKTOP")).has_value();
}

bool XdgWorkspace::openTriggerSettings() {
    auto command = shortcutSettingsCommand(qEnvironmentVariable("XDG_CURRENT_DESKTOP"));
    // The command's first element is the program and the rest are its arguments.
    return command && QProcess::startDetached(command->first(), command->mid(1));
}

bool XdgWorkspace::openUrl(const QUrl& url) {
    // A URL without a scheme is refused, so a bare path is never handed to xdg-open.
    if (!url.isValid() || url.scheme().isEmpty())
        return false;
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (opener.isEmpty())
        return false;
    return QProcess::startDetached(opener, {url.toString(QUrl::FullyEncoded)});
}

std::optional<QImage> XdgWorkspace::iconForFile(const QString& path) {
    auto entry = entries_.forPath(path);
    if (!entry)
        return std::nullopt;
    return DesktopEntries::loadIcon(entry->icon, iconSide_);
}

ObserverId
XdgWorkspace::observeApplicationActivated(std::function<void(const Activation&)> handler) {
    std::lock_guard lock(mutex_);
    // Both maps draw ids from one counter, so an id names at most one observer and removeObserver
    // can erase it from both maps.
    const ObserverId id = nextObserver_++;
    observers_[id] = std::move(handler);
    return id;
}

ObserverId XdgWorkspace::observeWindowListChanged(std::function<void()> handler) {
    std::lock_guard lock(mutex_);
    const ObserverId id = nextObserver_++;
    listObservers_[id] = std::move(handler);
    return id;
}

void XdgWorkspace::removeObserver(ObserverId observer) {
    std::lock_guard lock(mutex_);
    observers_.erase(observer);
    listObservers_.erase(observer);
}

void XdgWorkspace::notifyActivated(const Activation& activation) {
    // The handlers are copied under the lock and called after it is released, so a handler may add
    // or remove observers without deadlocking. An observer removed in the meantime may still get
    // this call.
    std::vector<std::function<void(const Activation&)>> handlers;
    {
        std::lock_guard lock(mutex_);
        for (const auto& [id, h] : observers_)
            handlers.push_back(h);
    }
    for (auto& h : handlers)
        h(activation);
}

void XdgWorkspace::notifyListChanged() {
    std::vector<std::function<void()>> handlers;
    {
        std::lock_guard lock(mutex_);
        for (const auto& [id, h] : listObservers_)
            handlers.push_back(h);
    }
    for (auto& h : handlers)
        h();
}

} // namespace kaleidra::platform::xdg
