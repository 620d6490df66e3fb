#pragma once

#include <QString>
#include <functional>
#include <optional>

namespace kaleidra::platform {

/// The user's preferences store: a few values under fixed keys, written when they change.
class UserDefaults {
public:
    virtual ~UserDefaults() = default;

    /// Whether any value is stored under the key.
    virtual bool contains(const QString& key) = 0;
    /// The text stored under the key; nullopt when missing or not text.
    virtual std::optional<QString> string(const QString& key) = 0;
    /// The flag stored under the key; nullopt when missing or not a flag.
    virtual std::optional<bool> boolean(const QString& key) = 0;
    /// Stores a text under the key.
    virtual void setString(const QString& key, const QString& value) = 0;
    /// Stores a flag under the key.
    virtual void setBoolean(const QString& key, bool value) = 0;
    /// False when the stored preferences could not be read: the values are the defaults,
    /// kept in memory, and nothing outside the process changes on their account.
    virtual bool wasRead() const { return true; }
    /// Runs `failed` with one line (what could not be saved, and where) each time a value
    /// could not be written; the value stays in use for this run all the same.
    virtual void onSaveFailed(std::function<void(const QString& problem)> failed) {
        static_cast<void>(failed);
    }
};

} // namespace kaleidra::platform
