/*
 * Tests X11Backend against a live X desktop driven by XDesktop. Each test starts short-lived
 * client processes with command-line options, waits for the window manager to settle, and then
 * checks the window list, window capture, window control, workspace notifications, and how titles
 * and icons are decoded. A single backend is made in initTestCase and shared by every slot, so
 * windows left by earlier tests are still listed. Tests therefore pick out their own windows by
 * number through entryFor. X requests and window-manager reactions arrive asynchronously, so
 * results are polled with desktop_.waitFor or the QTRY_ macros rather than read once.
 */
#include "XDesktop.h"
#include "platform/ThumbnailSize.h"
#include "platform/x11/X11Backend.h"
#include "platform/x11/X11Clients.h"

#include <QGuiApplication>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>
#include <cstdio>
#include <set>
#include <sys/wait.h>

using namespace kaleidra;
using namespace kaleidra::platform;
using namespace kaleidra::platform::x11;
using kaleidra::test::XDesktop;

namespace {
// Linear search for the first entry whose number equals the window; returns nullopt when the
// window is absent, so callers can test for a window having vanished.
std::optional<WindowListEntry> entryFor(const std::vector<WindowListEntry>& list,
                                        xcb_window_t window) {
    for (const auto& e : list)
        if (e.number == window)
            return e;
    return std::nullopt;
}

// Samples the middle pixel using integer division, e.g. (250, 200) for a 500 × 400 image, so
// decorations or borders at the edges do not affect colour checks.
QColor centre(const QImage& image) {
    return image.pixelColor(image.width() / 2, image.height() / 2);
}
} // namespace

class TestX11Backend : public QObject {
    Q_OBJECT

public:
    // The desktop is held by reference, so the XDesktop passed in must outlive this test object.
    explicit TestX11Backend(XDesktop& desktop) : desktop_(desktop) {}

private:
    XDesktop& desktop_;
    // Created once in initTestCase and reused by every test, so window state such as minimised or
    // closed windows carries over between tests.
    std::unique_ptr<X11Backend> backend_;

    // A client that fails to start aborts the whole run through qFatal instead of failing one
    // test, since nothing after it could proceed.
    XDesktop::Client client(const QStringList& options) {
        auto c = desktop_.startClient(options);
        if (!c)
            qFatal("test client did not start");
        return *c;
    }

    // Polls until the desktop reports this window as active, covering the delay before the window
    // manager focuses a newly mapped client.
    bool waitForActive(xcb_window_t window) {
        return desktop_.waitFor([&] { return desktop_.activeWindow() == window; });
    }

    /// The second window of a client started with --twin.
    xcb_window_t twinOf(const XDesktop::Client& c) {
        // The twin's id arrives on the client's output as a decimal line "twin <id>", so output is
        // accumulated until such a line has been read.
        QByteArray out;
        desktop_.waitFor([&] {
            out += desktop_.readOutput(c);
            return out.contains('\n') && out.contains("twin ");
        });
        // The id starts five characters after the match, past "twin ", and runs to the newline;
        // e.g. "twin 4194310\n" yields 4194310.
        const qsizetype at = out.indexOf("twin ");
        if (at < 0)
            qFatal("no twin window");
        const auto id = static_cast<xcb_window_t>(out.mid(at + 5).split('\n').front().toULong());
        // Waits until the window manager manages the twin, so it can be activated or listed
        // straight away.
        desktop_.waitFor([&] {
            const auto managed = desktop_.managedClients();
            return std::find(managed.begin(), managed.end(), id) != managed.end();
        });
        return id;
    }

    // Sends WM_CHANGE_STATE with 3, the ICCCM IconicState, then polls the backend's own list until
    // it reports the window minimised. A failed QVERIFY here returns only from this helper, not
    // from the calling test.
    void minimize(xcb_window_t window) {
        desktop_.sendRootMessage(window, "WM_CHANGE_STATE", {3});
        QVERIFY(desktop_.waitFor([&] {
            auto list = backend_->windowServer().copyWindowList();
            const auto entry = list ? entryFor(*list, window) : std::nullopt;
            return entry && entry->isMinimized == std::optional(true);
        }));
    }

private slots:
    // Every later slot dereferences backend_, so creation must succeed here.
    void initTestCase() {
        backend_ = X11Backend::create();
        QVERIFY(backend_);
    }

