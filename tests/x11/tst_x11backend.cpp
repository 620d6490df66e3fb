#include "XDesktop.h"
#include "platform/ThumbnailSize.h"
#include "platform/x11/X11Clients.h"
#include "platform/x11/X11Platform.h"

#include <QGuiApplication>
#include <QtTest>
#include <cstdio>

using namespace kaleidra;
using namespace kaleidra::platform;
using namespace kaleidra::platform::x11;
using kaleidra::test::XDesktop;

namespace {
std::optional<WindowListEntry> entryFor(const std::vector<WindowListEntry>& list,
                                        xcb_window_t window) {
    for (const auto& e : list)
        if (e.number == window)
            return e;
    return std::nullopt;
}

QColor centre(const QImage& image) {
    return image.pixelColor(image.width() / 2, image.height() / 2);
}
} // namespace

class TestX11Backend : public QObject {
    Q_OBJECT

public:
    explicit TestX11Backend(XDesktop& desktop) : desktop_(desktop) {}

private:
    XDesktop& desktop_;
    std::unique_ptr<X11Platform> backend_;

    XDesktop::Client client(const QStringList& options) {
        auto c = desktop_.startClient(options);
        if (!c)
            qFatal("test client did not start");
        return *c;
    }

    bool waitForActive(xcb_window_t window) {
        return desktop_.waitFor([&] { return desktop_.activeWindow() == window; });
    }

    void minimize(xcb_window_t window) {
        desktop_.sendRootMessage(window, "WM_CHANGE_STATE", {3});
        QVERIFY(desktop_.waitFor([&] {
            auto list = backend_->windowServer().copyWindowList(WindowListOption::OnScreenOnly);
            return list && !entryFor(*list, window);
        }));
    }

private slots:
    void initTestCase() {
        backend_ = X11Platform::create();
        QVERIFY(backend_);
    }

    void listIsFrontToBackWithEveryField() {
        const auto a = client({"--title", "Alpha", "--size", "420x310"});
        const auto b = client({"--title", "Beta"});
        const auto c = client({"--title", "Gamma"});
        QVERIFY(waitForActive(c.window));
        auto list = backend_->windowServer().copyWindowList(WindowListOption::All);
        QVERIFY(list);
        std::vector<xcb_window_t> order;
        for (const auto& e : *list)
            if (e.number == a.window || e.number == b.window || e.number == c.window)
                order.push_back(*e.number);
        QCOMPARE(order, (std::vector<xcb_window_t>{c.window, b.window, a.window}));

        const auto alpha = entryFor(*list, a.window);
        QCOMPARE(alpha->name, QStringLiteral("Alpha"));
        QCOMPARE(alpha->ownerPID, a.pid);
        QCOMPARE(alpha->ownerName, QStringLiteral("kaleidra-testclient"));
        QCOMPARE(alpha->layer, 0);
        QVERIFY(!alpha->alpha);
        // The frame includes openbox's decorations around the 420 × 310 client.
        QVERIFY(*alpha->bounds->width >= 420);
        QVERIFY(*alpha->bounds->height > 310);

        // Minimised: listed among all windows, not among those on screen.
        minimize(a.window);
        list = backend_->windowServer().copyWindowList(WindowListOption::All);
        QVERIFY(entryFor(*list, a.window));
    }

    void pidComesFromTheServerNotTheClient() {
        const auto anonymous = client({"--title", "No pid", "--no-pid"});
        auto list = backend_->windowServer().copyWindowList(WindowListOption::All);
        QCOMPARE(entryFor(*list, anonymous.window)->ownerPID, anonymous.pid);
        auto app = backend_->workspace().runningApplication(anonymous.pid);
        QVERIFY(app);
        QCOMPARE(app->activationPolicy, ActivationPolicy::Regular);
    }

