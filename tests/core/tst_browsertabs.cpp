/*
 * Tests turning each running browser's tab listing into switcher items, merging those items into
 * the window list, and how the window manager times and applies tab scans. Each test registers
 * running applications with FakePlatform and gives each browser name a preset answer or error. It
 * then runs extractBrowserTabs or mergeTabs directly, or starts the full core through CoreFixture.
 * It checks the titles that come out, in order, along with synthetic window numbers and how often
 * each browser was asked. The fake's clock and drain() stand in for real time and background work,
 * so the checks are deterministic.
 */
#include "CoreFixture.h"
#include "windows/BrowserTabs.h"

#include <QtTest>
#include <condition_variable>

using namespace kaleidra;
using namespace kaleidra::platform;
using kaleidra::test::CoreFixture;
using kaleidra::test::FakePlatform;

namespace {
/// A tab as a browser lists it.
BrowserTab tab(const QString& title, const QString& address, int window, int index) {
    // Fields go in aggregate order (title, address, window, index), so window and index are the
    // browser's own positions, starting at 1 in these tests.
    return {title, address, window, index};
}

/// A browser's answer: these tabs.
TabListing answer(std::vector<BrowserTab> tabs) { return {std::nullopt, std::move(tabs)}; }

/// A browser that answers with an error.
TabListing failure(const char* error) { return {QString::fromUtf8(error), {}}; }

// Every browser gets the same yellow 8×8 icon, so a tab item's icon can be checked against the
// browser that listed it.
void runBrowser(FakePlatform& fake, std::int32_t pid, const QString& name, const QString& bundle) {
    QImage icon(8, 8, QImage::Format_ARGB32_Premultiplied);
    icon.fill(Qt::yellow);
    fake.addApplication({pid, name, bundle, {}, ActivationPolicy::Regular, icon});
}

// Keeps item order, so a comparison checks both which items survived and where they sit.
QStringList titles(const std::vector<WindowItem>& items) {
    QStringList list;
    for (const auto& i : items)
        list << i.windowTitle();
    return list;
}
} // namespace

