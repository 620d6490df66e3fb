#include "platform/qt/SettingsUserDefaults.h"

#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QLoggingCategory>
#include <QStandardPaths>
#include <QSysInfo>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {
Q_LOGGING_CATEGORY(lcSettings, "kaleidra.settings")
} // namespace

namespace kaleidra::platform {

namespace {

QString defaultPath() {
    // Where QSettings keeps organisation "Kaleidra", application "Kaleidra" on Linux.
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/Kaleidra/Kaleidra.conf");
}

/// A lock left by a Kaleidra of another machine (a shared home) or by a process that has
/// gone: QSettings would wait for it to grow stale, half a minute, at every write.
void removeStaleLock(const QString& path) {
    const QString lockPath = path + QStringLiteral(".lock");
    if (!QFileInfo::exists(lockPath))
        return;
    QLockFile lock(lockPath);
    if (lock.tryLock(100)) { // a dead process on this host: QLockFile cleared it
        lock.unlock();
        return;
    }
    qint64 pid = 0;
    QString host, application;
    if (!lock.getLockInfo(&pid, &host, &application))
        return;
    const bool otherHost = !host.isEmpty() && host != QSysInfo::machineHostName();
    const bool gone = pid > 0 && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
    if (otherHost || gone)
        QFile::remove(lockPath);
}

} // namespace

std::optional<QString> SettingsUserDefaults::unusableBecause(const QString& path) {
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return errno == ENOENT ? std::nullopt
                               : std::optional(QString::fromLocal8Bit(std::strerror(errno)));
    if (!S_ISREG(info.st_mode))
        return QStringLiteral("it is not a regular file");
    if (info.st_size > kMaxFileSize)
        return QStringLiteral("it is larger than %1 bytes").arg(kMaxFileSize);
    if (!QFileInfo(path).isReadable())
        return QStringLiteral("it cannot be read");
    return std::nullopt;
}

SettingsUserDefaults::SettingsUserDefaults() : SettingsUserDefaults(defaultPath()) {}

SettingsUserDefaults::SettingsUserDefaults(const QString& iniFile) {
    if (const auto reason = unusableBecause(iniFile)) {
        qCWarning(lcSettings,
                  "the settings file %s is not used: %s. Running on the defaults; nothing is "
                  "saved.",
                  qPrintable(iniFile), qPrintable(*reason));
        return;
    }
    removeStaleLock(iniFile);
    path_ = iniFile;
    settings_ = std::make_unique<QSettings>(iniFile, QSettings::IniFormat);
}

QString SettingsUserDefaults::earlierName(const QString& key) {
    // Kaleidra's first versions named some keys in another scheme.
    static const std::pair<const char*, const char*> kRenamed[] = {
        {"com.kaleidra.launch_at_login", "Kaleidra_LaunchAtLogin"},
        {"com.kaleidra.neon_theme", "Kaleidra_NeonTheme"},
        {"com.kaleidra.sound_effect", "Kaleidra_SoundEffect"},
        {"com.kaleidra.default_style", "Kaleidra_DefaultStyle"},
    };
    for (const auto& [now, before] : kRenamed)
        if (key == QLatin1String(now))
            return QLatin1String(before);
    const QLatin1String ports("com.kaleidra.devtools_port/");
    if (key.startsWith(ports))
        return QStringLiteral("Kaleidra_DevToolsPort/") + key.mid(ports.size());
    return {};
}

QVariant SettingsUserDefaults::value(const QString& key) const {
    if (memory_.contains(key) || !settings_)
        return memory_.value(key);
    if (!settings_->contains(key))
        if (const QString before = earlierName(key); !before.isEmpty())
            return settings_->value(before); // its value under its earlier name, until written
    return settings_->value(key);
}

QString SettingsUserDefaults::writeProblem() const {
    // QSettings says only that it could not write: a file written beside it tells why.
    const QString folder = QFileInfo(path_).absolutePath();
    if (!QDir().mkpath(folder))
        return QStringLiteral("the folder cannot be made");
    QByteArray probe = QFile::encodeName(folder + QStringLiteral("/.kaleidra-write-XXXXXX"));
    const int fd = ::mkstemp(probe.data());
    if (fd < 0)
        return QString::fromLocal8Bit(std::strerror(errno));
    const QByteArray block(4096, '\n');
    const bool written = ::write(fd, block.constData(), std::size_t(block.size())) == block.size();
    const int error = errno;
    ::close(fd);
    ::unlink(probe.constData());
    return written ? QStringLiteral("it cannot be written")
                   : QString::fromLocal8Bit(std::strerror(error));
}

void SettingsUserDefaults::setValue(const QString& key, const QVariant& value) {
    if (!settings_) {
        memory_.insert(key, value);
        return;
    }
    // With any value an earlier write could not save: the file is to hold them all, written
    // afresh (a QSettings keeps the first error it met for good).
    if (!memory_.isEmpty())
        settings_ = std::make_unique<QSettings>(path_, QSettings::IniFormat);
    memory_.insert(key, value);
    for (auto it = memory_.cbegin(); it != memory_.cend(); ++it) {
        settings_->setValue(it.key(), it.value());
        if (const QString before = earlierName(it.key()); !before.isEmpty())
            settings_->remove(before);
    }
    settings_->sync();
    if (settings_->status() == QSettings::NoError) {
        memory_.clear();
        return;
    }
    // The values stay in use for this run all the same; the file keeps what it had.
    const QString problem =
        QStringLiteral("Preferences could not be saved to %1: %2.").arg(path_, writeProblem());
    if (!toldOfFailure_)
        qCWarning(lcSettings, "%s", qPrintable(problem));
    toldOfFailure_ = true;
    if (saveFailed_)
        saveFailed_(problem);
}

bool SettingsUserDefaults::contains(const QString& key) {
    if (memory_.contains(key) || (settings_ && settings_->contains(key)))
        return true;
    const QString before = earlierName(key);
    return settings_ && !before.isEmpty() && settings_->contains(before);
}

std::optional<QString> SettingsUserDefaults::string(const QString& key) {
    const QVariant v = value(key);
    if (!v.isValid() || v.typeId() != QMetaType::QString)
        return std::nullopt;
    return v.toString();
}

std::optional<bool> SettingsUserDefaults::boolean(const QString& key) {
    const QVariant v = value(key);
    if (v.typeId() == QMetaType::Bool)
        return v.toBool();
    // INI files keep every value as text.
    if (v.typeId() == QMetaType::QString) {
        if (v.toString() == QLatin1String("true"))
            return true;
        if (v.toString() == QLatin1String("false"))
            return false;
    }
    return std::nullopt;
}

void SettingsUserDefaults::setString(const QString& key, const QString& value) {
    setValue(key, value);
}

void SettingsUserDefaults::setBoolean(const QString& key, bool value) { setValue(key, value); }

} // namespace kaleidra::platform
