// What a refresh costs as the desktop grows, on the main thread and off it.
//
// The fake desktop with N windows (N = 10, 50, 200, 1000) and warm caches (one refresh
// first); then each refresh's off-main-thread pass (list, keep rules, icons and thumbnails
// from the caches) and its main-thread step (MRU order, publication) are run one after the
// other on this thread and timed with its CPU clock. Prints a table; asserts nothing.

#include "platform/fake/FakePlatform.h"
#include "switcher/SoundEffectManager.h"
#include "windows/WindowManager.h"

#include <QGuiApplication>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

using namespace kaleidra;
using platform::fake::FakePlatform;

namespace {
double threadCpuMicroseconds() {
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e6 + double(t.tv_nsec) / 1e3;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}
} // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv); // images and the main queue
    FakePlatform sounds;
    platform::Platform::install(sounds.platform());
    const int refreshes = 30;
    std::printf("Refresh with warm caches, fake desktop, median of %d refreshes (CPU time of "
                "this thread)\n",
                refreshes);
    std::printf("%8s | %14s %12s | %14s %12s\n", "windows", "off-main µs", "per window", "main µs",
                "per window");
    for (int n : {10, 50, 200, 1000}) {
        FakePlatform fake; // manual queues: this thread runs both sides, one after the other
        for (int i = 1; i <= n; ++i)
            fake.addAppWindow(1000 + i % 40, QStringLiteral("App%1").arg(i % 40),
                              static_cast<std::uint32_t>(i), QStringLiteral("Window %1").arg(i),
                              {double(i % 30) * 20, double(i % 20) * 20, 900, 600});
        WindowManager manager(fake.platform(), SoundEffectManager::shared());
        fake.drain(); // the first refresh fills the caches
        std::vector<double> background, main;
        for (int r = 0; r < refreshes; ++r) {
            // Something changed since the last pass: another window is in front.
            fake.raiseWindow(static_cast<std::uint32_t>(1 + r % n));
            manager.refreshWindows(false);
            const double t0 = threadCpuMicroseconds();
            fake.runBackground();
            const double t1 = threadCpuMicroseconds();
            fake.runMain();
            const double t2 = threadCpuMicroseconds();
            background.push_back(t1 - t0);
            main.push_back(t2 - t1);
            fake.drain();
        }
        if (manager.count() != n) {
            std::fprintf(stderr, "listed %d of %d windows\n", manager.count(), n);
            return 1;
        }
        const double b = median(background), m = median(main);
        std::printf("%8d | %14.0f %12.2f | %14.0f %12.2f\n", n, b, b / n, m, m / n);
    }
    return 0;
}
