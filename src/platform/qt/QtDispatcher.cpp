#include "platform/qt/QtDispatcher.h"

#include <QTimer>
#include <algorithm>
#include <cmath>

namespace kaleidra::platform {

QtDispatcher::QtDispatcher() : pool_(4) {}

void QtDispatcher::async(Task task) { main_.post(std::move(task)); }

void QtDispatcher::asyncAfter(double seconds, Task task) {
    const double clamped = std::isfinite(seconds) ? std::clamp(seconds, 0.0, 86400.0) : 0.0;
    const int ms = static_cast<int>(std::lround(clamped * 1000.0));
    // Hop to the main thread first so that the timer belongs to it.
    async([this, ms, task = std::move(task)]() mutable {
        QTimer::singleShot(ms, &main_, std::move(task));
    });
}

void QtDispatcher::background(QualityOfService qos, Task task) {
    pool_.start(qos, std::move(task));
}

} // namespace kaleidra::platform
