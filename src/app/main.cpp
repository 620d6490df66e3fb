#include "platform/Platform.h"
#include "platform/fake/FakePlatform.h"
#include "platform/x11/X11Platform.h"
#include "windows/WindowManager.h"

#include <QGuiApplication>
#include <QTimer>
#include <cstdio>
#include <memory>

using namespace kaleidra;

namespace {

/// A few made-up windows for the demo desktop, used where no real desktop is available.
void populateDemoDesktop(platform::fake::FakePlatform& fake) {
    fake.addAppWindow(2101, QStringLiteral("Terminal"), 0x400001, QStringLiteral("~/src — zsh"),
                      {80, 60, 1100, 700});
    fake.addAppWindow(2102, QStringLiteral("Files"), 0x500001, QStringLiteral("Downloads"),
                      {200, 140, 1000, 680});
    fake.addAppWindow(2103, QStringLiteral("Editor"), 0x600001,
                      QStringLiteral("WindowManager.cpp — kaleidra"), {120, 90, 1400, 900});
    fake.addAppWindow(2104, QStringLiteral("Browser"), 0x700001,
                      QStringLiteral("Release notes — Browser"), {60, 40, 1280, 800});
}

} // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("Kaleidra"));
    QGuiApplication::setOrganizationName(QStringLiteral("Kaleidra"));

    // The backend is chosen at run time: the real desktop on X11, else the demo desktop.
    std::unique_ptr<platform::x11::X11Platform> x11;
    std::unique_ptr<platform::fake::FakePlatform> demo;
    if (QGuiApplication::platformName() == QLatin1String("xcb"))
        x11 = platform::x11::X11Platform::create();
    if (x11) {
        platform::Platform::install(x11->platform());
    } else {
        demo = std::make_unique<platform::fake::FakePlatform>(
            platform::fake::FakePlatform::Threading::Real);
        populateDemoDesktop(*demo);
        platform::Platform::install(demo->platform());
    }

    std::printf("Kaleidra started.\n");
    std::fflush(stdout);

    auto& manager = WindowManager::shared();
    QObject::connect(&manager, &WindowManager::windowsChanged, &app, [&] {
        std::printf("Windows, most recent first:\n");
        for (const auto& item : manager.windows())
            std::printf("  %-10s %s\n", qPrintable(item.appName()), qPrintable(item.windowTitle()));
        std::fflush(stdout);
    });
    if (app.arguments().contains(QStringLiteral("--once")))
        QObject::connect(&manager, &WindowManager::isScanningChanged, &app, [&] {
            if (!manager.isScanning())
                QTimer::singleShot(0, &app, &QCoreApplication::quit);
        });
    const int code = app.exec();
    if (x11)
        x11->dispatcher().waitForBackgroundWork();
    if (demo)
        demo->waitForBackground();
    return code;
}
