#pragma once

#include <QString>
#include <optional>

namespace kaleidra::platform {

enum class LoginItemStatus { NotRegistered, Enabled, RequiresApproval, NotFound };

/// Starting the application when the user logs in.
class LoginItems {
public:
    virtual ~LoginItems() = default;

    /// The main application's registration with the login-item service.
    virtual LoginItemStatus status() = 0;
    /// Registers the main application; nullopt on success, else the error's description.
    virtual std::optional<QString> registerMainApp() = 0;
    /// Unregisters the main application; nullopt on success, else the error's description.
    virtual std::optional<QString> unregisterMainApp() = 0;
    /// Points an existing registration at the running copy, where the service does not do
    /// that itself; nullopt on success (and when nothing is registered), else the error.
    virtual std::optional<QString> refreshRegistration() { return std::nullopt; }
};

} // namespace kaleidra::platform
