#include "XDesktop.h"

#include <QTemporaryDir>
#include <QtTest>
#include <csignal>
#include <unistd.h>

using kaleidra::test::XDesktop;

namespace {
constexpr xcb_keysym_t kAlt = 0xffe9, kShift = 0xffe1, kTab = 0xff09, kEscape = 0xff1b, kW = 0x77;
constexpr std::uint32_t kDesk = 0x3366cc; // the window that fills the screen behind all
constexpr std::uint32_t kRed = 0xff0000;
} // namespace

/// What shows around the overlay's cards: the live desktop, not a picture of it taken when
/// the overlay opened. Without a compositing manager (the window's shape) and with one
/// (xcompmgr: a translucent window).
class TestOverlayDesktop : public QObject {
    Q_OBJECT

    XDesktop desktop_;
    QTemporaryDir home_;
    pid_t app_ = 0;

    static int step() {
        return qEnvironmentVariableIsSet("TSAN_OPTIONS") ||
                       qEnvironmentVariableIsSet("ASAN_OPTIONS")
                   ? 600
                   : 150;
    }

    std::uint32_t pixel(int x, int y) const {
        const auto pixels = desktop_.grab({x, y, 1, 1});
        return pixels.empty() ? 0 : pixels.front() & 0xffffff;
    }

    /// Whether Kaleidra's Studio is on the desktop (a window the window manager manages).
    bool studioShows() const {
        for (xcb_window_t w : desktop_.managedClients())
            if (desktop_.windowName(w) == QLatin1String("Kaleidra"))
                return true;
        return false;
    }

    void startKaleidra() {
        app_ = desktop_.startKaleidra(QStringLiteral(KALEIDRA_APP), home_.path());
        QVERIFY(app_ > 0);
        QTest::qWait(8 * step()); // its first refresh
    }

    void stopKaleidra() {
        if (app_ > 0) {
            ::kill(app_, SIGTERM);
            desktop_.waitForExit(app_, 5000);
            app_ = 0;
        }
    }

    /// One switch's worth of checks, on whichever kind of overlay Kaleidra chose.
    void theDesktopShowsAroundTheCards() {
        // A window that comes and goes while the overlay shows, in the top-left corner.
        auto red =
            desktop_.startClient({"--title", "Red", "--size", "160x160", "--color", "ff0000"});
        QVERIFY(red);
        QVERIFY(desktop_.waitFor([&] { return desktop_.activeWindow() == red->window; }));
        QTest::qWait(4 * step());
        const auto rect = desktop_.windowRect(red->window);
        QVERIFY(rect);
        const int rx = rect->x + rect->width / 2, ry = rect->y + rect->height / 2;
        QCOMPARE(pixel(rx, ry), kRed);

        desktop_.key(kAlt, true);
        desktop_.tap(kTab);
        // The overlay draws its cards in the middle of the screen.
        QVERIFY(desktop_.waitFor([&] { return pixel(640, 400) != kDesk; }, 20 * step()));
        QTest::qWait(4 * step());
        // Around them the desktop as it is, not dimmed: the window behind all, and Red.
        QCOMPARE(pixel(20, 780), kDesk);
        QCOMPARE(pixel(1260, 780), kDesk);
        QCOMPARE(pixel(rx, ry), kRed);
        // The bar is black at 80 % over the desktop, not over black: its translucency meets
        // the desktop, a compositing manager or not.
        const std::uint32_t bar = pixel(640, 47);
        const auto near = [](std::uint32_t channel, int expected) {
            return std::abs(int(channel & 0xff) - expected) <= 8;
        };
        QVERIFY2(near(bar >> 16, 0x33 / 5) && near(bar >> 8, 0x66 / 5) && near(bar, 0xcc / 5),
                 qPrintable(QString::number(bar, 16)));
        // Red selected and closed from the overlay: it is gone from behind the cards too.
        desktop_.key(kShift, true);
        desktop_.tap(kTab);
        desktop_.key(kShift, false);
        QTest::qWait(2 * step());
        desktop_.tap(kW);
        QVERIFY(desktop_.waitForExit(red->pid, 10000));
        QVERIFY(desktop_.waitFor([&] { return pixel(rx, ry) == kDesk; }, 20 * step()));
        desktop_.tap(kEscape);
        desktop_.key(kAlt, false);
        QVERIFY(desktop_.waitFor([&] { return pixel(640, 400) == kDesk; }, 20 * step()));

        // The Studio, opened by a second start, stays where it is while the overlay shows
        // and after it; the overlay's bar shows over it.
        const pid_t second = desktop_.spawn({QStringLiteral(KALEIDRA_APP)});
        QVERIFY(desktop_.waitForExit(second, 10000));
        QVERIFY(desktop_.waitFor([&] { return studioShows(); }, 40 * step()));
        // Its pixels reach the screen, though the overlay was drawn before it: its sidebar's
        // colour, (0.08, 0.09, 0.13).
        QVERIFY2(desktop_.waitFor(
                     [&] {
                         const std::uint32_t p = pixel(100, 600);
                         return std::abs(int((p >> 16) & 0xff) - 20) <= 3 &&
                                std::abs(int((p >> 8) & 0xff) - 23) <= 3 &&
                                std::abs(int(p & 0xff) - 33) <= 3;
                     },
                     40 * step()),
                 qPrintable(QString::number(pixel(100, 600), 16)));
        QTest::qWait(4 * step());
        const XDesktop::Rect band{340, 44, 600, 40}; // where the bar comes
        const auto before = desktop_.grab(band);
        desktop_.key(kAlt, true);
        desktop_.tap(kTab);
        QVERIFY(desktop_.waitFor(
            [&] {
                const auto now = desktop_.grab(band);
                int changed = 0;
                for (std::size_t i = 0; i < now.size() && i < before.size(); ++i)
                    changed += (now[i] & 0xffffff) != (before[i] & 0xffffff) ? 1 : 0;
                return changed > int(now.size() / 4);
            },
            20 * step()));
        QTest::qWait(4 * step());
        QVERIFY(studioShows());
        desktop_.tap(kEscape);
        desktop_.key(kAlt, false);
        QTest::qWait(4 * step());
        QVERIFY(studioShows());
    }

private slots:
    void initTestCase() {
        QString error;
        QVERIFY2(desktop_.start(&error), qPrintable(error));
        QVERIFY(
            desktop_.startClient({"--title", "Desk", "--size", "1280x800", "--color", "3366cc"}));
        QVERIFY(
            desktop_.startClient({"--title", "Other", "--size", "300x200", "--color", "00aa00"}));
    }

    void cleanupTestCase() { stopKaleidra(); }

    void withoutACompositingManager() {
        startKaleidra();
        theDesktopShowsAroundTheCards();
        stopKaleidra();
    }

    void withACompositingManager() {
        // xcompmgr draws the screen from the windows; Kaleidra sees it at its start.
        const pid_t compositor = desktop_.spawn({QStringLiteral("xcompmgr"), QStringLiteral("-n")});
        QVERIFY(compositor > 0);
        QTest::qWait(4 * step());
        startKaleidra();
        theDesktopShowsAroundTheCards();
        stopKaleidra();
        ::kill(compositor, SIGTERM);
        desktop_.waitForExit(compositor, 5000);
    }
};

QTEST_GUILESS_MAIN(TestOverlayDesktop)
#include "tst_overlaydesktop.moc"
