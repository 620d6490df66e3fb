/*
 * Exercises WindowEnumerator against FakePlatform. The fake supplies a raw window list, running
 * applications with activation policies and icons, and window captures whose results and counts it
 * records. Desktop connects one enumerator to one fake that holds a regular editor app and an
 * accessory tray app. Each test shapes the fake, calls enumerate(force), and then inspects the
 * returned items, the listRead flag and the enumerator's thumbnail and icon cache counts. Together
 * the tests cover which entries are kept, how item fields are derived, when thumbnails are
 * recaptured, how caches follow live windows and processes, concurrent passes, placeholder items
 * and thumbnailPixelSize.
 */
#include "CoreFixture.h"
#include "platform/ThumbnailSize.h"
#include "windows/WindowEnumerator.h"

#include <QtTest>
#include <cmath>
#include <limits>
#include <thread>

using namespace kaleidra;
using namespace kaleidra::platform;
using kaleidra::test::FakePlatform;
using platform::fake::FakeWindow;

namespace {

// Matches the Regular application that Desktop registers, so goodEntry's owner passes the
// activation-policy rule.
constexpr std::int32_t kEditorPid = 500;
// Registered as an Accessory application, so any entry owned by this pid is dropped.
constexpr std::int32_t kTrayPid = 501;

/// An entry that every keep rule accepts; each case changes one thing.
WindowListEntry goodEntry() {
    WindowListEntry e;
    e.kind = WindowKind::Ordinary;
    e.ownerPID = kEditorPid;
    e.ownerName = QStringLiteral("Editor");
    e.alpha = 1.0;
    e.number = 42;
    e.name = QStringLiteral("notes.txt");
    // 800 x 600 clears the 100-point minimum on both sides. The origin 10, 20 reappears in
    // keptEntryFields as QRectF(10, 20, 800, 600).
    e.bounds = WindowBounds{10, 20, 800, 600};
    return e;
}

// An 8 x 8 image of one colour, so reading pixel (0, 0) tells which icon or capture came back.
QImage solid(QColor color) {
    QImage image(8, 8, QImage::Format_ARGB32_Premultiplied);
    image.fill(color);
    return image;
}

// The fake is declared before the enumerator, so it is constructed first and fake.platform() is
// ready when the enumerator is initialised.
struct Desktop {
    FakePlatform fake;
    WindowEnumerator enumerator{fake.platform()};

    // Editor gets a red icon and Tray a green one; the tests read these colours back from icon().
    Desktop() {
        fake.addApplication({kEditorPid,
                             QStringLiteral("Editor"),
                             {},
                             {},
                             ActivationPolicy::Regular,
                             solid(Qt::red)});
        fake.addApplication({kTrayPid,
                             QStringLiteral("Tray"),
                             {},
                             {},
                             ActivationPolicy::Accessory,
                             solid(Qt::green)});
    }

    // The owner name is always "Editor", even when another pid is passed. Titles come out as "w"
    // plus the number, for example "w7".
    void window(std::uint32_t number, std::int32_t pid = kEditorPid) {
        FakeWindow w;
        w.number = number;
        w.pid = pid;
        w.ownerName = QStringLiteral("Editor");
        w.title = QStringLiteral("w%1").arg(number);
        fake.addWindow(w);
    }
};

} // namespace