    // Stacking order is checked only among this test's three windows, because windows from other
    // tests may sit between them.
    void listIsFrontToBackWithEveryField() {
        const auto a = client({"--title", "Alpha", "--size", "420x310"});
        const auto b = client({"--title", "Beta"});
        const auto c = client({"--title", "Gamma"});
        QVERIFY(waitForActive(c.window));
        auto list = backend_->windowServer().copyWindowList();
        QVERIFY(list);
        std::vector<xcb_window_t> order;
        for (const auto& e : *list)
            if (e.number == a.window || e.number == b.window || e.number == c.window)
                order.push_back(*e.number);
        // Each newly started client goes on top, so the expected front-to-back order is the
        // reverse of creation: Gamma, Beta, Alpha.
        QCOMPARE(order, (std::vector<xcb_window_t>{c.window, b.window, a.window}));

        const auto alpha = entryFor(*list, a.window);
        QCOMPARE(alpha->name, QStringLiteral("Alpha"));
        QCOMPARE(alpha->ownerPID, a.pid);
        QCOMPARE(alpha->ownerName, QStringLiteral("kaleidra-testclient"));
        QCOMPARE(alpha->kind, WindowKind::Ordinary);
        QVERIFY(!alpha->alpha);
        // The frame includes openbox's decorations around the 420 × 310 client.
        QVERIFY(*alpha->bounds->width >= 420);
        QVERIFY(*alpha->bounds->height > 310);

        // Minimised: listed among all windows, not among those on screen.
        minimize(a.window);
        // The list is fetched again after minimising, because entries are copies taken at the time
        // of the call.
        list = backend_->windowServer().copyWindowList();
        QVERIFY(entryFor(*list, a.window));
    }

    // The client is started with --no-pid, yet its entry must still carry the pid of the spawned
    // process.
    void pidComesFromTheServerNotTheClient() {
        const auto anonymous = client({"--title", "No pid", "--no-pid"});
        auto list = backend_->windowServer().copyWindowList();
        QCOMPARE(entryFor(*list, anonymous.window)->ownerPID, anonymous.pid);
        // The same pid must also resolve to a running application with a regular activation
        // policy.
        auto app = backend_->workspace().runningApplication(anonymous.pid);
        QVERIFY(app);
        QCOMPARE(app->activationPolicy, ActivationPolicy::Regular);
    }

    // Blue is larger and started later, so it is active and at least partly over Red; Red's
    // capture must still show red at its centre.
    void captureShowsTheWindowNotWhatCoversIt() {
        const auto red = client({"--title", "Red", "--color", "ff0000", "--size", "500x400"});
        const auto blue = client({"--title", "Blue", "--color", "0000ff", "--size", "900x700"});
        QVERIFY(waitForActive(blue.window));
        auto& server = backend_->windowServer();
        auto image = server.captureWindow(red.window, {});
        QVERIFY(image);
        // The expected size comes from thumbnailPixelSize at scale 1.0, the same rule the backend
        // applies to the 500 × 400 client.
        QCOMPARE(image->size(), thumbnailPixelSize({500, 400}, 1.0));
        QCOMPARE(centre(*image), QColor(Qt::red));
        QCOMPARE(image->format(), QImage::Format_RGB888); // opaque: kept without alpha
        auto covering = server.captureWindow(blue.window, {});
        QVERIFY(covering);
        QCOMPARE(covering->size(), thumbnailPixelSize({900, 700}, 1.0)); // scaled down
        QCOMPARE(centre(*covering), QColor(Qt::blue));
        // A capture has just been taken and nothing was drawn since, so no change is reported.
        QCOMPARE(server.contentChangedSinceCapture(red.window), false);
        QVERIFY(server.readsThroughSharedMemory());
    }

