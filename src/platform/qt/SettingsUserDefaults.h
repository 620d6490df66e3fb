#pragma once

#include "platform/UserDefaults.h"

#include <QSettings>

namespace kaleidra::platform {

/// User defaults in QSettings under organisation and application "Kaleidra"; each value is
/// written through at once. Main thread only.
class SettingsUserDefaults final : public UserDefaults {
public:
    SettingsUserDefaults();
    /// A store in a given file, for tests.
    explicit SettingsUserDefaults(const QString& iniFile);

    bool contains(const QString& key) override;
    std::optional<QString> string(const QString& key) override;
    std::optional<bool> boolean(const QString& key) override;
    void setString(const QString& key, const QString& value) override;
    void setBoolean(const QString& key, bool value) override;

private:
    QSettings settings_;
};

} // namespace kaleidra::platform
