#include "CoreFixture.h"

#include <QtTest>
#include <thread>

using namespace kaleidra;
using namespace kaleidra::platform;
using kaleidra::test::CoreFixture;
using kaleidra::test::FakePlatform;
using platform::fake::FakeApp;
using platform::fake::FakeWindow;

namespace {
/// An editor (pid 10) with three windows, and a terminal (pid 20); editor's "Notes" in front.
struct Desk : CoreFixture {
    Desk() {
        fake.addApplication({10,
                             "Editor",
                             QStringLiteral("org.example.editor"),
                             QStringLiteral("/usr/share/applications/editor.desktop"),
                             ActivationPolicy::Regular,
                             {}});
        fake.addApplication({20, "Terminal", {}, {}, ActivationPolicy::Regular, {}});
        window(20, "Terminal", 200, "shell");
        window(10, "Editor", 102, "Notes — draft");
        window(10, "Editor", 101, "Notes");
        start();
        fake.clearSoundLog();
    }
    void window(std::int32_t pid, const char* app, std::uint32_t number, const char* title) {
        FakeWindow w;
        w.number = number;
        w.pid = pid;
        w.ownerName = app;
        w.title = title;
        fake.addWindow(w);
    }
    const WindowItem& item(const QString& title) {
        for (const auto& i : manager->windows())
            if (i.windowTitle() == title)
                return i;
        qFatal("no such item");
    }
    WindowItem tab(const char* browser, std::optional<int> window, std::optional<int> index) {
        WindowItem::Fields f;
        f.windowID = 30000;
        f.ownerPID = 80;
        f.appName = browser;
        f.windowTitle = "Docs";
        f.isTab = true;
        f.tabBrowser = QString::fromUtf8(browser);
        f.tabURL = QStringLiteral("https://docs.example.org/");
        f.tabWindowIndex = window;
        f.tabIndex = index;
        return WindowItem(f);
    }
};
} // namespace

class TestFocusClose : public QObject {
    Q_OBJECT

private slots:
    void focusBringsThatWindowForward() {
        Desk d;
        QCOMPARE(d.titles(), QStringList({"Notes", "Notes — draft", "shell"}));
        d.manager->setSelectedIndex(2);
        d.fake.setWindowMinimized(102, true);
        d.fake.setWindowOnCurrentDesktop(102, false);
        d.manager->focusWindow(d.item("Notes — draft"));
        QCOMPARE(d.titles(), QStringList({"Notes — draft", "Notes", "shell"}));
        QCOMPARE(d.manager->selectedIndex(), 0);
        QCOMPARE(d.manager->mruOrder().first(), QStringLiteral("10-102"));
        // That window, restored and brought to this desktop; not the application's front
        // window "Notes", which holds the same title.
        QCOMPARE(d.fake.activeWindow(), std::optional<std::uint32_t>(102));
        const auto front = d.fake.windows().front();
        QCOMPARE(front.number, 102u);
        QVERIFY(!front.minimized && front.onCurrentDesktop);
    }

    void aWindowIsActedOnByItsNumber() {
        // A second "Notes" window of the editor, in front of the first.
        Desk d;
        d.window(10, "Editor", 103, "Notes");
        d.refresh();
        WindowItem behind = d.item("Notes");
        for (const auto& i : d.manager->windows())
            if (i.windowID() == 101)
                behind = i;
        d.manager->focusWindow(behind);
        QCOMPARE(d.fake.activeWindow(), std::optional<std::uint32_t>(101));

        d.manager->closeWindow(behind);
        d.fake.drain();
        QCOMPARE(d.fake.windows().size(), 3u); // 103, 102 and the terminal stay

        // Gone before the close: no other window goes in its place.
        const WindowItem draft = d.item("Notes — draft");
        d.fake.removeWindow(102);
        d.manager->closeWindow(draft);
        d.fake.drain();
        QCOMPARE(d.fake.windows().size(), 2u);
    }

    void focusOfAWindowThatIsGone() {
        Desk d;
        // Its process ended: the list is reordered, nothing comes forward.
        d.fake.removeWindow(200);
        d.fake.removeApplication(20);
        d.manager->focusWindow(d.item("shell"));
        QCOMPARE(d.titles().first(), QStringLiteral("shell"));
        QCOMPARE(d.fake.activeWindow(), std::nullopt);

        // An item no longer listed: the order stays, nothing comes forward.
        WindowItem::Fields f;
        f.windowID = 999;
        f.ownerPID = 10;
        f.appName = "Editor";
        f.windowTitle = "gone";
        const QStringList before = d.manager->mruOrder();
        d.manager->focusWindow(WindowItem(f));
        QCOMPARE(d.manager->mruOrder(), before);
        QCOMPARE(d.fake.activeWindow(), std::nullopt);

        // A number X reused for another process's window is not that window.
        f.windowID = 101;
        f.ownerPID = 20;
        d.manager->focusWindow(WindowItem(f));
        QCOMPARE(d.fake.activeWindow(), std::nullopt);
    }

    void focusFromAnotherThreadWaitsForTheMainThread() {
        CoreFixture core(FakePlatform::Threading::Real);
        core.fake.addAppWindow(1, "A", 1, "a");
        core.fake.addAppWindow(2, "B", 2, "b");
        auto& manager = core.start();
        QTRY_COMPARE(manager.count(), 2);
        const WindowItem target = manager.windows().last();
        std::atomic<bool> done = false;
        std::thread worker([&] {
            manager.focusWindow(target);
            done = true;
        });
        QTRY_VERIFY(done.load());
        worker.join();
        QCOMPARE(manager.windows().first().id(), target.id());
    }

