/*
 * Runs tasks on a fixed set of threads that share one mutex and four queues indexed by
 * QualityOfService. Each thread takes from the lowest-indexed non-empty queue, so the enum's order
 * decides which work goes first. running_ counts tasks in progress, so waitForDone can wait until
 * the queues are empty and nothing runs. After the destructor sets stopping_, threads keep
 * draining the queues and exit only once all are empty.
 */
#include "platform/qt/WorkerPool.h"

namespace kaleidra::platform {

WorkerPool::WorkerPool(int threads) {
    for (int i = 0; i < threads; ++i)
        threads_.emplace_back([this] { work(); });
}

WorkerPool::~WorkerPool() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (auto& t : threads_)
        t.join();
}

void WorkerPool::start(QualityOfService qos, Dispatcher::Task task) {
    {
        std::lock_guard lock(mutex_);
        // The enum's value indexes the array, so it has to lie between 0 and 3.
        queues_[static_cast<int>(qos)].push_back(std::move(task));
    }
    wake_.notify_one();
}

void WorkerPool::waitForDone() {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [this] {
        if (running_ > 0)
            return false;
        for (const auto& q : queues_)
            if (!q.empty())
                return false;
        return true;
    });
}

void WorkerPool::work() {
    std::unique_lock lock(mutex_);
    for (;;) {
        std::deque<Dispatcher::Task>* queue = nullptr;
        // The predicate also records which queue to take from, the lowest index first.
        wake_.wait(lock, [&] {
            for (auto& q : queues_)
                if (!q.empty()) {
                    queue = &q;
                    return true;
                }
            return stopping_;
        });
        if (!queue)
            return; // stopping, and nothing left to do
        Dispatcher::Task task = std::move(queue->front());
        queue->pop_front();
        ++running_;
        // The lock is released while the task runs so that other workers and start are not
        // blocked, and a task may itself call start.
        lock.unlock();
        task();
        task = nullptr; // captures die off the lock too
        lock.lock();
        --running_;
        // Wakes waitForDone after every task so that it checks the queues again.
        idle_.notify_all();
    }
}

} // namespace kaleidra::platform
