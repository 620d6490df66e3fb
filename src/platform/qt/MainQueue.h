#pragma once

#include "platform/Dispatcher.h"

#include <QObject>
#include <deque>
#include <mutex>

namespace kaleidra::platform {

/// Runs tasks on the thread this object lives on (the GUI thread), posted from any
/// thread, in order. The task passes through a std::mutex, so ThreadSanitizer sees the
/// hand-off that Qt's event queue makes with primitives it cannot see.
class MainQueue : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    void post(Dispatcher::Task task);

private:
    Q_INVOKABLE void runOne();

    std::mutex mutex_;
    std::deque<Dispatcher::Task> tasks_;
};

} // namespace kaleidra::platform
