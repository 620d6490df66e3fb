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
    void focusRaisesTheMatchingWindow() {
        Desk d;
        QCOMPARE(d.titles(), QStringList({"Notes", "Notes — draft", "shell"}));
        d.manager->setSelectedIndex(2);
        d.fake.setWindowMinimized(102, true);
        d.manager->focusWindow(d.item("Notes — draft"));
        QCOMPARE(d.titles(), QStringList({"Notes — draft", "Notes", "shell"}));
        QCOMPARE(d.manager->selectedIndex(), 0);
        QCOMPARE(d.manager->mruOrder().first(), QStringLiteral("10-102"));
        const QStringList ax = d.fake.accessibilityLog();
        // The exactly titled window, although "Notes" (which "Notes — draft" holds) comes
        // first in accessibility order; un-minimised before it is raised.
        QCOMPARE(ax, QStringList({"frontmost 10:0 1", "minimized 10:102 0", "main 10:102 1",
                                  "raise 10:102"}));
        QCOMPARE(d.fake.workspaceLog(),
                 QStringList({"yield org.example.editor", "activate 10 all",
                              "open /usr/share/applications/editor.desktop activate"}));
        QCOMPARE(d.fake.scriptsRun(),
                 QStringList({"tell application id \"org.example.editor\" to activate"}));
    }

    void focusMatchesByContainment() {
        Desk d;
        const WindowItem notes = d.item("Notes");
        // The window's title changed since the refresh: the first window whose title holds
        // the item's title is raised; a window that is not minimised stays so.
        d.fake.setWindowTitle(101, "Notes (edited)");
        d.fake.setWindowTitle(102, "Notes (edited) — draft");
        d.manager->focusWindow(notes);
        QVERIFY(d.fake.accessibilityLog().contains("raise 10:101"));
        QVERIFY(!d.fake.accessibilityLog().join(' ').contains("minimized"));
        // No title matches: the first window.
        d.fake.setWindowTitle(101, "x");
        d.fake.setWindowTitle(102, "y");
        d.fake.raiseWindow(102);
        d.manager->focusWindow(notes);
        QCOMPARE(d.fake.accessibilityLog().last(), QStringLiteral("raise 10:102"));
    }

    void windowsAddressedByNumberAreActedOnExactly() {
        // As on X11: a second "Notes" window of the editor, in front of the first.
        Desk d;
        d.fake.setWindowsAddressable(true);
        d.window(10, "Editor", 103, "Notes");
        d.refresh();
        WindowItem behind = d.item("Notes");
        for (const auto& i : d.manager->windows())
            if (i.windowID() == 101)
                behind = i;
        d.manager->focusWindow(behind);
        // That window alone: neither the application's front window nor its others are
        // brought forward on the way (each would count as used).
        QCOMPARE(d.fake.accessibilityLog(), QStringList({"raise 10:101"}));
        QVERIFY(d.fake.workspaceLog().isEmpty());

        d.manager->closeWindow(behind);
        d.fake.drain();
        QCOMPARE(d.fake.accessibilityLog().last(), QStringLiteral("press 10:101"));
        QCOMPARE(d.fake.windows().size(), 3u); // 103, 102 and the terminal stay

        // Gone before the close: nothing is pressed and no script is sent in its place.
        const WindowItem draft = d.item("Notes — draft");
        d.fake.removeWindow(102);
        const auto pressed = d.fake.accessibilityLog().size();
        d.manager->closeWindow(draft);
        d.fake.drain();
        QCOMPARE(d.fake.accessibilityLog().size(), pressed);
        QVERIFY(!d.fake.scriptsRun().join(' ').contains("System Events"));
        QCOMPARE(d.fake.windows().size(), 2u);
    }

    void focusWithoutARunningProcessOnlyReorders() {
        Desk d;
        d.fake.removeApplication(20);
        d.manager->focusWindow(d.item("shell"));
        QCOMPARE(d.titles().first(), QStringLiteral("shell"));
        QVERIFY(d.fake.accessibilityLog().isEmpty());
        QVERIFY(d.fake.workspaceLog().isEmpty());
    }

    void focusOfAnItemNoLongerListed() {
        Desk d;
        WindowItem::Fields f;
        f.windowID = 999;
        f.ownerPID = 20;
        f.appName = "Terminal";
        f.windowTitle = "gone";
        const QStringList before = d.manager->mruOrder();
        d.manager->focusWindow(WindowItem(f));
        QCOMPARE(d.manager->mruOrder(), before);
        QVERIFY(d.fake.workspaceLog().contains("activate 20 all"));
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

    void tabFocusRunsTheCheckedSelectScript_data() {
        QTest::addColumn<QString>("browser");
        QTest::addColumn<bool>("withIndices");
        QTest::addColumn<QString>("expected"); // a line the script must hold; empty: no script
        QTest::newRow("Safari") << "Safari" << true << "        set current tab to tab 3";
        QTest::newRow("Google Chrome")
            << "Google Chrome" << true << "        set active tab index to 3";
        QTest::newRow("Brave Browser")
            << "Brave Browser" << true << "        set active tab index to 3";
        QTest::newRow("Chromium") << "Chromium" << true << "        set active tab index to 3";
        QTest::newRow("Firefox, which has no tab scripting") << "Firefox" << true << "";
        QTest::newRow("unknown browser") << "Opera" << true << "";
        QTest::newRow("missing indices") << "Google Chrome" << false << "";
    }

    void tabFocusRunsTheCheckedSelectScript() {
        QFETCH(QString, browser);
        QFETCH(bool, withIndices);
        QFETCH(QString, expected);
        Desk d;
        d.fake.addApplication({80, browser, {}, {}, ActivationPolicy::Regular, {}});
        d.manager->focusWindow(d.tab(qPrintable(browser),
                                     withIndices ? std::optional(2) : std::nullopt,
                                     withIndices ? std::optional(3) : std::nullopt));
        d.fake.drain(); // the browser is asked in the background
        const QStringList scripts = d.fake.scriptsRun();
        if (expected.isEmpty()) {
            QVERIFY(scripts.isEmpty());
        } else {
            QCOMPARE(scripts.size(), 1);
            QVERIFY(scripts[0].startsWith(QStringLiteral("tell application \"%1\"").arg(browser)));
            QVERIFY(scripts[0].contains(expected));
            QVERIFY(scripts[0].contains("if URL of tab 3 of window 2 is targetURL then"));
        }
        // The browser is activated in every case.
        QCOMPARE(d.fake.workspaceLog(), QStringList({"activate 80 all"}));
    }

    void closeWindowPressesItsCloseButton() {
        Desk d;
        d.manager->setSelectedIndex(2);
        d.manager->closeWindow(d.item("Notes"));
        QCOMPARE(d.fake.soundLog(), QStringList({"play tink"}));
        QCOMPARE(d.fake.hapticCount(), 1);
        d.fake.drain();
        // Exact title only: "Notes — draft" is not pressed.
        QCOMPARE(d.fake.accessibilityLog(), QStringList({"press 10:101"}));
        QCOMPARE(d.titles(), QStringList({"Notes — draft", "shell"}));
        QVERIFY(!d.manager->mruOrder().contains("10-101"));
        QCOMPARE(d.manager->selectedIndex(), 1);
        QVERIFY(d.fake.scriptsRun().isEmpty());
    }

    void closeOnlyWindowDespiteTitles() {
        Desk d;
        d.fake.setWindowTitle(200, "renamed since");
        d.manager->closeWindow(d.item("shell"));
        d.fake.drain();
        QCOMPARE(d.fake.accessibilityLog(), QStringList({"press 20:200"}));
    }

    void closeFallsBackToSystemEvents() {
        Desk d;
        d.fake.setTrusted(false); // no accessibility: no windows to press
        d.fake.setWindowTitle(101, "Say \"hi\"");
        d.manager->closeWindow(d.item("Notes"));
        d.fake.drain();
        QCOMPARE(d.fake.scriptsRun().size(), 1);
        QVERIFY(d.fake.scriptsRun()[0].contains("tell process \"Editor\""));
        QVERIFY(d.fake.scriptsRun()[0].contains("whose name contains \"Notes\")"));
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

    void closeTabUsesOneForMissingIndices() {
        Desk d;
        d.manager->closeWindow(d.tab("Google Chrome", std::nullopt, std::nullopt));
        d.fake.drain();
        QCOMPARE(d.fake.scriptsRun().size(), 1);
        QVERIFY(d.fake.scriptsRun()[0].contains("close tab 1 of window 1"));
        QVERIFY(d.fake.scriptsRun()[0].contains("set targetURL to \"https://docs.example.org/\""));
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
        // A window not yet listed: its application's first listed window moves instead.
        d.window(10, "Editor", 103, "New file");
        d.manager->detectAndFrontCurrentWindow();
        QCOMPARE(d.titles().first(), QStringLiteral("Notes"));
        // Nothing readable on screen: nothing changes.
        d.fake.setRawWindowList(std::nullopt);
        d.manager->detectAndFrontCurrentWindow();
        QCOMPARE(d.titles().first(), QStringLiteral("Notes"));
    }
};

QTEST_MAIN(TestFocusClose)
#include "tst_focusclose.moc"
