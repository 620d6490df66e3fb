#pragma once

#include <QString>
#include <optional>

namespace kaleidra::platform {

/// Copies the application (a file or a bundle folder) to `target`, replacing what is there
/// only once the copy is complete: it is written beside the target under a temporary name
/// and then swapped into place. On any failure the old copy stays untouched. Returns the
/// error's description, or nullopt on success.
std::optional<QString> installCopy(const QString& source, const QString& target);

} // namespace kaleidra::platform