class TestWindowEnumerator : public QObject {
    Q_OBJECT

private slots:
    // Each case applies one change to goodEntry, feeds that single entry as the raw list, and
    // expects listRead with one item if kept or none if dropped. The alpha cases show a lower
    // bound of 0.05, inclusive: 0.04 is dropped and 0.05 kept. A negative alpha is dropped, 7.0 is
    // kept, and NaN is treated like a missing alpha, which is kept.
    void keepRules() {
        static constexpr double nan = std::numeric_limits<double>::quiet_NaN();
        static constexpr double inf = std::numeric_limits<double>::infinity();
        struct Case {
            const char* name;
            std::function<void(WindowListEntry&)> change;
            bool kept;
        };
        const Case cases[] = {
            // Kind: known, and ordinary.
            {"ordinary window", [](auto&) {}, true},
            {"kind unknown", [](auto& e) { e.kind.reset(); }, false},
            {"panel", [](auto& e) { e.kind = WindowKind::Panel; }, false},
            {"dock", [](auto& e) { e.kind = WindowKind::Dock; }, false},
            {"kept below", [](auto& e) { e.kind = WindowKind::KeptBelow; }, false},
            // Owner: a pid and a name, not one of the excluded names (case matters).
            {"no pid", [](auto& e) { e.ownerPID.reset(); }, false},
            {"no owner name", [](auto& e) { e.ownerName.reset(); }, false},
            {"excluded Kaleidra", [](auto& e) { e.ownerName = QStringLiteral("Kaleidra"); }, false},
            {"lower-case kaleidra is not excluded",
             [](auto& e) { e.ownerName = QStringLiteral("kaleidra"); }, true},
            // Activation policy: accessory apps are hidden, unknown processes are not.
            {"accessory application", [](auto& e) { e.ownerPID = kTrayPid; }, false},
            {"process not running", [](auto& e) { e.ownerPID = 999; }, true},
            // Alpha.
            {"alpha 0.04", [](auto& e) { e.alpha = 0.04; }, false},
            {"alpha 0.05", [](auto& e) { e.alpha = 0.05; }, true},
            {"no alpha", [](auto& e) { e.alpha.reset(); }, true},
            {"negative alpha", [](auto& e) { e.alpha = -1.0; }, false},
            {"alpha above one", [](auto& e) { e.alpha = 7.0; }, true},
            {"NaN alpha is no alpha", [](auto& e) { e.alpha = nan; }, true},
            // Size: both sides at least 100 points.
            {"99 wide", [](auto& e) { e.bounds->width = 99; }, false},
            {"100 x 100",
             [](auto& e) {
                 // Exactly 100 x 100 is kept while 99 wide is dropped, so the 100-point minimum is
                 // inclusive.
                 e.bounds = WindowBounds{0, 0, 100, 100};
             },
             true},
            {"no bounds", [](auto& e) { e.bounds.reset(); }, false},
            {"bounds without height", [](auto& e) { e.bounds->height.reset(); }, false},
            {"negative height", [](auto& e) { e.bounds->height = -600; }, false},
            {"NaN width", [](auto& e) { e.bounds->width = nan; }, false},
            {"infinite width", [](auto& e) { e.bounds->width = inf; }, false},
            {"huge window",
             [](auto& e) {
                 // 1e9 on each side is kept, so only too small, non-finite or missing sizes are
                 // rejected.
                 e.bounds = WindowBounds{0, 0, 1e9, 1e9};
             },
             true},
            {"missing origin counts as 0", [](auto& e) { e.bounds->x.reset(); }, true},
        };
        // A fresh Desktop per case keeps thumbnails and icons cached by one case from affecting
        // the next.
        for (const auto& c : cases) {
            Desktop d;
            auto e = goodEntry();
            c.change(e);
            // The raw list replaces the windows added through addWindow for this pass.
            d.fake.setRawWindowList(std::vector{e});
            const auto result = d.enumerator.enumerate(false);
            QVERIFY2(result.listRead, c.name);
            QVERIFY2(result.items.size() == (c.kept ? 1u : 0u), c.name);
        }
    }

    // One Desktop serves every case, since only the title and number are compared. The long-title
    // cases show a cap of 1024 UTF-16 units on titles.
    void keptEntryFields() {
        Desktop d;
        const QString longTitle(100000, QChar('x'));
        // 1023 'y', then an emoji taking units 1023 and 1024, then 'z': 1026 units in all. A plain
        // cut at 1024 would keep half the pair, so the expected title stops at 1023.
        const QString emoji = QString(1023, QChar('y')) + QStringLiteral("😀z");
        struct Case {
            const char* name;
            std::function<void(WindowListEntry&)> change;
            QString title;
            std::uint32_t number;
        };
        const Case cases[] = {
            {"title as given", [](auto&) {}, QStringLiteral("notes.txt"), 42},
            {"blank title shows the app name", [](auto& e) { e.name = QStringLiteral("  \n\t "); },
             QStringLiteral("Editor"), 42},
            {"missing title shows the app name", [](auto& e) { e.name.reset(); },
             QStringLiteral("Editor"), 42},
            {"missing number is 0", [](auto& e) { e.number.reset(); }, QStringLiteral("notes.txt"),
             0},
            {"long title is cut", [&](auto& e) { e.name = longTitle; }, longTitle.left(1024), 42},
            {"cut never splits a surrogate pair", [&](auto& e) { e.name = emoji; },
             emoji.left(1023), 42},
            {"invalid UTF-8 arrives replaced",
             [](auto& e) { e.name = QString::fromUtf8("caf\xc3 \xff"); },
             QString::fromUtf8("caf\xc3 \xff"), 42},
        };
        for (const auto& c : cases) {
            auto e = goodEntry();
            c.change(e);
            d.fake.setRawWindowList(std::vector{e});
            const auto result = d.enumerator.enumerate(false);
            QVERIFY2(result.items.size() == 1, c.name);
            const auto& item = result.items.front();
            QVERIFY2(item.windowTitle() == c.title, c.name);
            QVERIFY2(item.windowID() == c.number, c.name);
        }
        // On the unchanged entry: the app name comes from ownerName and the bounds become a
        // QRectF. The item is not a tab and not minimised. The icon comes from the Editor
        // application, and the screenshot from the fake's capture.
        auto e = goodEntry();
        d.fake.setRawWindowList(std::vector{e});
        const auto item = d.enumerator.enumerate(false).items.front();
        QCOMPARE(item.ownerPID(), kEditorPid);
        QCOMPARE(item.appName(), QStringLiteral("Editor"));
        QCOMPARE(item.bounds(), QRectF(10, 20, 800, 600));
        QVERIFY(!item.isTab());
        QVERIFY(!item.isMinimized());
        QVERIFY(item.icon().has_value());
        QVERIFY(item.screenshot().has_value());
    }