class TestBrowserTabs : public QObject {
    Q_OBJECT

private slots:
    // Recent mode keeps the browser's "New Tab" with a real address. It drops the two Safari tabs
    // at "u" and Chrome window 2's leading "New Tab", and caps each window at four tabs: C1.5,
    // C1.6 and C2.6 are absent.
    void scanLimitsAndPlaceholders() {
        FakePlatform fake;
        runBrowser(fake, 70, "Safari", "com.apple.Safari");
        runBrowser(fake, 80, "Google Chrome", "google-chrome");
        runBrowser(fake, 90, "Chromium", "chromium");
        fake.setBrowserTabs("Safari",
                            answer({tab("Untitled", "u", 1, 1), tab("Start Page", "u", 1, 2),
                                    tab("New Tab", "https://s.org", 1, 3)}));
        // Two Chrome windows with six tabs each; window 2 opens with a "New Tab".
        std::vector<BrowserTab> chrome;
        for (int w = 1; w <= 2; ++w)
            for (int t = 1; t <= 6; ++t)
                chrome.push_back(tab(w == 2 && t == 1 ? QStringLiteral("New Tab")
                                                      : QStringLiteral("C%1.%2").arg(w).arg(t),
                                     QStringLiteral("https://c.org/%1/%2").arg(w).arg(t), w, t));
        fake.setBrowserTabs("Google Chrome", answer(chrome));
        // Titles and addresses as a card shows them, whatever the browser sent.
        fake.setBrowserTabs("Chromium",
                            answer({tab("  Linux news ", "https://lwn.net", 1, 1),
                                    tab(QString(100000, QChar('t')), "https://x.org", 2, 1)}));
        // Tests that do not check icons pass noIcon, which returns an empty optional.
        auto platform = fake.platform();
        auto noIcon = [] { return std::optional<QImage>(); };

        auto recent = extractBrowserTabs(platform, BrowserTabMode::recentTabs, noIcon).tabs;
        QCOMPARE(titles(recent).mid(0, 10),
                 QStringList({"New Tab", "C1.1", "C1.2", "C1.3", "C1.4", "C2.2", "C2.3", "C2.4",
                              "C2.5", "Linux news"}));
        // That makes 1 Safari tab + 4 + 4 Chrome tabs + 2 Chromium tabs = 11. The last one is the
        // 100000-character title, cut to kMaxTitleLength.
        QCOMPARE(recent.size(), 11u);
        QCOMPARE(recent[10].windowTitle().size(), WindowEnumerator::kMaxTitleLength);
        // Synthetic numbers count every tab collected before, over all browsers.
        QCOMPARE(recent[0].windowID(), 20000u);
        QCOMPARE(recent[1].windowID(), 30001u);
        // Safari contributes 1 tab and Chrome 8, so Chromium's first tab is 50000 + 9. Safari's
        // first is 20000 + 0 and Chrome's first is 30000 + 1.
        QCOMPARE(recent[9].windowID(), 50009u);
        QCOMPARE(recent[9].ownerPID(), 90);
        QCOMPARE(recent[9].tabBrowser(), QStringLiteral("Chromium"));
        QCOMPARE(recent[1].icon()->pixelColor(0, 0), QColor(Qt::yellow));
        QCOMPARE(recent[1].tabURL(), QStringLiteral("https://c.org/1/1"));
        QVERIFY(recent[1].isTab() && !recent[1].screenshot());

        // Active-only mode takes one tab per window, skipping the placeholder. Chrome window 2
        // therefore yields C2.2.
        auto active = extractBrowserTabs(platform, BrowserTabMode::activeTabOnly, noIcon).tabs;
        QCOMPARE(titles(active).mid(0, 4), QStringList({"New Tab", "C1.1", "C2.2", "Linux news"}));
        // All-tabs mode: 1 Safari + 11 Chrome (12 minus the placeholder) + 2 Chromium = 14.
        QCOMPARE(extractBrowserTabs(platform, BrowserTabMode::allTabs, noIcon).tabs.size(), 14u);
        QVERIFY(extractBrowserTabs(platform, BrowserTabMode::disabled, noIcon).tabs.empty());
    }

    void aFailingBrowserContributesNothing() {
        FakePlatform fake;
        runBrowser(fake, 70, "Safari", "com.apple.Safari");
        runBrowser(fake, 80, "Google Chrome", "google-chrome");
        fake.setBrowserTabs("Safari", failure("Safari got an error"));
        fake.setBrowserTabs("Google Chrome", answer({tab("Mail", "https://m.org", 1, 1)}));
        auto scan = extractBrowserTabs(fake.platform(), BrowserTabMode::recentTabs,
                                       [] { return std::optional<QImage>(); });
        QCOMPARE(titles(scan.tabs), QStringList({"Mail"}));
        // Safari's error contributes no tabs, so Chrome's numbering starts at its base with
        // nothing counted before it.
        QCOMPARE(scan.tabs[0].windowID(), 30000u);
        // Browsers that do not run are never asked, and have no tabs; the one that failed
        // is not settled: its tabs are unknown.
        QCOMPARE(fake.tabListings("Safari") + fake.tabListings("Google Chrome"), 2);
        QCOMPARE(fake.tabListings("Chromium"), 0);
        // Browsers that are not running count as settled with no tabs, while the failing Safari is
        // left out.
        QCOMPARE(scan.settledBrowsers,
                 QStringList({"Google Chrome", "Brave Browser", "Chromium", "Firefox"}));
    }

