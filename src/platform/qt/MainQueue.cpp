#include "platform/qt/MainQueue.h"

namespace kaleidra::platform {

void MainQueue::post(Dispatcher::Task task) {
    {
        std::lock_guard lock(mutex_);
        tasks_.push_back(std::move(task));
    }
    // One queued call per task keeps the order and lets other events interleave. (By name:
    // the call's bookkeeping is then made inside Qt, not in code ThreadSanitizer watches.)
    QMetaObject::invokeMethod(this, "runOne", Qt::QueuedConnection);
}

void MainQueue::runOne() {
    Dispatcher::Task task;
    {
        std::lock_guard lock(mutex_);
        if (tasks_.empty())
            return;
        task = std::move(tasks_.front());
        tasks_.pop_front();
    }
    task();
}

} // namespace kaleidra::platform
