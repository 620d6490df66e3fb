#pragma once

#include <QString>
#include <optional>
#include <vector>

namespace kaleidra::platform::macos {

/// What a script answered: an error, or a list of items each of which may have no text.
/// A script whose answer is a single value answers a list of one item.
struct ScriptAnswer {
    std::optional<QString> error;
    std::vector<std::optional<QString>> items;

    bool ok() const { return !error.has_value(); }
};

/// Runs AppleScript against other applications (browsers, System Events).
class ScriptRunner {
public:
    virtual ~ScriptRunner() = default;

    /// Compiles and runs a script synchronously on the calling thread; never blocks
    /// without bound.
    virtual ScriptAnswer run(const QString& source) = 0;
};

} // namespace kaleidra::platform::macos