    void captureShowsTheWindowNotWhatCoversIt() {
        const auto red = client({"--title", "Red", "--color", "ff0000", "--size", "500x400"});
        const auto blue = client({"--title", "Blue", "--color", "0000ff", "--size", "900x700"});
        QVERIFY(waitForActive(blue.window));
        auto& server = backend_->windowServer();
        auto image = server.captureWindow(red.window, {});
        QVERIFY(image);
        QCOMPARE(image->size(), thumbnailPixelSize({500, 400}, 1.0));
        QCOMPARE(centre(*image), QColor(Qt::red));
        QCOMPARE(image->format(), QImage::Format_RGB888); // opaque: kept without alpha
        auto covering = server.captureWindow(blue.window, {});
        QVERIFY(covering);
        QCOMPARE(covering->size(), thumbnailPixelSize({900, 700}, 1.0)); // scaled down
        QCOMPARE(centre(*covering), QColor(Qt::blue));
        QCOMPARE(server.contentChangedSinceCapture(red.window), false);
        QVERIFY(server.readsThroughSharedMemory());

        // The screen itself, as the overlay's backdrop takes it: the blue window in front.
        const auto rect = desktop_.windowRect(blue.window);
        QVERIFY(rect);
        const QRect area(rect->x + 10, rect->y + 10, rect->width - 20, rect->height - 20);
        auto screen = server.captureScreen(area);
        QVERIFY(screen);
        QCOMPARE(screen->size(), area.size());
        QCOMPARE(centre(*screen), QColor(Qt::blue));
        // Partly off the screen: only the part on it; nothing at all: no picture.
        auto corner = server.captureScreen(QRect(-50, -50, 100, 100));
        QVERIFY(corner);
        QCOMPARE(corner->size(), QSize(50, 50));
        QVERIFY(!server.captureScreen(QRect(-500, -500, 100, 100)));
    }

    void damageTellsWhatChanged() {
        const auto canvas = client({"--title", "Canvas", "--color", "ffffff"});
        auto& server = backend_->windowServer();
        QVERIFY(desktop_.waitFor([&] {
            auto image = server.captureWindow(canvas.window, {});
            return image && centre(*image) == QColor(Qt::white);
        }));
        QCOMPARE(server.contentChangedSinceCapture(canvas.window), false);
        // Another client draws into the window.
        xcb_connection_t* c = desktop_.connection();
        const xcb_gcontext_t gc = xcb_generate_id(c);
        const std::uint32_t black = 0x000000;
        xcb_create_gc(c, gc, canvas.window, XCB_GC_FOREGROUND, &black);
        const xcb_rectangle_t all{0, 0, 2000, 2000};
        xcb_poly_fill_rectangle(c, canvas.window, gc, 1, &all);
        xcb_free_gc(c, gc);
        xcb_flush(c);
        QTRY_COMPARE(server.contentChangedSinceCapture(canvas.window), std::optional(true));
        QCOMPARE(centre(*server.captureWindow(canvas.window, {})), QColor(Qt::black));
        QCOMPARE(server.contentChangedSinceCapture(canvas.window), false);
    }

    void minimisedWindowKeepsItsLastPicture() {
        const auto green = client({"--title", "Green", "--color", "00ff00"});
        auto& server = backend_->windowServer();
        // Its first frame may still be on its way to the screen.
        QVERIFY(desktop_.waitFor([&] {
            auto image = server.captureWindow(green.window, {});
            return image && centre(*image) == QColor(Qt::green);
        }));
        minimize(green.window);
        auto image = server.captureWindow(green.window, {});
        QVERIFY(image);
        QCOMPARE(centre(*image), QColor(Qt::green));
    }

    void focusMinimisedAndOnAnotherDesktop() {
        const auto hidden = client({"--title", "Hidden"});
        const auto away = client({"--title", "Away"});
        minimize(hidden.window);
        auto& ax = backend_->accessibility();
        const UIElement hiddenElement{UIElement::Kind::Window, hidden.pid, hidden.window};
        QCOMPARE(ax.isMinimized(hiddenElement), true);
        QVERIFY(ax.raise(hiddenElement));
        QCOMPARE(desktop_.activeWindow(), hidden.window);
        QCOMPARE(ax.isMinimized(hiddenElement), false);

        // Send "Away" to the second desktop; activating it goes there.
        desktop_.sendRootMessage(away.window, "_NET_WM_DESKTOP", {1, 2});
        QVERIFY(desktop_.waitFor([&] {
            auto list = backend_->windowServer().copyWindowList(WindowListOption::OnScreenOnly);
            return list && !entryFor(*list, away.window);
        }));
        QVERIFY(ax.raise({UIElement::Kind::Window, away.pid, away.window}));
        QCOMPARE(desktop_.activeWindow(), away.window);
        QCOMPARE(desktop_.currentDesktop(), 1u);
        desktop_.sendRootMessage(desktop_.root(), "_NET_CURRENT_DESKTOP", {0, 0});
    }

