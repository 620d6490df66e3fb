#pragma once

#include <QImage>
#include <QString>
#include <QUrl>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace kaleidra::platform {

enum class ActivationPolicy {
    Regular,    ///< an ordinary application with windows the user switches between
    Accessory,  ///< a menu-bar or tray-only helper
    Prohibited, ///< a background process
};

/// A running application as the workspace describes it.
struct RunningApplication {
    std::int32_t pid = 0;
    ActivationPolicy activationPolicy = ActivationPolicy::Regular;
    /// Its id: on Linux its desktop entry's ("chromium"), on the Mac its bundle's.
    std::optional<QString> applicationId;
    /// Where it is: its desktop entry, or its program where it has none.
    std::optional<QString> location;
    std::optional<QString> localizedName;
    std::optional<QImage> icon;
};

/// An activation notice: the application now in front and, where the platform knows it,
/// the window that became active.
struct Activation {
    RunningApplication application;
    std::optional<std::uint32_t> window; ///< its window-list number
};

using ObserverId = std::uint64_t;

/// What installing the running copy for the user gave: the installed program to start, or
/// the error's description.
struct InstallResult {
    QString program;
    std::optional<QString> error;
};

/// The running applications and the desktop's notion of which one is in front.
class Workspace {
public:
    virtual ~Workspace() = default;

    /// Every running application; may be called from any thread.
    virtual std::vector<RunningApplication> runningApplications() = 0;
    /// The running application with this process id; nullopt if there is none. Any thread.
    virtual std::optional<RunningApplication> runningApplication(std::int32_t pid) = 0;
    /// The application in front; nullopt when there is none.
    virtual std::optional<RunningApplication> frontmostApplication() = 0;
    /// This application's own bundle (or executable) path.
    virtual QString currentApplicationPath() = 0;
    /// Whether this copy runs from where the system keeps installed applications.
    virtual bool isRunningFromInstallLocation() = 0;
    /// Installs this copy where the system installs applications for this user, with this
    /// picture as its icon; replaces an older copy only once the new one is complete.
    virtual InstallResult installForUser(const QImage& icon) = 0;
    /// Whether the desktop has settings where the trigger's keys (or their permission) are
    /// managed, that openTriggerSettings() can show.
    virtual bool canOpenTriggerSettings() = 0;
    /// Shows those settings; false when that fails.
    virtual bool openTriggerSettings() = 0;

    /// Opens a URL with its default handler; false when nothing handles it.
    virtual bool openUrl(const QUrl& url) = 0;
    /// The icon the desktop shows for a file or application path; nullopt when there is none.
    virtual std::optional<QImage> iconForFile(const QString& path) = 0;

    /// Calls the handler on the main thread whenever another application becomes active;
    /// where the platform tells windows apart, whenever another window becomes active.
    virtual ObserverId
    observeApplicationActivated(std::function<void(const Activation&)> handler) = 0;
    /// Calls the handler on the main thread whenever windows open or close, where the
    /// platform announces it; elsewhere never.
    virtual ObserverId observeWindowListChanged(std::function<void()> handler) = 0;
    /// Stops an observation; the handler is not called again.
    virtual void removeObserver(ObserverId observer) = 0;
};

} // namespace kaleidra::platform
