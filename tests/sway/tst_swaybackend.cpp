#include "SwayDesktop.h"
#include "platform/ThumbnailSize.h"
#include "platform/sway/SwayBrowserWindows.h"
#include "platform/sway/SwayIpc.h"
#include "platform/sway/SwayWindowControl.h"
#include "platform/sway/SwayWindowServer.h"
#include "platform/sway/SwayWorkspace.h"

#include <QtTest>

using namespace kaleidra::platform;
using namespace kaleidra::platform::sway;
using kaleidra::test::SwayDesktop;

/// The sway backend's services against a real headless sway with real foot windows.
class TestSwayBackend : public QObject {
    Q_OBJECT

    SwayDesktop desktop_;
    SwayApplications apps_;
    std::unique_ptr<SwayWindowServer> server_;

    const WindowListEntry* titled(const std::vector<WindowListEntry>& list, const char* title) {
        for (const auto& e : list)
            if (e.name == QLatin1String(title))
                return &e;
        return nullptr;
    }
    std::vector<WindowListEntry> list() {
        return server_->copyWindowList().value_or(std::vector<WindowListEntry>{});
    }

private slots:
    void initTestCase() {
        QString error;
        QVERIFY2(desktop_.start(&error), qPrintable(error));
        // grim finds the compositor as any program of the session does.
        qputenv("WAYLAND_DISPLAY", desktop_.waylandDisplay().toUtf8());
        qputenv("XDG_RUNTIME_DIR", desktop_.runtimeDir().toUtf8());
        server_ = std::make_unique<SwayWindowServer>(desktop_.socketPath(), apps_);
    }

    void cleanupTestCase() {
        server_.reset();
        desktop_.stop();
    }

    void noSwayNoList() {
        SwayWindowServer nowhere(desktop_.runtimeDir() + QStringLiteral("/no-such.sock"), apps_);
        QVERIFY(!nowhere.copyWindowList());
        QVERIFY(!nowhere.captureWindow(1, QRectF(0, 0, 100, 100)));
    }

    void theListAndThePictures() {
        const pid_t left = desktop_.startFoot(QStringLiteral("Left"));
        QVERIFY(desktop_.waitFor([&] { return titled(list(), "Left"); }, 10000));
        const pid_t right = desktop_.startFoot(QStringLiteral("Right"));
        QVERIFY(desktop_.waitFor([&] { return titled(list(), "Right"); }, 10000));

        auto all = list();
        QCOMPARE(all.size(), std::size_t(2));
        QCOMPARE(all.front().name, std::optional<QString>(QStringLiteral("Right")));
        const auto* l = titled(all, "Left");
        const auto* r = titled(all, "Right");
        QCOMPARE(l->ownerPID, std::optional<std::int32_t>(left));
        QCOMPARE(r->ownerPID, std::optional<std::int32_t>(right));
        // Named as its desktop entry names it.
        QCOMPARE(r->ownerName, std::optional<QString>(QStringLiteral("Foot")));
        // Side by side on the one output, neither minimised.
        QVERIFY(*l->bounds->x < *r->bounds->x);
        QVERIFY(*l->isOnCurrentDesktop && !*l->isMinimized);

        // A picture of a visible window: scaled down to a card, its aspect kept.
        const QRectF bounds(*r->bounds->x, *r->bounds->y, *r->bounds->width, *r->bounds->height);
        QVERIFY(server_->contentChangedSinceCapture(*r->number).value_or(false));
        const auto picture = server_->captureWindow(*r->number, bounds);
        QVERIFY(picture && !picture->isNull());
        QCOMPARE(picture->size(), thumbnailPixelSize(bounds.size(), 1.0));
        QVERIFY(picture->pixelColor(picture->width() / 2, picture->height() / 2).alpha() == 255);
        // Just taken: not again until the interval has passed.
        QVERIFY(!server_->contentChangedSinceCapture(*r->number).value_or(true));

        // Put away in the scratchpad: minimised, off screen, and no new picture.
        SwayIpc ipc(desktop_.socketPath());
        QVERIFY(ipc.runCommand(QStringLiteral("[con_id=%1] move scratchpad").arg(*r->number)));
        QVERIFY(desktop_.waitFor([&] {
            const auto now = list();
            const auto* w = titled(now, "Right");
            return w && *w->isMinimized && !*w->isOnCurrentDesktop;
        }));
        QVERIFY(*titled(list(), "Left")->isOnCurrentDesktop);
        QVERIFY(!server_->captureWindow(*r->number, bounds));
        QCOMPARE(server_->contentChangedSinceCapture(*r->number), std::optional<bool>(false));

        // Shown again, floating over the other: were it one of ours (the overlay), the other's
        // picture would show it, so none is taken.
        QVERIFY(ipc.runCommand(QStringLiteral("[con_id=%1] scratchpad show").arg(*r->number)));
        QVERIFY(desktop_.waitFor([&] {
            const auto now = list();
            const auto* w = titled(now, "Right");
            return w && !*w->isMinimized && *w->isOnCurrentDesktop;
        }));
        const QRectF under(*l->bounds->x, *l->bounds->y, *l->bounds->width, *l->bounds->height);
        SwayWindowServer ours(desktop_.socketPath(), apps_, QStringLiteral("grim"), right);
        QVERIFY(!ours.captureWindow(*l->number, under));
        QVERIFY(server_->captureWindow(*l->number, under));

        desktop_.stopChild(right);
        desktop_.stopChild(left);
    }

