#include "platform/x11/X11Applications.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <set>
#include <unistd.h>

namespace kaleidra::platform::x11 {

QString processName(std::int32_t pid) {
    QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
    if (pid <= 0 || !comm.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(comm.read(256)).trimmed();
}

QString processExecutable(std::int32_t pid) {
    if (pid <= 0)
        return {};
    return QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget();
}

namespace {
/// The browsers whose tabs Kaleidra lists, by their desktop entries' ids, and the name their
/// tabs carry.
struct KnownBrowser {
    const char* desktopId;
    const char* name;
};
constexpr KnownBrowser kBrowsers[] = {
    {"chromium", "Chromium"},           {"google-chrome", "Google Chrome"},
    {"brave-browser", "Brave Browser"}, {"firefox", "Firefox"},
    {"firefox-esr", "Firefox"},
};

const KnownBrowser* knownBrowser(const QString& desktopId) {
    for (const auto& b : kBrowsers)
        if (desktopId == QLatin1String(b.desktopId))
            return &b;
    return nullptr;
}
} // namespace

X11Applications::X11Applications(const X11Connection& x) : x_(x) {}

std::optional<std::vector<ClientInfo>> X11Applications::clientsFrontToBack() {
    auto stack = x_.clientsBottomToTop();
    if (!stack)
        return std::nullopt;
    std::reverse(stack->begin(), stack->end());
    return readClients(x_, *stack);
}

QString X11Applications::ownerName(std::optional<std::int32_t> pid, const QString& wmClass,
                                   const QString& wmInstance) {
    if (pid && *pid == static_cast<std::int32_t>(::getpid()))
        return QStringLiteral("Kaleidra"); // our own overlay and Studio
    if (auto entry = entries_.forWindowClass(wmClass, wmInstance)) {
        // The browsers whose tabs Kaleidra lists go by the names their tabs carry, whatever
        // their desktop entry says ("Chromium Web Browser" on Debian): the front browser's
        // tabs are placed by that name.
        const KnownBrowser* browser = knownBrowser(entry->id);
        return browser ? QString::fromLatin1(browser->name) : entry->name;
    }
    if (!wmClass.isEmpty())
        return wmClass;
    if (pid)
        return processName(*pid);
    return {};
}

QString X11Applications::iconKey(const ClientInfo& client) {
    // Per application, not per process: every window of a class shares its icon, and a
    // browser's application window (a class of its own) never changes the browser's.
    if (!client.wmClass.isEmpty())
        return QStringLiteral("class ") + client.wmClass;
    return QStringLiteral("pid %1").arg(client.pid.value_or(0));
}

std::optional<QImage> X11Applications::iconFor(const ClientInfo& client,
                                               const std::optional<DesktopEntry>& entry) {
    const QString key = iconKey(client);
    if (auto it = icons_.find(key); it != icons_.end())
        return it->second;
    auto icon = readNetWmIcon(x_, client.window, kMaxIconSide);
    if (!icon)
        icon = readWmHintsIcon(x_, client.window, kMaxIconSide);
    if (!icon && entry)
        icon = DesktopEntries::loadIcon(entry->icon, kMaxIconSide);
    icons_[key] = icon;
    return icon;
}

std::map<std::int32_t, X11Applications::App> X11Applications::snapshot() {
    std::lock_guard lock(mutex_);
    const auto now = std::chrono::steady_clock::now();
    // Applications come and go with their windows, and a changed client list ends the
    // snapshot at once; the age limit only covers what no event announces.
    if (now - snapshotTime_ < std::chrono::seconds(5))
        return apps_;
    std::map<std::int32_t, App> apps;
    if (auto clients = clientsFrontToBack()) {
        for (const auto& client : *clients) {
            if (!client.pid)
                continue;
            auto [it, fresh] = apps.try_emplace(*client.pid);
            App& app = it->second;
            const bool regular = isRegularWindow(x_, client);
            if (fresh) {
                app.frontWindow = client.window;
                app.app.pid = *client.pid;
                app.app.activationPolicy = ActivationPolicy::Accessory;
                const auto entry = entries_.forWindowClass(client.wmClass, client.wmInstance);
                app.app.localizedName = ownerName(client.pid, client.wmClass, client.wmInstance);
                if (entry) {
                    app.app.applicationId = entry->id;
                    app.app.location = entry->path;
                } else if (const QString exe = processExecutable(*client.pid); !exe.isEmpty()) {
                    app.app.location = exe;
                }
                app.app.icon = iconFor(client, entry);
            }
            if (regular)
                app.app.activationPolicy = ActivationPolicy::Regular;
        }
        // Forget the icons of applications without windows; a new process may reuse a pid.
        std::set<QString> shown;
        for (const auto& client : *clients)
            shown.insert(iconKey(client));
        std::erase_if(icons_, [&](const auto& kv) { return !shown.count(kv.first); });
    }
    apps_ = apps;
    snapshotTime_ = now;
    return apps;
}

void X11Applications::clientsChanged() {
    std::lock_guard lock(mutex_);
    snapshotTime_ = {};
}

std::vector<RunningApplication> X11Applications::applications() {
    std::vector<RunningApplication> list;
    for (auto& [pid, app] : snapshot())
        list.push_back(app.app);
    return list;
}

std::optional<RunningApplication> X11Applications::application(std::int32_t pid) {
    auto apps = snapshot();
    if (auto it = apps.find(pid); it != apps.end())
        return it->second.app;
    // Not in the last moment's picture: perhaps it just opened its first window.
    {
        std::lock_guard lock(mutex_);
        snapshotTime_ = {};
    }
    apps = snapshot();
    if (auto it = apps.find(pid); it != apps.end())
        return it->second.app;
    return std::nullopt;
}

} // namespace kaleidra::platform::x11