    void tabFocusSelectsTheTabTheCardShows_data() {
        QTest::addColumn<QString>("browser");
        QTest::addColumn<bool>("withIndices");
        QTest::addColumn<QString>("activeTab");   // "window:tab"; empty: none chosen
        QTest::addColumn<bool>("browserForward"); // its window brought forward by Kaleidra
        QTest::newRow("at its place") << "Google Chrome" << true << "2:3" << false;
        QTest::newRow("an unknown browser is not asked") << "Opera" << true << "" << true;
        QTest::newRow("missing indices") << "Google Chrome" << false << "" << true;
    }

    void tabFocusSelectsTheTabTheCardShows() {
        QFETCH(QString, browser);
        QFETCH(bool, withIndices);
        Desk d;
        d.fake.addApplication({80, browser, {}, {}, ActivationPolicy::Regular, {}});
        d.window(80, qPrintable(browser), 800, "Docs - Browser");
        d.fake.setBrowserTabs(browser, {std::nullopt,
                                        {{"Other", "https://other.example.org/", 1, 1},
                                         {"Docs", "https://docs.example.org/", 2, 3}}});
        d.manager->focusWindow(d.tab(qPrintable(browser),
                                     withIndices ? std::optional(2) : std::nullopt,
                                     withIndices ? std::optional(3) : std::nullopt));
        d.fake.drain(); // the browser is asked in the background
        QTEST(d.fake.activeTab(browser), "activeTab");
        // A browser that could not be asked still comes forward.
        QFETCH(bool, browserForward);
        QCOMPARE(d.fake.activeWindow() == std::optional<std::uint32_t>(800), browserForward);
    }

    void closeClosesThatWindow() {
        Desk d;
        d.manager->setSelectedIndex(2);
        d.fake.setWindowTitle(101, "renamed since");
        d.manager->closeWindow(d.item("Notes"));
        QCOMPARE(d.fake.soundLog(), QStringList({"play tink"}));
        QCOMPARE(d.fake.hapticCount(), 1);
        d.fake.drain();
        // That window, by its number: "Notes — draft" stays.
        QStringList left;
        for (const auto& w : d.fake.windows())
            left << w.title;
        QCOMPARE(left, QStringList({"Notes — draft", "shell"}));
        QCOMPARE(d.titles(), QStringList({"Notes — draft", "shell"}));
        QVERIFY(!d.manager->mruOrder().contains("10-101"));
        QCOMPARE(d.manager->selectedIndex(), 1);
    }

    void closeLastItemEmptiesTheList() {
        CoreFixture core;
        core.fake.addAppWindow(1, "A", 1, "only");
        auto& manager = core.start();
        manager.closeWindow(manager.windows().first());
        core.fake.drain();
        QCOMPARE(manager.count(), 0);
        QCOMPARE(manager.selectedIndex(), 0);
    }

    void closeTabClosesTheTabWithItsAddress() {
        Desk d;
        d.fake.setBrowserTabs("Google Chrome", {std::nullopt,
                                                {{"Docs", "https://docs.example.org/", 1, 1},
                                                 {"Mail", "https://mail.example.org/", 1, 2}}});
        // Without indices the card asks for tab 1 of window 1, under its address.
        d.manager->closeWindow(d.tab("Google Chrome", std::nullopt, std::nullopt));
        d.fake.drain();
        auto left = d.fake.listTabs("Google Chrome").tabs;
        QCOMPARE(left.size(), 1u);
        QCOMPARE(left.front().title, QStringLiteral("Mail"));
        // The tab moved since the card was made: the one with the address goes, not the one
        // now at its place.
        d.fake.setBrowserTabs("Google Chrome", {std::nullopt,
                                                {{"Mail", "https://mail.example.org/", 1, 1},
                                                 {"Docs", "https://docs.example.org/", 1, 2}}});
        d.manager->closeWindow(d.tab("Google Chrome", 1, 1));
        d.fake.drain();
        left = d.fake.listTabs("Google Chrome").tabs;
        QCOMPARE(left.size(), 1u);
        QCOMPARE(left.front().title, QStringLiteral("Mail"));
    }

    void detectAndFrontCurrentWindow() {
        Desk d;
        d.manager->setSelectedIndex(2);
        // Already first: nothing changes.
        d.fake.raiseWindow(101);
        d.manager->detectAndFrontCurrentWindow();
        QCOMPARE(d.titles(), QStringList({"Notes", "Notes — draft", "shell"}));
        // The terminal is in front on screen: it moves to the head, the selection stays.
        d.fake.raiseWindow(200);
        d.manager->detectAndFrontCurrentWindow();
        QCOMPARE(d.titles(), QStringList({"shell", "Notes", "Notes — draft"}));
        QCOMPARE(d.manager->selectedIndex(), 2);
        QCOMPARE(d.manager->mruOrder().first(), QStringLiteral("20-200"));
        // A window not yet listed: it leads, before the next refresh lists it.
        d.window(10, "Editor", 103, "New file");
        d.manager->detectAndFrontCurrentWindow();
        QCOMPARE(d.titles().first(), QStringLiteral("New file"));
        // Nothing readable on screen: nothing changes.
        d.fake.setRawWindowList(std::nullopt);
        d.manager->detectAndFrontCurrentWindow();
        QCOMPARE(d.titles().first(), QStringLiteral("New file"));
    }
};

QTEST_MAIN(TestFocusClose)
#include "tst_focusclose.moc"
