#include "app/AppDelegate.h"
#include "app/SingleInstance.h"
#include "input/HotkeyManager.h"
#include "login/LaunchAtLoginManager.h"
#include "platform/Platform.h"
#include "platform/fake/FakePlatform.h"
#include "platform/x11/X11Platform.h"
#include "switcher/SwitcherViewModel.h"
#include "windows/WindowManager.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QtQml/qqmlextensionplugin.h>
#include <csignal>
#include <cstdio>
#include <memory>

Q_IMPORT_QML_PLUGIN(KaleidraPlugin)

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
    // A write to an X server that has gone away must fail, not kill the process, so that the
    // connection's error is noticed and the application ends with its message.
    std::signal(SIGPIPE, SIG_IGN);
    // The threaded render loop can stall on software OpenGL (a virtual display).
    if (qEnvironmentVariableIsEmpty("QSG_RENDER_LOOP"))
        qputenv("QSG_RENDER_LOOP", "basic");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kaleidra"));
    QApplication::setOrganizationName(QStringLiteral("Kaleidra"));
    QApplication::setQuitOnLastWindowClosed(false);

    QCommandLineParser options;
    options.addOption(
        {QStringLiteral("background"), QStringLiteral("Started at login (no effect).")});
    options.addOption({QStringLiteral("after-restart"),
                       QStringLiteral("Wait for the previous Kaleidra to end.")});
    options.addOption(
        {QStringLiteral("screenshots"),
         QStringLiteral("Save a picture of the overlay into <folder> whenever it opens."),
         QStringLiteral("folder")});
    options.addOption({QStringLiteral("once"), QStringLiteral("List the windows once and end.")});
    options.addOption({QStringLiteral("arrangement"),
                       QStringLiteral("Start with the arrangement <name>."),
                       QStringLiteral("name")});
    options.process(app);

    // One Kaleidra per session, also when several start at the same moment: the lock
    // decides, and every other start hands over and ends. A restart waits for the Kaleidra
    // that started it to end.
    SingleInstance single;
    if (!single.claim(options.isSet(QStringLiteral("after-restart")) ? 5000 : 0)) {
        if (single.handOverToRunning())
            std::printf("Kaleidra is already running: showing its Studio.\n");
        else
            std::fprintf(stderr, "Kaleidra is already running, but does not answer.\n");
        return 0;
    }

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

    auto& windows = WindowManager::shared();
    if (options.isSet(QStringLiteral("once"))) {
        QObject::connect(&windows, &WindowManager::isScanningChanged, &app, [&] {
            if (windows.isScanning())
                return;
            std::printf("Windows, most recent first:\n");
            for (const auto& item : windows.windows())
                std::printf("  %-10s %s\n", qPrintable(item.appName()),
                            qPrintable(item.windowTitle()));
            std::fflush(stdout);
            app.quit();
        });
        const int code = app.exec();
        if (x11)
            x11->dispatcher().waitForBackgroundWork();
        return code;
    }

    SwitcherViewModel::shared().setCurrentStyleText(options.value(QStringLiteral("arrangement")));
    AppDelegate delegate(platform::Platform::current(), windows, HotkeyManager::shared());
    if (options.isSet(QStringLiteral("screenshots")))
        delegate.setScreenshotFolder(options.value(QStringLiteral("screenshots")));
    delegate.start();
    LaunchAtLoginManager::shared();
    single.listen([&delegate] { delegate.showMainWindow(); });

    const int code = app.exec();
    platform::Platform::current().keyboard->releaseKeyboard();
    if (x11)
        x11->dispatcher().waitForBackgroundWork();
    if (demo)
        demo->waitForBackground();
    return code;
}
