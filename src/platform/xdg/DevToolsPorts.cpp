/*
 * Finds the DevTools port of a Chromium-family browser from its command line. An explicit positive
 * --remote-debugging-port gives the port directly. A zero or unparsable value sends the search to
 * the DevToolsActivePort file of the profile. portOfProcess builds the argument list from
 * /proc/<pid>/cmdline and the config folder, then hands both to portFromArguments.
 */
#include "platform/xdg/DevToolsPorts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace kaleidra::platform::xdg::devtools {

namespace {

// Accepts only a decimal number in 1–65535 after trimming; "0" gives nullopt, which is what routes
// port 0 to the profile file.
std::optional<quint16> portNumber(const QString& text) {
    bool ok = false;
    const uint port = text.trimmed().toUInt(&ok);
    if (!ok || port == 0 || port > 65535)
        return std::nullopt;
    return static_cast<quint16>(port);
}

/// A browser's own profile folder when started without --user-data-dir.
QString defaultProfile(const QString& program, const QString& configHome) {
    // "brave" is tested first, and "chrome" excludes "chromium". For example,
    // "google-chrome-stable" maps to google-chrome and "chromium-browser" maps to chromium.
    const QString name = QFileInfo(program).fileName();
    if (name.contains(QLatin1String("brave")))
        return configHome + QStringLiteral("/BraveSoftware/Brave-Browser");
    if (name.contains(QLatin1String("chrome")) && !name.contains(QLatin1String("chromium")))
        return configHome + QStringLiteral("/google-chrome");
    if (name.contains(QLatin1String("chromium")))
        return configHome + QStringLiteral("/chromium");
    return {};
}

} // namespace

std::optional<quint16> portFromArguments(const QStringList& arguments, const QString& configHome) {
    if (arguments.isEmpty())
        return std::nullopt;
    QString profile;
    std::optional<QString> port;
    // argv[0] is skipped. When a flag repeats, the last value wins.
    for (const QString& a : arguments.mid(1)) {
        if (a.startsWith(QLatin1String("--remote-debugging-port=")))
            port = a.section(QLatin1Char('='), 1);
        else if (a.startsWith(QLatin1String("--user-data-dir=")))
            profile = a.section(QLatin1Char('='), 1);
    }
    if (!port)
        return std::nullopt; // no endpoint opened
    if (auto fixed = portNumber(*port))
        return fixed;
    // Port 0: the browser chose one and wrote it into its profile.
    if (profile.isEmpty())
        profile = defaultProfile(arguments.front(), configHome);
    if (profile.isEmpty())
        return std::nullopt;
    QFile file(QDir(profile).filePath(QStringLiteral("DevToolsActivePort")));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // Only the first line is read, capped at 16 bytes; it holds the port.
    return portNumber(QString::fromLatin1(file.readLine(16)));
}

std::optional<quint16> portOfProcess(std::int32_t pid) {
    if (pid <= 0)
        return std::nullopt;
    QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
    if (!cmdline.open(QIODevice::ReadOnly))
        return std::nullopt;
    QStringList arguments;
    // /proc separates arguments with NUL bytes. Empty parts, such as the one after the final NUL,
    // are dropped, and the read stops at 256 KiB.
    for (const QByteArray& part : cmdline.read(256 * 1024).split('\0'))
        if (!part.isEmpty())
            arguments << QString::fromLocal8Bit(part);
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    // A relative XDG_CONFIG_HOME is ignored, as the XDG base directory rules require.
    if (config.isEmpty() || !QDir::isAbsolutePath(config))
        config = QDir::homePath() + QStringLiteral("/.config");
    return portFromArguments(arguments, config);
}

} // namespace kaleidra::platform::xdg::devtools
