#include "platform/x11/X11Workspace.h"

#include "platform/xdg/NativeHosts.h"
#include "platform/xdg/XdgInstall.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>
#include <cstdio>

namespace kaleidra::platform::x11 {

X11Workspace::X11Workspace(const X11Connection& x, X11Applications& apps,
                           X11Accessibility& accessibility)
    : x_(x), apps_(apps), accessibility_(accessibility), activeWindow_(x_.activeWindow()) {}

std::optional<std::int32_t> X11Workspace::pidOfWindow(xcb_window_t window) {
    if (window == kNoWindow)
        return std::nullopt;
    auto clients = readClients(x_, {window});
    if (clients.empty())
        return std::nullopt;
    return clients.front().pid;
}

std::vector<RunningApplication> X11Workspace::runningApplications() { return apps_.applications(); }

std::optional<RunningApplication> X11Workspace::runningApplication(std::int32_t pid) {
    return apps_.application(pid);
}

std::optional<RunningApplication> X11Workspace::frontmostApplication() {
    auto pid = pidOfWindow(x_.activeWindow());
    return pid ? apps_.application(*pid) : std::nullopt;
}

QString X11Workspace::currentApplicationPath() { return QCoreApplication::applicationFilePath(); }

bool X11Workspace::isRunningFromInstallLocation() {
    return xdg::isInstallLocation(currentApplicationPath(), QDir::homePath());
}

InstallResult X11Workspace::installForUser(const QImage& icon) {
    const auto folders = xdg::userFolders();
    InstallResult result = xdg::installForUser(currentApplicationPath(), icon, folders);
    if (result.error)
        return result;
    // The browsers this user has may now start the installed copy for the extension.
    const QString dataHome = QFileInfo(folders.applications).path();
    if (auto error = xdg::nativehosts::installForUser(
            result.program, dataHome,
            xdg::nativehosts::userFolders(QDir::homePath(),
                                          qEnvironmentVariable("XDG_CONFIG_HOME"))))
        std::fprintf(stderr, "kaleidra: the browsers cannot reach Kaleidra: %s\n",
                     qPrintable(*error));
    return result;
}

bool X11Workspace::canOpenTriggerSettings() {
    return xdg::shortcutSettingsCommand(qEnvironmentVariable("XDG_CURRENT_DESKTOP")).has_value();
}

bool X11Workspace::openTriggerSettings() {
    auto command = xdg::shortcutSettingsCommand(qEnvironmentVariable("XDG_CURRENT_DESKTOP"));
    return command && QProcess::startDetached(command->first(), command->mid(1));
}

bool X11Workspace::activate(std::int32_t pid, bool allWindows) {
    auto clients = apps_.clientsFrontToBack();
    if (!clients)
        return false;
    std::vector<xcb_window_t> windows;
    for (const auto& c : *clients)
        if (c.pid == pid && isRegularWindow(x_, c))
            windows.push_back(c.window);
    if (windows.empty())
        return false;
    if (allWindows) // back to front, so that the most recent ends on top
        for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
            const std::uint32_t above = XCB_STACK_MODE_ABOVE;
            if (auto frame = x_.frameOf(*it))
                xcb_configure_window(x_.get(), *frame, XCB_CONFIG_WINDOW_STACK_MODE, &above);
        }
    return accessibility_.activate(windows.front());
}

void X11Workspace::yieldActivation(const QString&) {
    // X11 has no activation tokens between applications; _NET_ACTIVE_WINDOW decides.
}

void X11Workspace::openApplication(const QString& path, bool,
                                   std::function<void(bool)> completion) {
    auto finish = [completion](bool ok) {
        if (completion)
            QTimer::singleShot(0, QCoreApplication::instance(),
                               [completion, ok] { completion(ok); });
    };
    // An application that runs already is not started again. Nor is one of its processes
    // activated here: on Linux several processes share one executable (three terminals), and
    // the caller has already brought the right one to the front.
    for (const auto& app : apps_.applications()) {
        if (app.bundlePath == path) {
            finish(true);
            return;
        }
    }
    QString program = path;
    QStringList arguments;
    if (path.endsWith(QLatin1String(".desktop"))) {
        const auto entry = DesktopEntries::parse(path);
        const QStringList command = entry ? QProcess::splitCommand(entry->exec) : QStringList{};
        if (!command.isEmpty()) {
            program = command.front();
            arguments = command.mid(1);
        }
    }
    // An argument list, never a shell line: nothing in a path or an Exec key is run as script.
    const bool started =
        QFileInfo(program).isAbsolute() || !QStandardPaths::findExecutable(program).isEmpty()
            ? QProcess::startDetached(program, arguments)
            : false;
    finish(started);
}

bool X11Workspace::openUrl(const QUrl& url) {
    if (!url.isValid() || url.scheme().isEmpty())
        return false;
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (opener.isEmpty())
        return false;
    return QProcess::startDetached(opener, {url.toString(QUrl::FullyEncoded)});
}

std::optional<QImage> X11Workspace::iconForFile(const QString& path) {
    auto entry = apps_.desktopEntries().forPath(path);
    if (!entry)
        return std::nullopt;
    return DesktopEntries::loadIcon(entry->icon, X11Applications::kMaxIconSide);
}

ObserverId
X11Workspace::observeApplicationActivated(std::function<void(const Activation&)> handler) {
    std::lock_guard lock(mutex_);
    const ObserverId id = nextObserver_++;
    observers_[id] = std::move(handler);
    return id;
}

ObserverId X11Workspace::observeWindowListChanged(std::function<void()> handler) {
    std::lock_guard lock(mutex_);
    const ObserverId id = nextObserver_++;
    listObservers_[id] = std::move(handler);
    return id;
}

void X11Workspace::removeObserver(ObserverId observer) {
    std::lock_guard lock(mutex_);
    observers_.erase(observer);
    listObservers_.erase(observer);
}

void X11Workspace::handleEvent(const xcb_generic_event_t* event) {
    if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY)
        return;
    const auto* notify = reinterpret_cast<const xcb_property_notify_event_t*>(event);
    if (notify->window != x_.root())
        return;
    // Another desktop shown changes which windows are on the current one.
    const bool desktop = notify->atom == x_.atom(Atom::_NET_CURRENT_DESKTOP);
    if (notify->atom == x_.atom(Atom::_NET_CLIENT_LIST) || desktop) {
        if (!desktop)
            apps_.clientsChanged();
        std::vector<std::function<void()>> handlers;
        {
            std::lock_guard lock(mutex_);
            for (const auto& [id, h] : listObservers_)
                handlers.push_back(h);
        }
        for (auto& h : handlers)
            h();
        return;
    }
    if (notify->atom != x_.atom(Atom::_NET_ACTIVE_WINDOW))
        return;
    // Every window counts, also another of the same process: one process often runs all
    // the windows of a terminal or a browser, and recency is the window's.
    const xcb_window_t window = x_.activeWindow();
    if (window == activeWindow_)
        return;
    activeWindow_ = window;
    const auto pid = pidOfWindow(window);
    if (!pid)
        return;
    Activation activation;
    activation.window = window;
    auto app = apps_.application(*pid);
    activation.application =
        app ? *app : RunningApplication{*pid, ActivationPolicy::Regular, {}, {}, {}, {}};
    std::vector<std::function<void(const Activation&)>> handlers;
    {
        std::lock_guard lock(mutex_);
        for (const auto& [id, h] : observers_)
            handlers.push_back(h);
    }
    for (auto& h : handlers)
        h(activation);
}

} // namespace kaleidra::platform::x11
