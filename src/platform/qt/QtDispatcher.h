#pragma once

#include "platform/Dispatcher.h"
#include "platform/qt/MainQueue.h"
#include "platform/qt/WorkerPool.h"

namespace kaleidra::platform {

/// The main queue is the GUI thread's event loop; background work runs on a small pool
/// that serves the most urgent work first, so a slow utility job (a browser that answers
/// late) never delays an interactive one (the window list). Create it on the GUI thread.
class QtDispatcher final : public Dispatcher {
public:
    QtDispatcher();

    void async(Task task) override;
    void asyncAfter(double seconds, Task task) override;
    void background(QualityOfService qos, Task task) override;

    /// Blocks until every background task has finished; for an orderly exit.
    void waitForBackgroundWork() { pool_.waitForDone(); }

private:
    MainQueue main_;
    WorkerPool pool_;
};

} // namespace kaleidra::platform