    void windowsSteeredByContainer() {
        const pid_t first = desktop_.startFoot(QStringLiteral("First"));
        QVERIFY(desktop_.waitFor([&] { return titled(list(), "First"); }, 10000));
        const pid_t second = desktop_.startFoot(QStringLiteral("Second"));
        QVERIFY(desktop_.waitFor([&] { return titled(list(), "Second"); }, 10000));
        const auto all = list();
        const std::uint32_t one = *titled(all, "First")->number;
        const std::uint32_t two = *titled(all, "Second")->number;
        SwayWindowControl control(desktop_.socketPath());
        const WindowRef w{first, one, QStringLiteral("First")};
        auto minimized = [&] { return titled(list(), "First")->isMinimized; };

        // Only with its own process.
        QVERIFY(!control.activate({second, one, QStringLiteral("First")}));
        // Activated: it has the focus and leads the list.
        QVERIFY(control.activate(w));
        QVERIFY(desktop_.waitFor([&] { return list().front().number == one; }));
        // Minimised and restored.
        QVERIFY(control.setMinimized(w, true));
        QVERIFY(desktop_.waitFor([&] { return minimized() == std::optional(true); }));
        QVERIFY(control.setMinimized(w, false));
        QVERIFY(desktop_.waitFor([&] { return minimized() == std::optional(false); }));
        // Minimised, then activated: back in the layout, with the focus.
        QVERIFY(control.setMinimized(w, true));
        QVERIFY(desktop_.waitFor([&] { return minimized() == std::optional(true); }));
        QVERIFY(control.activate(w));
        QVERIFY(desktop_.waitFor(
            [&] { return minimized() == std::optional(false) && list().front().number == one; }));
        // As the browsers' tabs see them: an application by its listed name, its windows
        // with their titles, focus by container.
        SwayBrowserWindows browsers(desktop_.socketPath(), apps_, control);
        const auto pid = browsers.browserPid(QStringLiteral("Foot"));
        QVERIFY(pid == first || pid == second);
        QVERIFY(!browsers.browserPid(QStringLiteral("Chromium")));
        const auto windows = browsers.windows();
        QVERIFY(windows && windows->size() == 2);
        for (const auto& window : *windows)
            QCOMPARE(window.pid, window.id == one ? first : second);
        QVERIFY(browsers.activate(two));
        QVERIFY(desktop_.waitFor([&] { return browsers.isActive(two); }));
        QVERIFY(!browsers.isActive(one));
        QVERIFY(!browsers.activate(999999));
        // Closed: the program ends; a window that is gone cannot be closed again.
        QVERIFY(control.close({second, two, QStringLiteral("Second")}));
        QVERIFY(desktop_.waitForExit(second, 5000));
        QVERIFY(desktop_.waitFor([&] { return !control.close({second, two, {}}); }));
        desktop_.stopChild(first);
    }

    void applicationsAndActivation() {
        SwayWindowControl control(desktop_.socketPath());
        SwayWorkspace workspace(desktop_.socketPath(), apps_);
        QVERIFY(workspace.start());
        std::vector<Activation> activations;
        int listChanges = 0;
        workspace.observeApplicationActivated(
            [&](const Activation& a) { activations.push_back(a); });
        const ObserverId lists = workspace.observeWindowListChanged([&] { ++listChanges; });

        const pid_t a = desktop_.startFoot(QStringLiteral("App A"));
        QVERIFY(desktop_.waitFor([&] { return titled(list(), "App A"); }, 10000));
        const pid_t b = desktop_.startFoot(QStringLiteral("App B"));
        QVERIFY(desktop_.waitFor([&] { return titled(list(), "App B"); }, 10000));
        QVERIFY(desktop_.waitFor([&] { return listChanges >= 2; }));

        // Each process with a window is an application, as its desktop entry describes it.
        const auto apps = workspace.runningApplications();
        QCOMPARE(apps.size(), std::size_t(2));
        for (const auto& app : apps) {
            QCOMPARE(app.localizedName, std::optional<QString>(QStringLiteral("Foot")));
            QVERIFY(app.location && app.location->endsWith(QLatin1String("foot.desktop")));
        }
        QCOMPARE(workspace.frontmostApplication()->pid, b);

        // Activated by process: the window gets the focus, and the notice names the window.
        activations.clear();
        QVERIFY(control.activateApplication(a));
        QVERIFY(desktop_.waitFor([&] { return !activations.empty(); }));
        QCOMPARE(activations.back().application.pid, a);
        QCOMPARE(activations.back().window, titled(list(), "App A")->number);
        QCOMPARE(workspace.frontmostApplication()->pid, a);
        QVERIFY(!control.activateApplication(999999));

        workspace.removeObserver(lists);
        const int before = listChanges;
        desktop_.stopChild(b);
        desktop_.stopChild(a);
        QTest::qWait(200);
        QCOMPARE(listChanges, before);
    }
};

QTEST_GUILESS_MAIN(TestSwayBackend)
#include "tst_swaybackend.moc"