    // A std::nullopt list means the read failed: listRead is false. An empty vector was read but
    // holds no windows: listRead is true. Callers can tell the two apart even though both return
    // no items.
    void noListIsNotAnEmptyList() {
        Desktop d;
        d.fake.setRawWindowList(std::nullopt);
        auto result = d.enumerator.enumerate(false);
        QVERIFY(!result.listRead);
        QVERIFY(result.items.empty());
        d.fake.setRawWindowList(std::vector<WindowListEntry>{});
        result = d.enumerator.enumerate(false);
        QVERIFY(result.listRead);
        QVERIFY(result.items.empty());
    }

    // The first pass captures both windows. An unforced second pass captures nothing, yet still
    // returns the cached picture.
    void thumbnailsAreCapturedOncePerWindow() {
        Desktop d;
        d.window(1);
        d.window(2);
        d.enumerator.enumerate(false);
        QCOMPARE(d.fake.captures().size(), 2u);
        d.fake.clearCaptures();
        const auto again = d.enumerator.enumerate(false);
        QVERIFY(d.fake.captures().empty());
        QVERIFY(again.items[0].screenshot().has_value());

        // Forced: every window again; a failed forced capture keeps the picture it had.
        d.fake.setWindowColor(1, Qt::yellow);
        d.fake.setCaptureFails(2, true);
        // A forced pass recaptures both windows (two captures). Window 1 comes back yellow, and
        // window 2's failed capture still leaves it with its earlier screenshot.
        const auto forced = d.enumerator.enumerate(true);
        QCOMPARE(d.fake.captures().size(), 2u);
        for (const auto& item : forced.items) {
            QVERIFY(item.screenshot().has_value());
            if (item.windowID() == 1)
                QCOMPARE(item.screenshot()->pixelColor(0, 0), QColor(Qt::yellow));
        }
    }

    // Only a window marked as changed is recaptured on an unforced pass; the untouched window 1 is
    // served from the cache.
    void changedContentIsCapturedAgain() {
        Desktop d;
        d.window(1);
        d.window(2);
        d.enumerator.enumerate(false);
        d.fake.clearCaptures();
        d.fake.setWindowColor(2, Qt::magenta);
        d.fake.markContentChanged(2);
        const auto result = d.enumerator.enumerate(false);
        QCOMPARE(d.fake.captures(), std::vector<std::uint32_t>{2});
        // Items come front to back, and the fake treats the window added last as frontmost, so
        // window 2 is at index 0 and window 1 at index 1.
        QCOMPARE(result.items[0].windowID(), 2u); // the window added last is in front
        QCOMPARE(result.items[0].screenshot()->pixelColor(0, 0), QColor(Qt::magenta));
        // A failed capture of a changed window keeps the old picture.
        d.fake.markContentChanged(1);
        d.fake.setCaptureFails(1, true);
        // Window 1, at index 1, is marked changed but its capture fails; it keeps the picture from
        // the first pass.
        QVERIFY(d.enumerator.enumerate(false).items[1].screenshot().has_value());
    }

