#pragma once

#include "platform/Clock.h"

#include <chrono>

namespace kaleidra::platform {

/// The real clock: seconds on the monotonic clock.
class SteadyClock final : public Clock {
public:
    double now() override {
        using namespace std::chrono;
        return duration<double>(steady_clock::now().time_since_epoch()).count();
    }
};

} // namespace kaleidra::platform
