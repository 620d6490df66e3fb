#pragma once

namespace kaleidra::platform {

/// A desktop that lets a program steer other applications' windows, or hear the keyboard
/// while another application has it, only once the user allowed it. A desktop without such a
/// gate has no Permissions: both are allowed there.
class Permissions {
public:
    virtual ~Permissions() = default;

    /// Whether this program may steer other applications' windows; never asks the user.
    virtual bool mayControlWindows() = 0;
    /// Whether it may hear keys sent to other applications; never asks the user.
    virtual bool mayHearKeys() = 0;
    /// Asks the user, the desktop's own way, for what is not allowed yet; the answer shows
    /// in the two checks once the user gave it.
    virtual void request() = 0;
};

} // namespace kaleidra::platform