    // A failed capture leaves no screenshot and is not cached, so each pass tries again. Two
    // failing passes make two captures; the third pass succeeds (three captures); the fourth is
    // served from the cache, so the count stays at 3.
    void failedCaptureIsRetriedUntilItSucceeds() {
        Desktop d;
        d.window(7);
        d.fake.setCaptureFails(true);
        QVERIFY(!d.enumerator.enumerate(false).items[0].screenshot());
        QVERIFY(!d.enumerator.enumerate(false).items[0].screenshot());
        QCOMPARE(d.fake.captures().size(), 2u);
        d.fake.setCaptureFails(false);
        QVERIFY(d.enumerator.enumerate(false).items[0].screenshot());
        d.enumerator.enumerate(false);
        QCOMPARE(d.fake.captures().size(), 3u);
    }

    // Icons are cached per process: both Editor windows share one entry (count 1). Setting a blue
    // icon later changes nothing, because the red one is already cached.
    void iconsAreCachedPerProcess() {
        Desktop d;
        d.window(1);
        d.window(2);
        QCOMPARE(d.enumerator.enumerate(false).items[0].icon()->pixelColor(0, 0), QColor(Qt::red));
        // A later icon change is not picked up while the process lives.
        d.fake.setIcon(kEditorPid, solid(Qt::blue));
        QCOMPARE(d.enumerator.enumerate(false).items[1].icon()->pixelColor(0, 0), QColor(Qt::red));
        QCOMPARE(d.enumerator.cachedIconCount(), 1u);

        // No icon: nothing cached, asked again next time.
        d.fake.addApplication(
            {600, QStringLiteral("Plain"), {}, {}, ActivationPolicy::Regular, {}});
        // The new window is added last, so it is item 0. Its app has no icon, so nothing is cached
        // and the icon is asked for again on the next pass, which finds the black one.
        d.window(3, 600);
        QVERIFY(!d.enumerator.enumerate(false).items[0].icon());
        d.fake.setIcon(600, solid(Qt::black));
        QVERIFY(d.enumerator.enumerate(false).items[0].icon());
    }

    // Thumbnail entries are removed when their window leaves the list, and an icon entry is
    // removed when its process has no windows left.
    void cachesFollowTheWindowsThatExist() {
        Desktop d;
        d.window(1);
        d.window(2);
        d.enumerator.enumerate(false);
        QCOMPARE(d.enumerator.cachedThumbnailCount(), 2u);
        d.fake.removeWindow(2);
        d.enumerator.enumerate(false);
        QCOMPARE(d.enumerator.cachedThumbnailCount(), 1u);

        // A failed list read prunes nothing.
        d.fake.setRawWindowList(std::nullopt);
        // A failed read leaves both caches as they were: without a list, the enumerator cannot
        // tell closed windows from unseen ones.
        d.enumerator.enumerate(false);
        QCOMPARE(d.enumerator.cachedThumbnailCount(), 1u);
        QCOMPARE(d.enumerator.cachedIconCount(), 1u);
        // Drops the raw-list override, so later passes read the fake's own windows again.
        d.fake.clearRawWindowList();

        // The process ends: its icon goes with its windows.
        d.fake.removeWindow(1);
        d.enumerator.enumerate(false);
        QCOMPARE(d.enumerator.cachedThumbnailCount(), 0u);
        QCOMPARE(d.enumerator.cachedIconCount(), 0u);
    }

    // The cached picture of pid 500's window 9 must not be shown for pid 700's new window 9. Since
    // the new window's capture fails, the item has no screenshot and the cache ends up empty.
    void reusedWindowNumberNeverShowsTheOldWindow() {
        Desktop d;
        d.window(9);
        d.enumerator.enumerate(false);
        // Window 9 closes and another process's new window gets number 9 before any
        // refresh saw the gap; its capture fails.
        d.fake.removeWindow(9);
        d.fake.addApplication(
            {700, QStringLiteral("Other"), {}, {}, ActivationPolicy::Regular, {}});
        FakeWindow w;
        w.number = 9;
        w.pid = 700;
        w.ownerName = QStringLiteral("Other");
        d.fake.addWindow(w);
        d.fake.setCaptureFails(9, true);
        const auto result = d.enumerator.enumerate(false);
        QCOMPARE(result.items.size(), 1u);
        QVERIFY(!result.items[0].screenshot());
        QCOMPARE(d.enumerator.cachedThumbnailCount(), 0u);
    }