    void closeEndsTheClient() {
        const auto doomed = client({"--title", "Doomed"});
        auto& ax = backend_->accessibility();
        auto button = ax.closeButton({UIElement::Kind::Window, doomed.pid, doomed.window});
        QVERIFY(button);
        QVERIFY(ax.press(*button));
        QVERIFY(desktop_.waitForExit(doomed.pid, 5000));
        QVERIFY(!ax.closeButton({UIElement::Kind::Window, doomed.pid, doomed.window}));
    }

    void activationIsNotified() {
        const auto first = client({"--title", "First"});
        const auto second = client({"--title", "Second"});
        QVERIFY(waitForActive(second.window));
        QCoreApplication::processEvents();
        std::vector<std::int32_t> activated;
        auto& ws = backend_->workspace();
        const auto id = ws.observeApplicationActivated(
            [&](const RunningApplication& app) { activated.push_back(app.pid); });
        QVERIFY(ws.activate(first.pid, true));
        QTRY_VERIFY(!activated.empty());
        QCOMPARE(activated.back(), first.pid);
        const auto front = ws.frontmostApplication();
        QVERIFY(front);
        QCOMPARE(front->pid, first.pid);
        ws.removeObserver(id);
    }

    void hostileClientsAreSurvived() {
        const auto longTitle = client({"--long-title", "100000"});
        const auto badUtf8 = client({"--title-bytes", "6361666520fffe"}); // "cafe " + invalid UTF-8
        const auto hugeIcon = client({"--title", "Huge icon", "--icon", "1200x1200"});
        const auto badIcon = client({"--title", "Bad icon", "--bad-icon"});
        auto list = backend_->windowServer().copyWindowList(WindowListOption::All);
        QVERIFY(list);
        const auto longEntry = entryFor(*list, longTitle.window);
        QVERIFY(longEntry && longEntry->name->size() <= 16384);
        QCOMPARE(entryFor(*list, badUtf8.window)->name->left(5), QStringLiteral("cafe "));
        for (const auto& c : {hugeIcon, badIcon}) {
            auto app = backend_->workspace().runningApplication(c.pid);
            QVERIFY(app);
            if (app->icon)
                QVERIFY(app->icon->width() <= X11Applications::kMaxIconSide);
        }
        // (openbox replaces a malformed icon with its own default, so an icon may be there.)
        // A window that no longer exists is simply not there.
        QVERIFY(readClients(backend_->connection(), {0x3fffffe}).empty());
        QVERIFY(!backend_->windowServer().captureWindow(0x3fffffe, {}));
    }

    void iconDecoding() {
        // Two sizes: the one nearest above the limit is taken, then scaled down.
        std::vector<std::uint32_t> data{2, 2, 1, 2, 3, 4};
        data.insert(data.end(), {4, 4});
        data.insert(data.end(), 16, 0xff112233u);
        auto icon = decodeNetWmIcon(data, 3);
        QVERIFY(icon);
        QCOMPARE(icon->size(), QSize(3, 3));
        QVERIFY(decodeNetWmIcon(data, 2)->size() == QSize(2, 2));
        QVERIFY(!decodeNetWmIcon({}, 64));
        QVERIFY(!decodeNetWmIcon({5, 5, 1, 2}, 64));  // claims more than it has
        QVERIFY(!decodeNetWmIcon({0, 7, 1}, 64));     // no width
        QVERIFY(!decodeNetWmIcon({70000, 1, 1}, 64)); // absurd size
    }
};

KALEIDRA_X11_TEST_MAIN(TestX11Backend)
#include "tst_x11backend.moc"