    // Draws into the window from a separate connection and checks that the backend's change flag
    // turns true and is cleared again by the next capture.
    void damageTellsWhatChanged() {
        const auto canvas = client({"--title", "Canvas", "--color", "ffffff"});
        auto& server = backend_->windowServer();
        // Polling until the capture is white also makes sure the last capture matches the window,
        // so the change flag starts out false.
        QVERIFY(desktop_.waitFor([&] {
            auto image = server.captureWindow(canvas.window, {});
            return image && centre(*image) == QColor(Qt::white);
        }));
        QCOMPARE(server.contentChangedSinceCapture(canvas.window), false);
        // Another client draws into the window.
        xcb_connection_t* c = desktop_.connection();
        // A graphics context with foreground 0 draws black. It is freed after use, and the flush
        // sends the requests to the server.
        const xcb_gcontext_t gc = xcb_generate_id(c);
        const std::uint32_t black = 0x000000;
        xcb_create_gc(c, gc, canvas.window, XCB_GC_FOREGROUND, &black);
        // A 2000 × 2000 rectangle from the origin is clipped to the window, so it covers the whole
        // client whatever its size.
        const xcb_rectangle_t all{0, 0, 2000, 2000};
        xcb_poly_fill_rectangle(c, canvas.window, gc, 1, &all);
        xcb_free_gc(c, gc);
        xcb_flush(c);
        // Damage arrives asynchronously, so the flag is polled until it becomes true.
        QTRY_COMPARE(server.contentChangedSinceCapture(canvas.window), std::optional(true));
        QCOMPARE(centre(*server.captureWindow(canvas.window, {})), QColor(Qt::black));
        QCOMPARE(server.contentChangedSinceCapture(canvas.window), false);
    }

    // After minimising, the window is no longer on screen, yet the capture must still return the
    // last green frame.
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
        auto& control = backend_->windowControl();
        // Reads the minimised state fresh from the backend on each call; it yields nullopt when
        // the window or the field is missing, so QTRY_COMPARE keeps retrying.
        auto minimized = [&](xcb_window_t w) {
            const auto list = backend_->windowServer().copyWindowList();
            const auto entry = list ? entryFor(*list, w) : std::nullopt;
            return entry ? entry->isMinimized : std::nullopt;
        };
        QCOMPARE(minimized(hidden.window), true);
        // The window alone: restored and active in one operation.
        QVERIFY(control.activate({hidden.pid, hidden.window, "Hidden"}));
        QTRY_COMPARE(desktop_.activeWindow(), hidden.window);
        QTRY_COMPARE(minimized(hidden.window), false);
        // Minimised and restored again, without activating anything on the way.
        QVERIFY(control.setMinimized({hidden.pid, hidden.window, "Hidden"}, true));
        QTRY_COMPARE(minimized(hidden.window), true);
        QVERIFY(control.setMinimized({hidden.pid, hidden.window, "Hidden"}, false));
        QTRY_COMPARE(minimized(hidden.window), false);

