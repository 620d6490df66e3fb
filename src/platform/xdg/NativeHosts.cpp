/*
 * Builds and installs what a browser needs to start Kaleidra as a native messaging host: a JSON
 * manifest per browser and a shell launcher that execs Kaleidra with --native-messaging-host.
 * userFolders finds the per-user manifest folders of the browsers whose profile folder exists.
 * installForUser then writes the bundled extension files, the launcher and one manifest per folder
 * through write, stopping at the first failure. For a system-wide install, systemHost finds the
 * packaged host, and reachOtherBrowsers points the remaining Chromium-family folders at it.
 */
#include "platform/xdg/NativeHosts.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

namespace kaleidra::platform::xdg::nativehosts {

// The two ids come from build definitions; manifest puts exactly one of them in each manifest, so
// only that extension is allowed to start the host.
const char* const kChromiumOrigin = KALEIDRA_CHROMIUM_ORIGIN;
const char* const kFirefoxExtensionId = KALEIDRA_FIREFOX_EXTENSION;

QByteArray manifest(bool firefox, const QString& hostProgram) {
    QJsonObject m{
        {QStringLiteral("name"), QLatin1String(kHostName)},
        {QStringLiteral("description"), QStringLiteral("Kaleidra: your tabs in the switcher")},
        {QStringLiteral("path"), hostProgram},
        {QStringLiteral("type"), QStringLiteral("stdio")},
    };
    // The two browser families read their allow-list under different keys: extension ids under
    // allowed_extensions for Firefox, origins under allowed_origins for the Chromium family.
    if (firefox)
        m.insert(QStringLiteral("allowed_extensions"),
                 QJsonArray{QLatin1String(kFirefoxExtensionId)});
    else
        m.insert(QStringLiteral("allowed_origins"), QJsonArray{QLatin1String(kChromiumOrigin)});
    // reachOtherBrowsers compares files on disk byte for byte against this output, so the
    // formatting must stay the same from one run to the next.
    return QJsonDocument(m).toJson(QJsonDocument::Indented);
}

QByteArray launcher(const QString& kaleidraProgram) {
    // The path in single quotes, each ' written as '\'' : nothing in it is read by the shell.
    QString quoted = kaleidraProgram;
    // Example: /opt/it's/kaleidra becomes '/opt/it'\''s/kaleidra' in the script, which closes the
    // quote, adds an escaped quote and reopens.
    quoted.replace(QLatin1Char('\''), QLatin1String("'\\''"));
    // "$@" passes the browser's arguments on unchanged, and exec replaces the shell, so the
    // browser's pipes lead straight to Kaleidra.
    return QStringLiteral("#!/bin/sh\n"
                          "# Started by a browser for the Kaleidra extension.\n"
                          "exec '%1' --native-messaging-host \"$@\"\n")
        .arg(quoted)
        .toUtf8();
}

std::vector<UserFolder> userFolders(const QString& home, const QString& configHome) {
    // An empty XDG_CONFIG_HOME falls back to HOME/.config; with home /home/u, the first profile
    // checked is /home/u/.config/chromium.
    const QString config = configHome.isEmpty() ? home + QStringLiteral("/.config") : configHome;
    const struct {
        const char* browser;
        QString profile;
        const char* hosts;
        bool firefox;
    } known[] = {
        {"Chromium", config + QStringLiteral("/chromium"), "NativeMessagingHosts", false},
        {"Google Chrome", config + QStringLiteral("/google-chrome"), "NativeMessagingHosts", false},
        {"Brave Browser", config + QStringLiteral("/BraveSoftware/Brave-Browser"),
         "NativeMessagingHosts", false},
        {"Firefox", home + QStringLiteral("/.mozilla"), "native-messaging-hosts", true},
    };
    std::vector<UserFolder> folders;
    // A browser is listed only when its profile folder exists; its hosts folder need not exist,
    // because write creates it.
    for (const auto& k : known)
        if (QFileInfo(k.profile).isDir())
            folders.push_back({QString::fromLatin1(k.browser),
                               k.profile + QLatin1Char('/') + QLatin1String(k.hosts), k.firefox});
    return folders;
}

namespace {
std::optional<QString> write(const QString& path, const QByteArray& data,
                             QFile::Permissions permissions) {
    // Missing parent folders are created first; the result is an error message, or nullopt on
    // success.
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return QStringLiteral("cannot create the folder ") + QFileInfo(path).absolutePath();
    // QSaveFile writes to a temporary file and renames it over path only on commit, so a failure
    // at any step leaves an existing file unchanged.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() ||
        !file.setPermissions(permissions) || !file.commit())
        return QStringLiteral("cannot write ") + path;
    return std::nullopt;
}
} // namespace

std::optional<QString> installForUser(const QString& kaleidraProgram, const QString& dataHome,
                                      const std::vector<UserFolder>& folders) {
    const QString host = dataHome + QStringLiteral("/kaleidra/native-messaging-host");
    const auto readable =
        QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther;
    // The extension itself, for the user to add to each browser.
    for (const char* name : {"manifest.json", "background.js", "kaleidra.xpi"}) {
        // The extension files come from Qt resources; if a resource is missing, the build did not
        // bundle it.
        QFile resource(QStringLiteral(":/browser-extension/") + QLatin1String(name));
        if (!resource.open(QIODevice::ReadOnly))
            return QStringLiteral("this Kaleidra lacks its browser extension");
        if (auto error = write(dataHome + QStringLiteral("/kaleidra/browser-extension/") +
                                   QLatin1String(name),
                               resource.readAll(), readable))
            return error;
    }
    // Every user gets execute permission because the browser runs the launcher directly.
    if (auto error = write(host, launcher(kaleidraProgram),
                           readable | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther))
        return error;
    // Each manifest names the launcher's absolute path under dataHome; writing stops at the first
    // failing folder, and files already written stay.
    for (const UserFolder& f : folders)
        if (auto error = write(f.folder + QLatin1Char('/') + QLatin1String(kHostName) +
                                   QStringLiteral(".json"),
                               manifest(f.firefox, host), readable))
            return error;
    return std::nullopt;
}

QString systemHost(const QString& kaleidraProgram) {
    const QFileInfo program(kaleidraProgram);
    // Only a program directly in /usr/bin counts: /usr/bin/kaleidra leads to the libexec host,
    // while /usr/local/bin/kaleidra gives an empty string.
    if (program.path() != QLatin1String("/usr/bin"))
        return {};
    const QString host = QStringLiteral("/usr/libexec/kaleidra/native-messaging-host");
    return QFileInfo(host).isExecutable() ? host : QString();
}

std::optional<QString> reachOtherBrowsers(const QString& systemHost,
                                          const std::vector<UserFolder>& folders) {
    const auto readable =
        QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther;
    for (const UserFolder& f : folders) {
        if (f.firefox || f.browser == QLatin1String("Chromium"))
            continue; // the package's system-wide manifests reach these
        const QString path =
            f.folder + QLatin1Char('/') + QLatin1String(kHostName) + QStringLiteral(".json");
        QFile existing(path);
        // At most 64 KiB is read and compared with the manifest this run would write; an identical
        // file is left alone, and a different or unreadable one is overwritten.
        if (existing.open(QIODevice::ReadOnly) &&
            existing.read(64 * 1024) == manifest(false, systemHost))
            continue;
        if (auto error = write(path, manifest(false, systemHost), readable))
            return error;
    }
    return std::nullopt;
}

} // namespace kaleidra::platform::xdg::nativehosts