    // The hook blocks the fake's Safari listing until release turns true. The final 0.2 argument
    // bounds how long the scan waits, so Chrome's answer is still returned.
    void aBrowserThatNeverAnswersDoesNotHoldTheScan() {
        FakePlatform fake;
        runBrowser(fake, 70, "Safari", "com.apple.Safari");
        runBrowser(fake, 80, "Google Chrome", "google-chrome");
        std::mutex m;
        std::condition_variable cv;
        bool release = false;
        fake.setBrowserTabs("Safari", failure("late"));
        fake.setBrowserTabs("Google Chrome", answer({tab("Mail", "https://m.org", 1, 1)}));
        fake.setTabListingHook([&](const QString& browser) {
            if (browser != QLatin1String("Safari"))
                return;
            std::unique_lock lock(m);
            cv.wait(lock, [&] { return release; });
        });
        auto tabs = extractBrowserTabs(
                        fake.platform(), BrowserTabMode::recentTabs,
                        [] { return std::optional<QImage>(); }, 0.2)
                        .tabs;
        QCOMPARE(titles(tabs), QStringList({"Mail"}));
        {
            // Set under the mutex so the waiting predicate cannot miss the change. Without the
            // release the hook would block forever.
            std::lock_guard lock(m);
            release = true;
        }
        cv.notify_all(); // the abandoned call returns; the fake waits for it as it goes
    }

    // Placement follows the expected lists. With Safari in front, its tabs follow its window.
    // Otherwise they follow all windows, and a front browser with no window (Chrome) puts its tabs
    // first. The stale "old tab" item never appears, so tabs already in the window list are
    // dropped.
    void mergePlacesTheFrontBrowsersTabs_data() {
        QTest::addColumn<QString>("front");
        QTest::addColumn<QStringList>("order");
        QTest::newRow("Safari in front")
            << "Safari" << QStringList{"Finder", "Safari", "s1", "s2", "Mail", "c1"};
        QTest::newRow("Finder in front")
            << "Finder" << QStringList{"Finder", "Safari", "Mail", "s1", "s2", "c1"};
        QTest::newRow("nothing in front")
            << "" << QStringList{"Finder", "Safari", "Mail", "s1", "s2", "c1"};
        QTest::newRow("browser without a window")
            << "Google Chrome" << QStringList{"c1", "Finder", "Safari", "Mail", "s1", "s2"};
    }

    void mergePlacesTheFrontBrowsersTabs() {
        QFETCH(QString, front);
        QFETCH(QStringList, order);
        // ownerPID mirrors the id, so each item has a distinct owner.
        auto item = [](QString app, QString title, bool tab, std::uint32_t id) {
            WindowItem::Fields f;
            f.windowID = id;
            f.ownerPID = static_cast<int>(id);
            f.appName = app;
            f.windowTitle = title;
            f.isTab = tab;
            if (tab)
                f.tabBrowser = app;
            return WindowItem(f);
        };
        const QList<WindowItem> windows{
            item("Finder", "Finder", false, 1), item("Safari", "Safari", false, 2),
            item("Old", "old tab", true, 3), item("Mail", "Mail", false, 4)};
        const std::vector<WindowItem> tabs{item("Safari", "s1", true, 20000),
                                           item("Safari", "s2", true, 20001),
                                           item("Google Chrome", "c1", true, 30002)};
        QStringList got;
        for (const auto& i : mergeTabs(windows, tabs, front))
            got << i.windowTitle();
        QCOMPARE(got, order);
    }