        // Send "Away" to the second desktop; activating it goes there.
        desktop_.sendRootMessage(away.window, "_NET_WM_DESKTOP", {1, 2});
        // Waits until the backend sees the window as off the current desktop, so activation has to
        // switch desktops.
        QVERIFY(desktop_.waitFor([&] {
            auto list = backend_->windowServer().copyWindowList();
            const auto entry = list ? entryFor(*list, away.window) : std::nullopt;
            return entry && entry->isOnCurrentDesktop == std::optional(false);
        }));
        QVERIFY(control.activate({away.pid, away.window, "Away"}));
        QTRY_COMPARE(desktop_.activeWindow(), away.window);
        QCOMPARE(desktop_.currentDesktop(), 1u);
        // Returns to the first desktop so that windows from later tests are shown on the current
        // desktop.
        desktop_.sendRootMessage(desktop_.root(), "_NET_CURRENT_DESKTOP", {0, 0});
    }

    void closeEndsTheClient() {
        const auto doomed = client({"--title", "Doomed"});
        auto& control = backend_->windowControl();
        // close returns true when the request was sent; the effect is checked by waiting up to
        // 5000 ms for the process to exit.
        QVERIFY(control.close({doomed.pid, doomed.window, "Doomed"}));
        QVERIFY(desktop_.waitForExit(doomed.pid, 5000));
        // Polled because the window may stay listed briefly after its process has exited; once it
        // is gone, close must report false.
        QTRY_VERIFY(!control.close({doomed.pid, doomed.window, "Doomed"})); // gone: false
    }

    void activationIsNotified() {
        const auto first = client({"--title", "First"});
        // The second client opens two windows. Its twin, which is activated last, is waited for so
        // that focus is settled before observing starts.
        const auto second = client({"--title", "Second", "--twin", "00ff00"});
        const auto twin = twinOf(second);
        QVERIFY(waitForActive(twin));
        // Delivers any pending activation events before the observer is registered, so that
        // activated records only what follows.
        QCoreApplication::processEvents();
        std::vector<std::pair<std::int32_t, std::optional<std::uint32_t>>> activated;
        auto& ws = backend_->workspace();
        // The callback writes into locals by reference, so the observer is removed before the
        // function returns.
        const auto id = ws.observeApplicationActivated(
            [&](const Activation& a) { activated.emplace_back(a.application.pid, a.window); });
        QVERIFY(backend_->windowControl().activateApplication(first.pid));
        QTRY_VERIFY(!activated.empty());
        QCOMPARE(activated.back().first, first.pid);
        // The notice names the exact window that became active, not only the application.
        QCOMPARE(activated.back().second, std::optional<std::uint32_t>(first.window));
        const auto front = ws.frontmostApplication();
        QVERIFY(front);
        QCOMPARE(front->pid, first.pid);
        // Another window of one process is a notice of its own, naming that window.
        for (const xcb_window_t w : {second.window, twin}) {
            // EWMH _NET_ACTIVE_WINDOW with source indication 2; each of the second client's
            // windows must produce its own notice naming that window under the same pid.
            desktop_.sendRootMessage(w, "_NET_ACTIVE_WINDOW", {2, 0, 0});
            QTRY_COMPARE(activated.back().second, std::optional<std::uint32_t>(w));
            QCOMPARE(activated.back().first, second.pid);
        }
        ws.removeObserver(id);
    }

    void windowListChangesAreNotified() {
        int changes = 0;
        auto& ws = backend_->workspace();
        const auto id = ws.observeWindowListChanged([&] { ++changes; });
        const auto c = client({"--title", "Comes and goes"});
        QTRY_VERIFY(changes > 0);
        // Reset after the window appears, so that the next wait counts only notices caused by its
        // removal.
        changes = 0;
        ::kill(c.pid, SIGTERM);
        QVERIFY(desktop_.waitForExit(c.pid, 5000));
        QTRY_VERIFY(changes > 0);
        ws.removeObserver(id);
    }

    void windowsOfOneProcessAreAddressedByNumber() {
        // Two windows of one process with one title: only the number tells them apart.
        const auto red = client({"--title", "Same", "--color", "ff0000", "--twin", "0000ff"});
        const xcb_window_t blue = twinOf(red);
        auto& control = backend_->windowControl();
        const WindowRef redRef{red.pid, red.window, "Same"};
        const WindowRef blueRef{red.pid, blue, "Same"};
        // The pid does not own this window, so activation is refused.
        QVERIFY(!control.activate({red.pid + 1, red.window, "Same"})); // not that process's
        // Per the test's own comment, no window has this number, so activation fails.
        QVERIFY(!control.activate({red.pid, 0x3fffffe, "Same"}));      // no such window

        QVERIFY(control.activate(redRef));
        QTRY_COMPARE(desktop_.activeWindow(), red.window);
        QVERIFY(control.activate(blueRef));
        QTRY_COMPARE(desktop_.activeWindow(), blue);

        // Closing the red one leaves the blue one, and the process.
        QVERIFY(control.close(redRef));
        // Polled until the red window leaves the list; closing it must not end the process that
        // owns both windows.
        QTRY_VERIFY(!entryFor(*backend_->windowServer().copyWindowList(), red.window));
        QVERIFY(!control.close(redRef)); // gone: nothing else is closed in its place
        QVERIFY(entryFor(*backend_->windowServer().copyWindowList(), blue));
        // waitpid with WNOHANG returns 0 while the child is still running, confirming the process
        // outlived its closed window.
        QCOMPARE(::waitpid(red.pid, nullptr, WNOHANG), 0);
    }

    // Each row gives client options that set the title's bytes and property type, and the text the
    // backend must decode.
    void titlesAreDecodedByTheirType_data() {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QString>("title");
        // (The client stores the title's bytes as given, under the type given.)
        QTest::newRow("WM_NAME STRING is Latin-1")
            << QStringList{"--no-net-name", "--title-bytes", "436166e920e0206c61206d6572"}
            << QStringLiteral("Café à la mer");
        QTest::newRow("WM_NAME UTF8_STRING")
            << QStringList{"--no-net-name", "--wm-name-type", "UTF8_STRING", "--title",
                           "Ελληνικά — τίτλος"}
            << QStringLiteral("Ελληνικά — τίτλος");
        // ESC - L: ISO 8859-5 in the right half; ESC % G … ESC % @: a UTF-8 stretch.
        QTest::newRow("WM_NAME COMPOUND_TEXT")
            << QStringList{"--no-net-name", "--wm-name-type", "COMPOUND_TEXT", "--title-bytes",
                           "1b2d4cbfe0d8d2d5e2201b2547e280941b2540"}
            << QStringLiteral("Привет —");
        // When both are set, _NET_WM_NAME wins over the WM_NAME given by --title.
        QTest::newRow("_NET_WM_NAME first")
            << QStringList{"--net-name-bytes", "e697a5e69cace8aa9e", "--title", "Latin"}
            << QStringLiteral("日本語");
        // A truncated UTF-8 sequence at the end must become U+FFFD rather than dropping the title.
        QTest::newRow("invalid UTF-8 is replaced")
            << QStringList{"--net-name-bytes", "6f6bc3", "--title", "x"}
            << QStringLiteral("ok\uFFFD");
        // An empty _NET_WM_NAME does not count as a title; WM_NAME is used instead.
        QTest::newRow("empty _NET_WM_NAME falls back")
            << QStringList{"--net-name-bytes", "", "--title", "Fallback"}
            << QStringLiteral("Fallback");
    }

    void titlesAreDecodedByTheirType() {
        QFETCH(QStringList, options);
        QFETCH(QString, title);
        const auto c = client(options);
        auto list = backend_->windowServer().copyWindowList();
        QVERIFY(list);
        // The list is read once without polling, so the name must already be available after
        // client() returns.
        QCOMPARE(entryFor(*list, c.window)->name, title);
        ::kill(c.pid, SIGTERM);
        desktop_.waitForExit(c.pid, 5000);
    }

    void xtermTitlesInSeveralScripts() {
        // xterm names its window through libX11: COMPOUND_TEXT for what Latin-1 cannot hold.
        const QStringList titles{QStringLiteral("Привет, мир"),   QStringLiteral("Καλημέρα κόσμε"),
                                 QStringLiteral("مرحبا بالعالم"), QStringLiteral("こんにちは世界"),
                                 QStringLiteral("build — done"),  QStringLiteral("naïve café")};
        // With LC_ALL=C.UTF-8, xterm reads the -T argument as UTF-8.
        std::vector<pid_t> terms;
        for (const auto& t : titles)
            terms.push_back(desktop_.spawn({QStringLiteral("env"), QStringLiteral("LC_ALL=C.UTF-8"),
                                            QStringLiteral("xterm"), QStringLiteral("-T"), t}));
        QStringList seen;
        // Names are gathered afresh on each poll from windows owned by the spawned terminals,
        // until one name per title is seen or 20 s pass.
        QVERIFY(desktop_.waitFor(
            [&] {
                seen.clear();
                auto list = backend_->windowServer().copyWindowList();
                if (list)
                    for (const auto& e : *list)
                        if (e.ownerPID &&
                            std::find(terms.begin(), terms.end(), *e.ownerPID) != terms.end())
                            seen << e.name.value_or(QString());
                return seen.size() == titles.size();
            },
            20000));
        for (const auto& t : titles)
            QVERIFY2(seen.contains(t), qPrintable(seen.join(QStringLiteral(" | "))));
        for (pid_t p : terms) {
            ::kill(p, SIGTERM);
            desktop_.waitForExit(p, 5000);
        }
    }

    void browsersGoByTheNamesOfTheirTabs() {
        // Debian's Chromium calls itself "Chromium Web Browser" in its desktop entry; its
        // windows carry the name its tabs do, so that the front browser's tabs sit after it.
        const auto browser = client({"--title", "Docs - Chromium", "--class", "chromium"});
        auto list = backend_->windowServer().copyWindowList();
        QVERIFY(list);
        QCOMPARE(entryFor(*list, browser.window)->ownerName, QStringLiteral("Chromium"));
        auto app = backend_->workspace().runningApplication(browser.pid);
        QVERIFY(app);
        QCOMPARE(app->localizedName, QStringLiteral("Chromium"));
        QCOMPARE(app->applicationId, QStringLiteral("chromium"));
    }

    void classicXApplicationsShowTheirOwnIcons() {
        // Xt programs give no _NET_WM_ICON: their icon is the WM_HINTS pixmap and mask.
        const QStringList programs{QStringLiteral("xterm"), QStringLiteral("xclock"),
                                   QStringLiteral("xlogo"), QStringLiteral("xterm")};
        std::vector<pid_t> pids;
        for (const auto& p : programs)
            pids.push_back(desktop_.spawn({p}));
        // Polls until each spawned pid owns a listed window, counting entries, for up to 20 s.
        QVERIFY(desktop_.waitFor(
            [&] {
                auto list = backend_->windowServer().copyWindowList();
                int found = 0;
                if (list)
                    for (const auto& e : *list)
                        if (e.ownerPID &&
                            std::find(pids.begin(), pids.end(), *e.ownerPID) != pids.end())
                            ++found;
                return found == int(pids.size());
            },
            20000));
        std::vector<QImage> icons;
        for (std::size_t i = 0; i < pids.size(); ++i) {
            auto app = backend_->workspace().runningApplication(pids[i]);
            QVERIFY2(app && app->icon, qPrintable(programs[int(i)]));
            const QImage& icon = *app->icon;
            // Icon sides must lie between 16 and the backend's kMaxIconSide.
            QVERIFY(icon.width() >= 16 && icon.width() <= X11Applications::kMaxIconSide);
            // A picture, not a blank: at least two colours, some of it opaque.
            std::set<QRgb> colours;
            for (int y = 0; y < icon.height(); ++y)
                for (int x = 0; x < icon.width(); ++x)
                    colours.insert(icon.pixel(x, y));
            QVERIFY2(colours.size() >= 2, qPrintable(programs[int(i)]));
            icons.push_back(icon);
        }
        // One icon per application: both xterms show the very same picture.
        QCOMPARE(icons[3].cacheKey(), icons[0].cacheKey());
        QVERIFY(icons[1].cacheKey() != icons[0].cacheKey());
        for (pid_t p : pids) {
            ::kill(p, SIGTERM);
            desktop_.waitForExit(p, 5000);
        }
    }

    void themeIconsByName() {
        // The desktop entry's Icon= through the themes: xterm's "mini.xterm" is a hicolor SVG,
        // drawn at the size asked for.
        auto xterm = DesktopEntries::loadIcon(QStringLiteral("mini.xterm"), 64);
        QVERIFY(xterm);
        QCOMPARE(xterm->size(), QSize(64, 64));
        // Sized variants in a pixmaps folder ("name_WxH"): the largest.
        QTemporaryDir data;
        QVERIFY(QDir().mkpath(data.path() + "/pixmaps"));
        // Sizes are written out of order, so the pick cannot depend on the order files are found
        // in.
        for (int side : {16, 48, 32}) {
            QImage image(side, side, QImage::Format_ARGB32);
            image.fill(Qt::red);
            QVERIFY(image.save(data.path() +
                               QStringLiteral("/pixmaps/sized-demo_%1x%1.png").arg(side)));
        }
        const QByteArray before = qgetenv("XDG_DATA_HOME");
        // XDG_DATA_HOME is pointed at the temporary tree only for the lookup and is restored
        // before any check can return early.
        qputenv("XDG_DATA_HOME", data.path().toLocal8Bit());
        auto sized = DesktopEntries::loadIcon(QStringLiteral("sized-demo"), 64);
        qputenv("XDG_DATA_HOME", before);
        QVERIFY(sized);
        // The largest variant, 48, is taken even though 64 was asked for.
        QCOMPARE(sized->width(), 48);
        // A name containing path segments must not reach files outside the icon folders.
        QVERIFY(!DesktopEntries::loadIcon(QStringLiteral("../../../etc/passwd"), 64));
        QVERIFY(!DesktopEntries::loadIcon(QStringLiteral("no-such-icon-anywhere"), 64));
    }

    void hostileClientsAreSurvived() {
        // A 100000-character title must be capped to at most 16384 characters in the entry.
        const auto longTitle = client({"--long-title", "100000"});
        // Invalid bytes after valid text must still leave the readable prefix intact.
        const auto badUtf8 = client({"--title-bytes", "6361666520fffe"}); // "cafe " + invalid UTF-8
        const auto hugeIcon = client({"--title", "Huge icon", "--icon", "1200x1200"});
        const auto badIcon = client({"--title", "Bad icon", "--bad-icon"});
        auto list = backend_->windowServer().copyWindowList();
        QVERIFY(list);
        const auto longEntry = entryFor(*list, longTitle.window);
        QVERIFY(longEntry && longEntry->name->size() <= 16384);
        QCOMPARE(entryFor(*list, badUtf8.window)->name->left(5), QStringLiteral("cafe "));
        for (const auto& c : {hugeIcon, badIcon}) {
            auto app = backend_->workspace().runningApplication(c.pid);
            QVERIFY(app);
            // An icon may be absent; if one is present, its side must not exceed kMaxIconSide,
            // even from a 1200 × 1200 source.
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
        // With a limit of 3, the 4 × 4 icon is the smallest above the limit and is scaled to 3 ×
        // 3; with a limit of 2, the 2 × 2 icon fits exactly.
        auto icon = decodeNetWmIcon(data, 3);
        QVERIFY(icon);
        QCOMPARE(icon->size(), QSize(3, 3));
        QVERIFY(decodeNetWmIcon(data, 2)->size() == QSize(2, 2));
        QVERIFY(!decodeNetWmIcon({}, 64));
        // A 5 × 5 header promises 25 pixels, but only two follow, so decoding fails.
        QVERIFY(!decodeNetWmIcon({5, 5, 1, 2}, 64));  // claims more than it has
        QVERIFY(!decodeNetWmIcon({0, 7, 1}, 64));     // no width
        QVERIFY(!decodeNetWmIcon({70000, 1, 1}, 64)); // absurd size
    }
};

// The moc output included below is needed because TestX11Backend declares Q_OBJECT inside this
// .cpp file.
KALEIDRA_X11_TEST_MAIN(TestX11Backend)
#include "tst_x11backend.moc"
