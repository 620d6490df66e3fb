#include "platform/qt/QtDispatcher.h"

#include <QCoreApplication>
#include <QTimer>
#include <algorithm>
#include <cmath>

namespace kaleidra::platform {

QtDispatcher::QtDispatcher() {
    interactive_.setMaxThreadCount(2);
    utility_.setMaxThreadCount(2);
}

QtDispatcher::~QtDispatcher() { waitForBackgroundWork(); }

void QtDispatcher::async(Task task) {
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(task), Qt::QueuedConnection);
}

void QtDispatcher::asyncAfter(double seconds, Task task) {
    const int ms = std::isfinite(seconds)
                       ? static_cast<int>(std::lround(std::clamp(seconds, 0.0, 86400.0) * 1000.0))
                       : 0;
    // Hop to the main thread first so that the timer belongs to it.
    async([ms, task = std::move(task)]() mutable {
        QTimer::singleShot(ms, QCoreApplication::instance(), std::move(task));
    });
}

void QtDispatcher::background(QualityOfService qos, Task task) {
    switch (qos) {
    case QualityOfService::UserInteractive:
        interactive_.start(std::move(task), 2);
        break;
    case QualityOfService::UserInitiated:
        interactive_.start(std::move(task), 1);
        break;
    case QualityOfService::Utility:
        utility_.start(std::move(task), 1);
        break;
    case QualityOfService::Background:
        utility_.start(std::move(task), 0);
        break;
    }
}

void QtDispatcher::waitForBackgroundWork() {
    interactive_.waitForDone();
    utility_.waitForDone();
}

} // namespace kaleidra::platform
