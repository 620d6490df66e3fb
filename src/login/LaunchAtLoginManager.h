#pragma once

#include "platform/Platform.h"

#include <QObject>
#include <QString>
#include <QtQmlIntegration/qqmlintegration.h>
#include <functional>

class QQmlEngine;
class QJSEngine;

namespace kaleidra {

/// Starts Kaleidra when the user logs in, through the platform's login-item service. The
/// switch is on by default and kept in the user defaults; every change is stored and applied.
/// Main thread only.
class LaunchAtLoginManager : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool isEnabled READ isEnabled WRITE setEnabled NOTIFY isEnabledChanged)
    Q_PROPERTY(QString problem READ problem NOTIFY problemChanged)

public:
    static constexpr const char* kDefaultsKey = "com.kaleidra.launch_at_login";

    /// `log` receives each diagnostic line (standard output by default).
    explicit LaunchAtLoginManager(const platform::Platform& platform,
                                  std::function<void(const QString&)> log = {},
                                  QObject* parent = nullptr);

    static LaunchAtLoginManager& shared();
    static LaunchAtLoginManager* create(QQmlEngine*, QJSEngine*);

    bool isEnabled() const { return isEnabled_; }
    /// Stores the switch and applies it.
    void setEnabled(bool enabled);
    /// Applies a state without storing it.
    void applyState(bool enabled);

    /// Why the last change of the switch could not be carried out, naming the file or
    /// folder; empty when it was.
    QString problem() const { return problem_; }

signals:
    void isEnabledChanged();
    void problemChanged();

private:
    /// Notes what went wrong (empty: nothing did); said once on stderr.
    void setProblem(const QString& problem);
    QString problem_;
    bool toldOfProblem_ = false;

    platform::Platform platform_;
    std::function<void(const QString&)> log_;
    bool isEnabled_ = true;
};

} // namespace kaleidra
