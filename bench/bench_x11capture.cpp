// How much a window picture and a window-list copy cost on a real X server.
//
// Starts a private desktop (Xvfb + openbox), opens one 1920×1080 window and 50 ordinary
// ones, then times captureWindow on the big one and copyWindowList over all of them.
// Prints medians and 95th percentiles; asserts nothing.

#include "XDesktop.h"
#include "platform/x11/X11Backend.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <algorithm>
#include <cstdio>
#include <vector>

using namespace kaleidra;
using namespace kaleidra::platform;

namespace {
struct Stats {
    double median;
    double p95;
};

template <typename F> Stats measure(int runs, F work) {
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        work();
        ms.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    return {ms[ms.size() / 2], ms[std::min(ms.size() - 1, ms.size() * 95 / 100)]};
}
} // namespace

int main(int argc, char** argv) {
    test::XDesktop desktop;
    QString error;
    if (!desktop.start(&error, 1, {2560, 1440})) {
        std::fprintf(stderr, "no desktop: %s\n", qPrintable(error));
        return 1;
    }
    qputenv("QT_QPA_PLATFORM", "xcb");
    QGuiApplication app(argc, argv);
    auto backend = x11::X11Backend::create();
    if (!backend)
        return 1;

    const auto big = desktop.startClient({"--title", "Big", "--size", "1920x1080"});
    for (int i = 0; i < 49; ++i)
        desktop.startClient({"--title", QStringLiteral("Window %1").arg(i), "--size", "640x400"});
    if (!big)
        return 1;
    auto& server = backend->windowServer();
    server.captureWindow(big->window, {}); // warm up: extensions, formats, shared memory

    const Stats capture = measure(200, [&] { server.captureWindow(big->window, {}); });
    std::size_t listed = 0;
    const Stats list = measure(200, [&] { listed = server.copyWindowList()->size(); });

    std::printf("X11 backend on Xvfb + openbox (%s)\n", server.readsThroughSharedMemory()
                                                            ? "pictures read through MIT-SHM"
                                                            : "pictures read with GetImage");
    std::printf("%-44s %10s %10s\n", "operation", "median ms", "p95 ms");
    std::printf("%-44s %10.3f %10.3f\n", "capture of a 1920x1080 window (to 696x392)",
                capture.median, capture.p95);
    std::printf("%-44s %10.3f %10.3f\n",
                qPrintable(QStringLiteral("window-list copy, %1 windows").arg(listed)), list.median,
                list.p95);
    return 0;
}
