#pragma once

#include "platform/Dispatcher.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace kaleidra::platform {

/// Background threads that run tasks by urgency, most urgent first, oldest first within an
/// urgency. Built on std::thread and std::mutex rather than QThreadPool so that every
/// hand-off between threads is visible to ThreadSanitizer.
class WorkerPool {
public:
    explicit WorkerPool(int threads);
    /// Finishes the tasks already queued, then stops the threads.
    ~WorkerPool();

    void start(QualityOfService qos, Dispatcher::Task task);
    /// Blocks until no task is queued or running.
    void waitForDone();

private:
    void work();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::deque<Dispatcher::Task> queues_[4]; // by QualityOfService
    int running_ = 0;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

} // namespace kaleidra::platform
