#include "platform/Platform.h"
#include "platform/fake/FakePlatform.h"
#include "windows/WindowManager.h"

#include <QGuiApplication>
#include <QTimer>
#include <cstdio>

using namespace kaleidra;

namespace {

/// A few made-up windows for the demo desktop.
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

    // Until the desktop backend lands, every run shows the demo desktop of the fake backend.
    platform::fake::FakePlatform fake(platform::fake::FakePlatform::Threading::Real);
    populateDemoDesktop(fake);
    platform::Platform::install(fake.platform());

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
    fake.waitForBackground();
    return code;
}
