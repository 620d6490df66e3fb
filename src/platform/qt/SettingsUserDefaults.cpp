#include "platform/qt/SettingsUserDefaults.h"

namespace kaleidra::platform {

SettingsUserDefaults::SettingsUserDefaults()
    : settings_(QStringLiteral("Kaleidra"), QStringLiteral("Kaleidra")) {}

SettingsUserDefaults::SettingsUserDefaults(const QString& iniFile)
    : settings_(iniFile, QSettings::IniFormat) {}

bool SettingsUserDefaults::contains(const QString& key) { return settings_.contains(key); }

std::optional<QString> SettingsUserDefaults::string(const QString& key) {
    const QVariant v = settings_.value(key);
    if (!v.isValid() || v.typeId() != QMetaType::QString)
        return std::nullopt;
    return v.toString();
}

std::optional<bool> SettingsUserDefaults::boolean(const QString& key) {
    const QVariant v = settings_.value(key);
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
    settings_.setValue(key, value);
    settings_.sync();
}

void SettingsUserDefaults::setBoolean(const QString& key, bool value) {
    settings_.setValue(key, value);
    settings_.sync();
}

} // namespace kaleidra::platform
