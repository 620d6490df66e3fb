#include "login/LaunchAtLoginManager.h"

#include <QDir>
#include <QFileInfo>
#include <QJSEngine>
#include <QLoggingCategory>
#include <QSaveFile>
#include <QStringList>
#include <cstdio>

namespace {
Q_LOGGING_CATEGORY(lcLogin, "kaleidra.login")
} // namespace

namespace kaleidra {

namespace {
const QString kTag = QStringLiteral("[LaunchAtLogin] ");

QString xmlEscaped(const QString& text) {
    return text.toHtmlEscaped().replace(QLatin1Char('\''), QLatin1String("&apos;"));
}
} // namespace

LaunchAtLoginManager::LaunchAtLoginManager(const platform::Platform& platform,
                                           std::function<void(const QString&)> log,
                                           std::function<bool(const QString&)> exists,
                                           QObject* parent)
    : QObject(parent), platform_(platform), log_(std::move(log)), exists_(std::move(exists)) {
    if (!log_)
        log_ = [](const QString& line) {
            std::printf("%s\n", qPrintable(line));
            std::fflush(stdout);
        };
    if (!exists_)
        exists_ = [](const QString& path) { return QFileInfo::exists(path); };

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
        installLaunchAgent();
    } else {
        if (registered) {
            error = service.unregisterMainApp();
            log_(kTag + (error ? platform_.words->loginNoteLine + *error
                               : platform_.words->loginUnregisteredLine));
        }
        removeLaunchAgent();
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

QString LaunchAtLoginManager::agentFilePath() const {
    const auto folder = platform_.loginItems->launchAgentsFolder();
    if (!folder)
        return {};
    return QDir(*folder).filePath(QString::fromLatin1(kAgentPlistName));
}

QString LaunchAtLoginManager::applicationPath() const {
    const QString& installed = platform_.words->installedApplication;
    return exists_(installed) ? installed : platform_.workspace->currentApplicationPath();
}

QString LaunchAtLoginManager::agentFileText(const QString& applicationPath) {
    const QString indent = QStringLiteral("    ");
    const QString indent2 = indent + indent;
    const QStringList lines{
        QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"),
        QStringLiteral("<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                       "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">"),
        QStringLiteral("<plist version=\"1.0\">"),
        QStringLiteral("<dict>"),
        indent + QStringLiteral("<key>Label</key>"),
        indent + QStringLiteral("<string>com.kaleidra.launcher</string>"),
        indent + QStringLiteral("<key>ProgramArguments</key>"),
        indent + QStringLiteral("<array>"),
        indent2 + QStringLiteral("<string>/usr/bin/open</string>"),
        indent2 + QStringLiteral("<string>-a</string>"),
        indent2 + QStringLiteral("<string>") + xmlEscaped(applicationPath) +
            QStringLiteral("</string>"),
        indent2 + QStringLiteral("<string>--args</string>"),
        indent2 + QStringLiteral("<string>--background</string>"),
        indent + QStringLiteral("</array>"),
        indent + QStringLiteral("<key>RunAtLoad</key>"),
        indent + QStringLiteral("<true/>"),
        indent + QStringLiteral("<key>ProcessType</key>"),
        indent + QStringLiteral("<string>Interactive</string>"),
        QStringLiteral("</dict>"),
        QStringLiteral("</plist>"),
    };
    return lines.join(QLatin1Char('\n')); // no line feed after the last line
}

void LaunchAtLoginManager::installLaunchAgent() {
    const auto folder = platform_.loginItems->launchAgentsFolder();
    if (!folder)
        return; // a platform without launch agents: its login service is all there is
    const QString path = agentFilePath();
    auto fail = [&](const QString& why) {
        log_(kTag + QStringLiteral("Error creating launch agent: ") + why);
    };
    if (!QFileInfo::exists(*folder) && !QDir().mkpath(*folder)) {
        fail(QStringLiteral("cannot create the folder ") + *folder);
        return;
    }
    if (!QFileInfo(*folder).isDir()) {
        fail(*folder + QStringLiteral(" is not a folder"));
        return;
    }
    // Written atomically: a half-written agent never starts anything.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        fail(file.errorString());
        return;
    }
    file.write(agentFileText(applicationPath()).toUtf8());
    if (!file.commit()) {
        fail(file.errorString());
        return;
    }
    log_(kTag + QStringLiteral("Plist installed at ") + path);
}

void LaunchAtLoginManager::removeLaunchAgent() {
    const QString path = agentFilePath();
    if (path.isEmpty())
        return;
    QFile::remove(path);
    log_(kTag + QStringLiteral("Plist removed from ") + path);
}

} // namespace kaleidra
