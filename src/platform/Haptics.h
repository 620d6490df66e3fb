#pragma once

namespace kaleidra::platform {

enum class HapticPattern { Generic, Alignment, LevelChange };

/// Tactile feedback on devices that have it.
class Haptics {
public:
    virtual ~Haptics() = default;
    /// Performs a pattern now; nothing on devices without haptics.
    virtual void perform(HapticPattern pattern) = 0;
};

} // namespace kaleidra::platform
