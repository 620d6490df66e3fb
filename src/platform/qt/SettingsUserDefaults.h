#pragma once

#include "platform/UserDefaults.h"

#include <QSettings>
#include <QVariantMap>
#include <memory>

namespace kaleidra::platform {

/// User defaults in QSettings under organisation and application "Kaleidra"; each value is
/// written through at once. Main thread only. A value that cannot be written stays in use for
/// the run, and the failure is reported (onSaveFailed) and said once on stderr.
///
/// A settings file that cannot be read (not a regular file, unreadable, absurdly large) is
/// never opened, let alone overwritten: Kaleidra then runs on the defaults, kept in memory,
/// and says so once on stderr.
class SettingsUserDefaults final : public UserDefaults {
public:
    /// No settings file is larger than this; a larger one is not read.
    static constexpr qint64 kMaxFileSize = 1 << 20;

    SettingsUserDefaults();
    /// A store in a given file, for tests.
    explicit SettingsUserDefaults(const QString& iniFile);

    bool contains(const QString& key) override;
    std::optional<QString> string(const QString& key) override;
    std::optional<bool> boolean(const QString& key) override;
    void setString(const QString& key, const QString& value) override;
    void setBoolean(const QString& key, bool value) override;
    bool wasRead() const override { return settings_ != nullptr; }
    void onSaveFailed(std::function<void(const QString& problem)> failed) override {
        saveFailed_ = std::move(failed);
    }

    /// Why the file at this path cannot serve as the store; nullopt when it can (also when
    /// it does not exist yet).
    static std::optional<QString> unusableBecause(const QString& path);

    /// The name a key had in the first versions ("Kaleidra_NeonTheme" for
    /// "com.kaleidra.neon_theme"); empty when it had no other. A value stored under it is read
    /// as the key's until the key is written, which drops the earlier name.
    static QString earlierName(const QString& key);

private:
    QVariant value(const QString& key) const;
    void setValue(const QString& key, const QVariant& value);

    /// Why the folder of the file cannot take a write now (read-only, full…).
    QString writeProblem() const;

    std::unique_ptr<QSettings> settings_; // null: running on the defaults in memory
    QString path_;
    QVariantMap memory_; ///< the values in use that the file does not hold
    std::function<void(const QString&)> saveFailed_;
    bool toldOfFailure_ = false;
};

} // namespace kaleidra::platform
