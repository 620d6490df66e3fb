/*
 * Holds the one process-wide Platform; install copies into it and current returns it.
 */
#include "platform/Platform.h"

#include <QtGlobal>

namespace kaleidra::platform {

namespace {
Platform& installed() {
    static Platform platform;
    return platform;
}
} // namespace

const Platform& Platform::current() {
    // Checked in debug builds only: the dispatcher stays null until install runs.
    Q_ASSERT_X(installed().dispatcher, "Platform::current", "no platform installed");
    return installed();
}

void Platform::install(const Platform& platform) { installed() = platform; }

} // namespace kaleidra::platform
