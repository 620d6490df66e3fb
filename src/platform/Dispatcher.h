#pragma once

#include <functional>

namespace kaleidra::platform {

/// How urgent background work is, most urgent first.
enum class QualityOfService { UserInteractive, UserInitiated, Utility, Background };

/// The main queue (the GUI thread) and the global background queues.
class Dispatcher {
public:
    virtual ~Dispatcher() = default;
    using Task = std::function<void()>;

    /// Runs the task on the main thread after the current event; callable from any thread.
    virtual void async(Task task) = 0;
    /// Runs the task on the main thread once `seconds` have passed on the clock.
    virtual void asyncAfter(double seconds, Task task) = 0;
    /// Runs the task on a background thread at the given urgency; callable from any thread.
    virtual void background(QualityOfService qos, Task task) = 0;
};

} // namespace kaleidra::platform
