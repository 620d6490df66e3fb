#pragma once

namespace kaleidra::platform {

/// The time, injected so that tests advance it instead of sleeping.
class Clock {
public:
    virtual ~Clock() = default;
    /// Seconds on a clock that never goes backwards; only differences mean anything.
    /// Safe from any thread.
    virtual double now() = 0;
};

} // namespace kaleidra::platform