    // The 15-second limit is checked twice. At 10 s after the first scan a refresh does not ask
    // again; at 15.5 s it does.
    void managerScansAtMostEvery15Seconds() {
        CoreFixture core;
        runBrowser(core.fake, 80, "Google Chrome", "google-chrome");
        core.fake.addAppWindow(80, "Google Chrome", 8, "Chrome window");
        core.fake.addAppWindow(10, "Finder", 1, "Finder");
        core.fake.setBrowserTabs("Google Chrome", answer({tab("Docs", "https://d.org", 1, 1)}));
        core.fake.setFrontmostApplication(80);
        auto& manager = core.start();
        QCOMPARE(core.titles(), QStringList({"Finder", "Chrome window", "Docs"}));
        QCOMPARE(core.fake.tabListings("Google Chrome"), 1);

        // Within 15 s a mode change refreshes but does not scan; after, it scans.
        manager.setBrowserTabMode(BrowserTabMode::allTabs);
        // Drains the refresh queued by the mode change before the clock moves.
        core.fake.drain();
        core.fake.advanceClock(10);
        core.refresh();
        QCOMPARE(core.fake.tabListings("Google Chrome"), 1);
        core.fake.advanceClock(5.5);
        core.refresh();
        QCOMPARE(core.fake.tabListings("Google Chrome"), 2);

        // Off: no scan any more, and the listed tabs go at once.
        manager.setBrowserTabMode(BrowserTabMode::disabled);
        // Turning tabs off removes them at once, with no refresh needed.
        QCOMPARE(core.titles(), QStringList({"Finder", "Chrome window"}));
        core.fake.advanceClock(16);
        core.refresh();
        QCOMPARE(core.fake.tabListings("Google Chrome"), 2);
        QCOMPARE(core.titles(), QStringList({"Finder", "Chrome window"}));
    }

    // Covers three cases: an empty answer clears a browser's tabs, an error keeps them, and a quit
    // browser's tabs go with its windows.
    void tabsLeaveWithTheirBrowser() {
        CoreFixture core;
        runBrowser(core.fake, 80, "Google Chrome", "google-chrome");
        runBrowser(core.fake, 90, "Chromium", "chromium");
        core.fake.addAppWindow(80, "Google Chrome", 8, "Chrome window");
        core.fake.addAppWindow(90, "Chromium", 9, "Chromium window");
        core.fake.addAppWindow(10, "Finder", 1, "Finder");
        core.fake.setBrowserTabs("Google Chrome", answer({tab("Docs", "https://d.org", 1, 1)}));
        core.fake.setBrowserTabs("Chromium", answer({tab("News", "https://n.org", 1, 1)}));
        auto& manager = core.start();
        QCOMPARE(core.titles(),
                 QStringList({"Finder", "Chromium window", "Chrome window", "Docs", "News"}));

        // A browser whose tab list comes back empty has no tabs; one that fails to answer
        // keeps what it had.
        core.fake.setBrowserTabs("Google Chrome", answer({}));
        core.fake.setBrowserTabs("Chromium", failure("busy"));
        // Past the 15-second limit, so this refresh scans both browsers.
        core.fake.advanceClock(16);
        core.refresh();
        QCOMPARE(core.titles(),
                 QStringList({"Finder", "Chromium window", "Chrome window", "News"}));

        // A scan that ends while the overlay shows waits until it hides.
        bool overlay = true;
        // While the query returns true, a finished scan's result is held back, so the list still
        // ends in the old "News".
        manager.setOverlayVisibleQuery([&] { return overlay; });
        core.fake.setBrowserTabs("Chromium", answer({tab("News", "https://n.org", 1, 1)}));
        core.fake.setBrowserTabs("Google Chrome", answer({tab("Mail", "https://m.org", 1, 1)}));
        core.fake.advanceClock(16);
        core.refresh();
        QCOMPARE(core.titles().last(), QStringLiteral("News"));
        overlay = false;
        // Once the overlay hides, the next refresh applies the held result: Mail replaces nothing
        // and joins News.
        core.refresh();
        QCOMPARE(core.titles(),
                 QStringList({"Finder", "Chromium window", "Chrome window", "Mail", "News"}));

        // A browser that has quit: its tabs go with its windows, and no scan brings them back.
        core.fake.removeWindow(9);
        core.fake.removeApplication(90);
        core.refresh();
        QCOMPARE(core.titles(), QStringList({"Finder", "Chrome window", "Mail"}));
        core.fake.advanceClock(16);
        core.refresh();
        QCOMPARE(core.titles(), QStringList({"Finder", "Chrome window", "Mail"}));
    }
};

// Runs with a QCoreApplication only; QImage works without a GUI application.
QTEST_GUILESS_MAIN(TestBrowserTabs)
#include "tst_browsertabs.moc"
