#include "login/LaunchAtLoginManager.h"

#include <QJSEngine>
#include <QLoggingCategory>
#include <cstdio>

namespace {
Q_LOGGING_CATEGORY(lcLogin, "kaleidra.login")
} // namespace

namespace kaleidra {

namespace {
const QString kTag = QStringLiteral("[LaunchAtLogin] ");
} // namespace

LaunchAtLoginManager::LaunchAtLoginManager(const platform::Platform& platform,
                                           std::function<void(const QString&)> log, QObject* parent)
    : QObject(parent), platform_(platform), log_(std::move(log)) {
    if (!log_)
        log_ = [](const QString& line) {
            std::printf("%s\n", qPrintable(line));
            std::fflush(stdout);
        };

    const QString key = QString::fromLatin1(kDefaultsKey);
    if (platform_.defaults->contains(key)) {
        // A stored "off" touches nothing: whatever is registered stays until the user acts.
        isEnabled_ = platform_.defaults->boolean(key).value_or(false);
        if (isEnabled_)
            applyState(true);
    } else if (!platform_.defaults->wasRead()) {
        // The user's choice is unknown (the settings could not be read): the default shows,
        // and nothing is registered on its account.
        isEnabled_ = true;
    } else if (!platform_.workspace->isRunningFromInstallLocation()) {
        // A copy in a build or download folder must not start at every login: off until
        // the user turns it on, and nothing stored, so that the installed copy's first
        // launch still turns it on.
        isEnabled_ = false;
    } else {
        platform_.defaults->setBoolean(key, true); // first launch: on
        isEnabled_ = true;
        applyState(true);
    }
}

LaunchAtLoginManager& LaunchAtLoginManager::shared() {
    static auto* instance = new LaunchAtLoginManager(platform::Platform::current());
    return *instance;
}

LaunchAtLoginManager* LaunchAtLoginManager::create(QQmlEngine*, QJSEngine*) {
    auto* instance = &shared();
    QJSEngine::setObjectOwnership(instance, QJSEngine::CppOwnership);
    return instance;
}

void LaunchAtLoginManager::setEnabled(bool enabled) {
    const bool changed = isEnabled_ != enabled;
    isEnabled_ = enabled;
    platform_.defaults->setBoolean(QString::fromLatin1(kDefaultsKey), enabled);
    if (changed)
        emit isEnabledChanged();
    applyState(enabled);
}

void LaunchAtLoginManager::applyState(bool enabled) {
    auto& service = *platform_.loginItems;
    const bool registered = service.status() == platform::LoginItemStatus::Enabled;
    std::optional<QString> error;
    if (enabled) {
        if (!registered) {
            error = service.registerMainApp();
            log_(kTag + (error ? platform_.words->loginNoteLine + *error
                               : platform_.words->loginRegisteredLine));
        } else if ((error = service.refreshRegistration())) {
            log_(kTag + platform_.words->loginNoteLine + *error);
        }
    } else {
        if (registered) {
            error = service.unregisterMainApp();
            log_(kTag + (error ? platform_.words->loginNoteLine + *error
                               : platform_.words->loginUnregisteredLine));
        }
    }
    setProblem(error ? QStringLiteral("Launch at login could not be saved: %1.").arg(*error)
                     : QString());
}

void LaunchAtLoginManager::setProblem(const QString& problem) {
    if (problem == problem_)
        return;
    problem_ = problem;
    if (!problem.isEmpty() && !toldOfProblem_) {
        qCWarning(lcLogin, "%s", qPrintable(problem));
        toldOfProblem_ = true;
    }
    emit problemChanged();
}

} // namespace kaleidra
