#pragma once

#include "platform/Dispatcher.h"

#include <QThreadPool>

namespace kaleidra::platform {

/// The main queue is the GUI thread's event loop; background work runs on two thread
/// pools so that a slow utility job (a browser that answers late) never delays the
/// interactive ones (the window list).
class QtDispatcher final : public Dispatcher {
public:
    QtDispatcher();
    ~QtDispatcher() override;

    void async(Task task) override;
    void asyncAfter(double seconds, Task task) override;
    void background(QualityOfService qos, Task task) override;

    /// Blocks until every background task has finished; for an orderly exit.
    void waitForBackgroundWork();

private:
    QThreadPool interactive_;
    QThreadPool utility_;
};

} // namespace kaleidra::platform
