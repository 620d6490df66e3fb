#include "platform/macos/LaunchAgent.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringList>

namespace kaleidra::platform::macos::launchagent {

namespace {
QString xmlEscaped(const QString& text) {
    return text.toHtmlEscaped().replace(QLatin1Char('\''), QLatin1String("&apos;"));
}
} // namespace

QString text(const QString& applicationPath) {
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
    return lines.join(QLatin1Char('\n'));
}

std::optional<QString> install(const QString& folder, const QString& applicationPath) {
    if (!QFileInfo::exists(folder) && !QDir().mkpath(folder))
        return QStringLiteral("cannot create the folder ") + folder;
    if (!QFileInfo(folder).isDir())
        return folder + QStringLiteral(" is not a folder");
    QSaveFile file(QDir(folder).filePath(QString::fromLatin1(kFileName)));
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    file.write(text(applicationPath).toUtf8());
    if (!file.commit())
        return file.errorString();
    return std::nullopt;
}

void remove(const QString& folder) {
    QFile::remove(QDir(folder).filePath(QString::fromLatin1(kFileName)));
}

} // namespace kaleidra::platform::macos::launchagent
