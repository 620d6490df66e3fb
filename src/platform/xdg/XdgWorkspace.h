#pragma once

#include "platform/Workspace.h"
#include "platform/xdg/DesktopEntries.h"

#include <map>
#include <mutex>

namespace kaleidra::platform::xdg {

/// What the workspace does the same way on every Linux desktop: where this copy runs from
/// and installing it for the user, the desktop's keyboard-shortcut settings, opening
/// addresses, icons from desktop entries, and the observers. The backend says which
/// applications run and which is in front, and tells
/// of activations and list changes through notifyActivated() and notifyListChanged().
class XdgWorkspace : public Workspace {
public:
    /// Icons are read at most `iconSide` pixels a side.
    XdgWorkspace(DesktopEntries& entries, int iconSide);

    QString currentApplicationPath() override;
    bool isRunningFromInstallLocation() override;
    InstallResult installForUser(const QImage& icon) override;
    bool canOpenTriggerSettings() override;
    bool openTriggerSettings() override;
    bool openUrl(const QUrl& url) override;
    std::optional<QImage> iconForFile(const QString& path) override;
    ObserverId observeApplicationActivated(std::function<void(const Activation&)> handler) override;
    ObserverId observeWindowListChanged(std::function<void()> handler) override;
    void removeObserver(ObserverId observer) override;

protected:
    /// Calls the activation observers (on the thread this is called on).
    void notifyActivated(const Activation& activation);
    /// Calls the list observers.
    void notifyListChanged();

private:
    DesktopEntries& entries_;
    int iconSide_;
    std::mutex mutex_;
    std::map<ObserverId, std::function<void(const Activation&)>> observers_;
    std::map<ObserverId, std::function<void()>> listObservers_;
    ObserverId nextObserver_ = 1;
};

} // namespace kaleidra::platform::xdg