    // Seven fixed items with consecutive ids and pids. For example, i = 3 gives id 104, pid 1004
    // and "Terminal". None has a screenshot or a tab index. Items 0 and 5 are tabs, and items 0, 1
    // and 4 carry no icon.
    void placeholderItems() {
        Desktop d;
        const auto items = d.enumerator.placeholderItems();
        QCOMPARE(items.size(), 7u);
        const QStringList apps{"Firefox", "Text Editor",   "GIMP", "Terminal",
                               "Files",   "Google Chrome", "Slack"};
        for (std::size_t i = 0; i < items.size(); ++i) {
            QCOMPARE(items[i].windowID(), 101u + i);
            QCOMPARE(items[i].ownerPID(), 1001 + static_cast<int>(i));
            QCOMPARE(items[i].appName(), apps[static_cast<int>(i)]);
            QVERIFY(!items[i].screenshot());
            QVERIFY(!items[i].tabIndex());
        }
        QVERIFY(items[0].isTab() && items[5].isTab());
        QCOMPARE(items[0].tabBrowser(), QStringLiteral("Firefox"));
        QVERIFY(items[0].domainName().has_value());
        QCOMPARE(items[4].windowTitle(), QStringLiteral("Home & Downloads"));
        // Linux has no application whose icon stands for every tab or file: the cards show
        // their applications' letters.
        QVERIFY(!items[0].icon() && !items[1].icon() && !items[4].icon());
        QCOMPARE(items[3].bounds(), QRectF(300, 300, 900, 600));
    }

    // Four threads make 25 passes each and force a pass when (i + t) % 5 == 0, so five passes per
    // thread are forced. Meanwhile the main thread adds windows 21..60 and removes 1..40, leaving
    // windows 41..60. The final pass must find 20 items and 20 cached thumbnails.
    void overlappingPassesFromManyThreads() {
        // Run under the tsan preset: passes from several threads, while the desktop changes.
        Desktop d;
        for (std::uint32_t n = 1; n <= 20; ++n)
            d.window(n);
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t)
            threads.emplace_back([&, t] {
                for (int i = 0; i < 25; ++i)
                    d.enumerator.enumerate((i + t) % 5 == 0);
            });
        for (std::uint32_t n = 21; n <= 60; ++n) {
            d.window(n);
            // Each added window n removes n - 20: 21 removes 1, and 60 removes 40.
            d.fake.removeWindow(n - 20);
        }
        for (auto& t : threads)
            t.join();
        const auto result = d.enumerator.enumerate(false);
        QCOMPARE(result.items.size(), 20u);
        QCOMPARE(d.enumerator.cachedThumbnailCount(), 20u);
    }

    // Columns: the window size in points, the device pixel ratio, and the expected pixel size. The
    // rows imply a box of 696 x 456 points, scaled by the ratio and rounded, with no enlarging.
    // 1920 x 1080 scales by 696/1920 = 0.3625, giving 391.5, rounded to 392. 500 x 2000 is bound
    // by height: 456/2000 = 0.228, giving a width of 114. At ratio 2, 2560 x 1440 gives 696 x
    // 391.5 points, that is 1392 x 783 pixels.
    void thumbnailPixelSize_data() {
        QTest::addColumn<QSizeF>("window");
        QTest::addColumn<double>("dpr");
        QTest::addColumn<QSize>("pixels");
        QTest::newRow("full HD window shrinks to the largest card")
            << QSizeF(1920, 1080) << 1.0 << QSize(696, 392);
        QTest::newRow("tall window bound by height") << QSizeF(500, 2000) << 1.0 << QSize(114, 456);
        QTest::newRow("small window keeps its size") << QSizeF(400, 300) << 1.0 << QSize(400, 300);
        QTest::newRow("two pixels a point") << QSizeF(400, 300) << 2.0 << QSize(800, 600);
        QTest::newRow("retina full screen") << QSizeF(2560, 1440) << 2.0 << QSize(1392, 783);
        // 10 × 0.0696 = 0.696 pixels high; the result keeps at least one pixel.
        QTest::newRow("sliver never vanishes") << QSizeF(10000, 10) << 1.0 << QSize(696, 1);
        QTest::newRow("bad ratio counts as one") << QSizeF(400, 300) << 0.0 << QSize(400, 300);
        // A zero, negative or NaN side yields an invalid QSize() rather than a clamped size.
        QTest::newRow("empty") << QSizeF(0, 100) << 1.0 << QSize();
        QTest::newRow("negative") << QSizeF(-5, 100) << 1.0 << QSize();
        QTest::newRow("not a number") << QSizeF(std::nan(""), 100) << 1.0 << QSize();
    }

    void thumbnailPixelSize() {
        QFETCH(QSizeF, window);
        QFETCH(double, dpr);
        QFETCH(QSize, pixels);
        QCOMPARE(platform::thumbnailPixelSize(window, dpr), pixels);
    }
};

QTEST_GUILESS_MAIN(TestWindowEnumerator)
#include "tst_windowenumerator.moc"
