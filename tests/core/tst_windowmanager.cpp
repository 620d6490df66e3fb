/*
 * Tests WindowManager through a CoreFixture whose FakePlatform the tests script directly. They
 * add, raise and remove windows, post activation and list-change notices, set stored values, and
 * run queued work with drain, runBackground, runMain or advanceClock. The cases cover reading
 * stored settings and writing them back, recency order across refreshes and activations, one
 * refresh per burst of list changes, placeholders, duplicate window numbers, deferring changes
 * while the overlay is visible, the standing filters, the scope and typed text, and selection
 * clamping, wrapping and wheel steps. The last cases cover the scanning flag, a manager destroyed
 * before its queued work runs, and refreshes overlapping on real threads.
 */
#include "CoreFixture.h"

#include <QSignalSpy>
#include <QtTest>

using namespace kaleidra;
using namespace kaleidra::platform;
using kaleidra::test::CoreFixture;
using kaleidra::test::FakePlatform;

namespace {
// The Latin-1 key is converted once for use with setStoredValue and storedValue.
const QString kModeKey = QString::fromLatin1(WindowManager::kBrowserTabModeKey);

/// Three editor-like windows of three applications, A in front.
void threeWindows(FakePlatform& fake) {
    // Arguments are process, application name, window number and title. Windows are added back to
    // front, so A, added last, is listed first.
    fake.addAppWindow(30, QStringLiteral("C"), 3, QStringLiteral("c"));
    fake.addAppWindow(20, QStringLiteral("B"), 2, QStringLiteral("b"));
    fake.addAppWindow(10, QStringLiteral("A"), 1, QStringLiteral("a"));
}
/// Four windows across two screens side by side and two desktops, front to back: a1 (A, left
/// screen), a2 (A, right screen, another desktop), b1 (B, left, minimised), n1 (Notes, right).
void twoScreensTwoDesktops(FakePlatform& fake) {
    // Windows at x=2000 lie on the right screen and those at x=100 on the left; the scope
    // rectangle used below contains only x=100.
    fake.addAppWindow(40, QStringLiteral("Notes"), 4, QStringLiteral("n1"), {2000, 100, 800, 600});
    fake.addAppWindow(20, QStringLiteral("B"), 3, QStringLiteral("b1"), {100, 100, 800, 600});
    fake.addAppWindow(11, QStringLiteral("A"), 2, QStringLiteral("a2"), {2000, 100, 800, 600});
    fake.addAppWindow(10, QStringLiteral("A"), 1, QStringLiteral("a1"), {100, 100, 800, 600});
    // Window 3 is b1 and window 2 is a2.
    fake.setWindowMinimized(3, true);
    fake.setWindowOnCurrentDesktop(2, false);
}
} // namespace

class TestWindowManager : public QObject {
    Q_OBJECT

private slots:
    void storedModeIsReadAndLeftAsItWas_data() {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<int>("mode");
        QTest::newRow("nothing stored") << QVariant() << int(BrowserTabMode::recentTabs);
        QTest::newRow("name") << QVariant(QStringLiteral("allTabs"))
                              << int(BrowserTabMode::allTabs);
        // What earlier versions stored: read, and stored again by name.
        QTest::newRow("exact raw value")
            << QVariant(QStringLiteral("All Open Tabs")) << int(BrowserTabMode::allTabs);
        QTest::newRow("off") << QVariant(QStringLiteral("Off (App Windows Only)"))
                             << int(BrowserTabMode::disabled);
        // Names match only in their exact case, so "AllTabs" falls back to the default.
        QTest::newRow("a name in another case")
            << QVariant(QStringLiteral("AllTabs")) << int(BrowserTabMode::recentTabs);
        QTest::newRow("short form falls back")
            << QVariant(QStringLiteral("Recent Tabs")) << int(BrowserTabMode::recentTabs);
        QTest::newRow("other case falls back")
            << QVariant(QStringLiteral("all open tabs")) << int(BrowserTabMode::recentTabs);
        QTest::newRow("not text") << QVariant(true) << int(BrowserTabMode::recentTabs);
    }

    void storedModeIsReadAndLeftAsItWas() {
        QFETCH(QVariant, stored);
        QFETCH(int, mode);
        CoreFixture core;
        if (stored.isValid())
            core.fake.setStoredValue(kModeKey, stored);
        auto& manager = core.start();
        QCOMPARE(int(manager.browserTabMode()), mode);
        // A value that cannot be read stays as it was; one read is stored by its name.
        const bool read = stored.toString() == storedName(BrowserTabMode(mode)) ||
                          stored.toString() == rawValue(BrowserTabMode(mode));
        // storedValue returns an optional; a key that was never set compares as an invalid
        // QVariant.
        QCOMPARE(core.fake.storedValue(kModeKey).value_or(QVariant()),
                 read ? QVariant(storedName(BrowserTabMode(mode))) : stored);
    }

    void settingTheModeStoresAndRefreshes() {
        CoreFixture core;
        auto& manager = core.start();
        QSignalSpy changed(&manager, &WindowManager::browserTabModeChanged);
        manager.setBrowserTabMode(BrowserTabMode::activeTabOnly);
        // Setting the mode starts a refresh at once; the signal and the stored name are checked
        // after the queued work has drained.
        QVERIFY(manager.isScanning());
        core.fake.drain();
        QCOMPARE(changed.size(), 1);
        QCOMPARE(core.fake.storedValue(kModeKey), QVariant(QStringLiteral("activeTabOnly")));
    }

    void firstRefreshListsFrontToBack() {
        CoreFixture core;
        threeWindows(core.fake);
        core.start();
        QCOMPARE(core.titles(), QStringList({"a", "b", "c"}));
        // The ids match each window's process and number, for example A, process 10 with window 1,
        // gives "10-1".
        QCOMPARE(core.manager->mruOrder(), QStringList({"10-1", "20-2", "30-3"}));
        QCOMPARE(core.manager->selectedIndex(), 0);
    }

    void refreshKeepsRememberedOrder() {
        CoreFixture core;
        threeWindows(core.fake);
        core.start();
        // The server's stacking changes, a window opens and one closes.
        core.fake.raiseWindow(3);
        core.fake.addAppWindow(40, QStringLiteral("D"), 4, QStringLiteral("d"));
        core.fake.addAppWindow(50, QStringLiteral("E"), 5, QStringLiteral("e"));
        core.fake.removeWindow(2);
        core.refresh();
        // Known windows keep their order; new ones go to the end, front to back.
        QCOMPARE(core.titles(), QStringList({"a", "c", "e", "d"}));
        QCOMPARE(core.manager->mruOrder(), QStringList({"10-1", "30-3", "50-5", "40-4"}));
    }

    void activationMovesTheAppsWindowToTheFront() {
        CoreFixture core;
        threeWindows(core.fake);
        // A second window of process 20, added last, is frontmost, so the list starts with b2.
        core.fake.addAppWindow(20, QStringLiteral("B"), 22, QStringLiteral("b2"));
        auto& manager = core.start();
        QCOMPARE(core.titles(), QStringList({"b2", "a", "b", "c"}));
        manager.setSelectedIndex(2);

        core.fake.postApplicationActivated(30);
        QCOMPARE(core.titles(), QStringList({"c", "b2", "a", "b"}));
        // An activation resets the selection to the front, from 2 to 0.
        QCOMPARE(manager.selectedIndex(), 0);
        QCOMPARE(manager.mruOrder().first(), QStringLiteral("30-3"));

        // The first window of that process, not every one.
        core.fake.postApplicationActivated(20);
        // Process 20 owns b2 and b; only b2, the first in the list, moves.
        QCOMPARE(core.titles(), QStringList({"b2", "c", "a", "b"}));

        // Accessory applications and unknown processes change nothing.
        core.fake.addApplication(
            {99, QStringLiteral("Tray"), {}, {}, ActivationPolicy::Accessory, {}});
        manager.setSelectedIndex(3);
        core.fake.postApplicationActivated(99);
        core.fake.postApplicationActivated(12345);
        QCOMPARE(core.titles(), QStringList({"b2", "c", "a", "b"}));
        // The selection stays at 3, which shows the accessory and unknown activations neither
        // reordered nor reset anything.
        QCOMPARE(manager.selectedIndex(), 3);
    }

    void recencyIsPerWindowWhereTheNoticeNamesIt() {
        CoreFixture core;
        threeWindows(core.fake);
        core.fake.addAppWindow(20, QStringLiteral("B"), 22, QStringLiteral("b2"));
        auto& manager = core.start();
        QCOMPARE(core.titles(), QStringList({"b2", "a", "b", "c"}));
        // The notice names b, not the process's first window b2.
        core.fake.postWindowActivated(20, 2);
        QCOMPARE(core.titles(), QStringList({"b", "b2", "a", "c"}));
        QCOMPARE(manager.mruOrder().first(), QStringLiteral("20-2"));

        // A window that became active before any refresh listed it leads once one does.
        core.fake.addAppWindow(40, QStringLiteral("D"), 4, QStringLiteral("d"));
        core.fake.postWindowActivated(40, 4);
        // The notice alone leaves the list unchanged because d is not in it yet.
        QCOMPARE(core.titles(), QStringList({"b", "b2", "a", "c"}));
        // After the coalescing delay passes and queued work drains, a refresh lists d, and d leads
        // because its activation was remembered.
        core.fake.advanceClock(WindowManager::kChangeCoalescing);
        core.fake.drain();
        QCOMPARE(core.titles(), QStringList({"d", "b", "b2", "a", "c"}));
    }

    void openingAndClosingRefreshOnceABurst() {
        CoreFixture core;
        threeWindows(core.fake);
        core.start();
        int copies = 0;
        // The hook counts each read of the server's window list.
        core.fake.setWindowListHook([&] { ++copies; });
        core.fake.addAppWindow(40, QStringLiteral("D"), 4, QStringLiteral("d"));
        core.fake.removeWindow(2);
        for (int i = 0; i < 5; ++i)
            core.fake.postWindowListChanged();
        core.fake.drain();
        // Five notices are gathered during the delay without any read.
        QCOMPARE(copies, 0); // gathered, not yet read
        core.fake.advanceClock(WindowManager::kChangeCoalescing);
        core.fake.drain();
        // After the delay, the whole burst costs a single read.
        QCOMPARE(copies, 1);
        QCOMPARE(core.titles(), QStringList({"a", "c", "d"}));
        // The next burst is a refresh of its own.
        core.fake.removeWindow(3);
        core.fake.postWindowListChanged();
        core.fake.advanceClock(WindowManager::kChangeCoalescing);
        core.fake.drain();
        QCOMPARE(copies, 2);
        QCOMPARE(core.titles(), QStringList({"a", "d"}));
    }

    void nothingFoundShowsPlaceholdersOnlyOnAnEmptyList() {
        CoreFixture core;
        // nullopt is a server that gives no answer; an empty vector is a server that answers with
        // no windows.
        core.fake.setRawWindowList(std::nullopt); // the server answers nothing
        auto& manager = core.start();
        // With no answer at the first refresh, seven placeholder items are listed.
        QCOMPARE(manager.count(), 7);
        QCOMPARE(manager.windows().at(4).windowTitle(), QStringLiteral("Home & Downloads"));

        // Real windows replace the placeholders, tabs included.
        core.fake.clearRawWindowList();
        threeWindows(core.fake);
        core.refresh();
        QCOMPARE(core.titles(), QStringList({"a", "b", "c"}));

        // Later, a server that answers nothing keeps the list; one that lists nothing has
        // no windows: every window has closed.
        core.fake.setRawWindowList(std::nullopt);
        core.refresh();
        QCOMPARE(core.titles(), QStringList({"a", "b", "c"}));
        // An empty answer, unlike no answer, clears the list.
        core.fake.setRawWindowList(std::vector<WindowListEntry>{});
        core.refresh();
        QCOMPARE(core.titles(), QStringList());
    }

    void aRealDesktopWithoutWindowsShowsNone() {
        // Placeholders belong to the made-up desktop; a real one shows the empty state, and
        // nothing the user could close stands in for a window.
        CoreFixture core;
        // Placeholders are turned off, so neither no answer nor an empty answer may produce items.
        core.platform.placeholderWindows = false;
        core.fake.setRawWindowList(std::vector<WindowListEntry>{});
        auto& manager = core.start();
        QCOMPARE(manager.count(), 0);
        core.fake.setRawWindowList(std::nullopt);
        core.refresh();
        QCOMPARE(manager.count(), 0);
    }

    void duplicateWindowNumbersListOnce() {
        CoreFixture core;
        core.fake.addApplication({10, QStringLiteral("A"), {}, {}, ActivationPolicy::Regular, {}});
        WindowListEntry e;
        e.kind = WindowKind::Ordinary;
        e.ownerPID = 10;
        e.ownerName = QStringLiteral("A");
        e.number = 5;
        e.bounds = WindowBounds{0, 0, 300, 300};
        auto first = e;
        first.name = QStringLiteral("first");
        auto second = e;
        second.name = QStringLiteral("second");
        auto other = e;
        other.number = 6;
        other.name = QStringLiteral("other");
        // Window 5 appears twice, with "other" between. The result keeps the first position and
        // takes "second"'s values, and has two items.
        core.fake.setRawWindowList(std::vector{first, other, second});
        core.start();
        // One item per id, at the first place, with the later entry's values.
        QCOMPARE(core.titles(), QStringList({"second", "other"}));
    }

    void overlayVisibleKeepsTheList() {
        CoreFixture core;
        threeWindows(core.fake);
        auto& manager = core.start();
        bool visible = true;
        // The manager asks this query; it captures visible by reference, so the test can change
        // the answer later.
        manager.setOverlayVisibleQuery([&] { return visible; });
        manager.setSelectedIndex(2);
        core.fake.removeWindow(3);
        core.fake.removeWindow(2);
        QSignalSpy listChanged(&manager, &WindowManager::windowsChanged);
        manager.refreshWindows();
        QVERIFY(manager.isScanning());
        core.fake.drain();
        QVERIFY(!manager.isScanning());
        // The refresh ran but was not applied while visible: no windowsChanged, and the selection
        // stays at 2.
        QCOMPARE(listChanged.size(), 0);
        QCOMPARE(manager.selectedIndex(), 2);

        // Once hidden, the next refresh applies and clamps the selection.
        visible = false;
        core.refresh();
        QCOMPARE(core.titles(), QStringList({"a"}));
        // Applied once hidden: only a is left, and the selection is clamped from 2 to 0.
        QCOMPARE(manager.selectedIndex(), 0);
    }

    void storedHiddenApplicationsAreReadStrictly_data() {
        // What the settings file holds under the key, and the applications left out.
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QStringList>("hidden");
        QTest::newRow("nothing") << QVariant() << QStringList();
        // Lines are trimmed and blank lines dropped. A duplicate that differs only in case keeps
        // the first spelling. A line with a control character or with more than 200 characters is
        // dropped, and the others are kept. A value that is not text yields no names.
        QTest::newRow("one a line, trimmed")
            << QVariant(QStringLiteral(" B \nC\n\n")) << QStringList{"B", "C"};
        QTest::newRow("duplicates in another case")
            << QVariant(QStringLiteral("B\nb")) << QStringList{"B"};
        QTest::newRow("a control character")
            << QVariant(QStringLiteral("B\tx\nC")) << QStringList{"C"};
        QTest::newRow("too long") << QVariant(QString(201, QLatin1Char('x')) + "\nC")
                                  << QStringList{"C"};
        QTest::newRow("not text") << QVariant(true) << QStringList();
    }

    void storedHiddenApplicationsAreReadStrictly() {
        QFETCH(QVariant, stored);
        QFETCH(QStringList, hidden);
        CoreFixture core;
        threeWindows(core.fake);
        if (stored.isValid())
            core.fake.setStoredValue(QString::fromLatin1(WindowManager::kHiddenApplicationsKey),
                                     stored);
        auto& manager = core.start();
        QCOMPARE(manager.hiddenApplications(), hidden);
        core.fake.drain();
        for (const QString& title : core.titles())
            QVERIFY(!hidden.contains(title.toUpper()));
    }

    void aHiddenApplicationIsNeverListed() {
        CoreFixture core;
        threeWindows(core.fake);
        // A second process with the same name B, window 4.
        core.fake.addAppWindow(21, QStringLiteral("B"), 4, QStringLiteral("b2"));
        auto& manager = core.start();
        core.fake.drain();
        QCOMPARE(core.titles(), QStringList({"b2", "a", "b", "c"}));
        QSignalSpy changed(&manager, &WindowManager::hiddenApplicationsChanged);

        // Gone at once, every window of it, and stored.
        manager.hideApplication(QStringLiteral("b"));
        QCOMPARE(core.titles(), QStringList({"a", "c"}));
        QCOMPARE(manager.hiddenApplications(), QStringList{"b"});
        QCOMPARE(changed.size(), 1);
        QCOMPARE(core.fake.storedValue(QString::fromLatin1(WindowManager::kHiddenApplicationsKey)),
                 QVariant(QStringLiteral("b")));
        // Nor does a refresh or a new window of it bring it back.
        core.fake.addAppWindow(22, QStringLiteral("B"), 5, QStringLiteral("b3"));
        core.refresh();
        QCOMPARE(core.titles(), QStringList({"a", "c"}));
        // What is not a usable name, or is left out already, changes nothing.
        for (const QString& name : {QString(), QStringLiteral("B"), QStringLiteral("x\ny"),
                                    QString(201, QLatin1Char('x'))})
            manager.hideApplication(name);
        QCOMPARE(manager.hiddenApplications(), QStringList{"b"});
        QCOMPARE(changed.size(), 1);

        // Listed again, with the windows it has now.
        manager.unhideApplication(QStringLiteral("b"));
        core.fake.drain();
        QVERIFY(manager.hiddenApplications().isEmpty());
        // After unhiding and draining, all five windows are listed, including b3, which was added
        // while B was hidden.
        QCOMPARE(core.titles().size(), 5);
        QVERIFY(core.titles().contains("b3"));
    }

    void hidingWhileTheOverlayShowsWaitsForItToHide() {
        CoreFixture core;
        threeWindows(core.fake);
        auto& manager = core.start();
        core.fake.drain();
        bool visible = true;
        manager.setOverlayVisibleQuery([&] { return visible; });
        manager.hideApplication(QStringLiteral("C"));
        // While the overlay is visible, hiding changes nothing shown; the next refresh after it
        // hides applies the change.
        QCOMPARE(core.titles(), QStringList({"a", "b", "c"}));
        visible = false;
        core.refresh();
        QCOMPARE(core.titles(), QStringList({"a", "b"}));
    }

    void filtersAndScopeNarrowTheList_data() {
        QTest::addColumn<bool>("currentDesktop");
        QTest::addColumn<bool>("noMinimized");
        QTest::addColumn<QString>("application");
        QTest::addColumn<bool>("leftScreen");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("shown");
        const QString none;
        QTest::newRow("none") << false << false << none << false << none
                              << QStringList{"a1", "a2", "b1", "n1"};
        QTest::newRow("current desktop")
            << true << false << none << false << none << QStringList{"a1", "b1", "n1"};
        QTest::newRow("no minimised")
            << false << true << none << false << none << QStringList{"a1", "a2", "n1"};
        QTest::newRow("both standing filters")
            << true << true << none << false << none << QStringList{"a1", "n1"};
        QTest::newRow("one application, any case")
            << false << false << QStringLiteral("a") << false << none << QStringList{"a1", "a2"};
        QTest::newRow("one application on this desktop")
            << true << false << QStringLiteral("A") << false << none << QStringList{"a1"};
        QTest::newRow("an application without windows")
            << false << false << QStringLiteral("Z") << false << none << QStringList{};
        // The left screen's rectangle contains a1 and b1. b1 is still listed because minimised
        // windows are only dropped when noMinimized is set.
        QTest::newRow("the pointer's screen")
            << false << false << none << true << none << QStringList{"a1", "b1"};
        // The typed text is trimmed and compared without case, so " NOT " matches the Notes
        // application.
        QTest::newRow("typed: the application's name, any case")
            << false << false << none << false << QStringLiteral(" NOT ") << QStringList{"n1"};
        // "1" matches a1, b1 and n1, but b1 is minimised and left out.
        QTest::newRow("typed and filtered")
            << false << true << none << false << QStringLiteral("1") << QStringList{"a1", "n1"};
        QTest::newRow("typed: no match")
            << false << false << none << false << QStringLiteral("zz") << QStringList{};
    }

    void filtersAndScopeNarrowTheList() {
        QFETCH(bool, currentDesktop);
        QFETCH(bool, noMinimized);
        QFETCH(QString, application);
        QFETCH(bool, leftScreen);
        QFETCH(QString, typed);
        QFETCH(QStringList, shown);
        CoreFixture core;
        twoScreensTwoDesktops(core.fake);
        auto& manager = core.start();
        manager.setOnlyCurrentDesktop(currentDesktop);
        manager.setLeaveOutMinimized(noMinimized);
        // A default scope has no application and no screen; only the fields a row asks for are
        // set.
        SwitcherScope scope;
        if (!application.isEmpty())
            scope.application = application;
        if (leftScreen)
            scope.screen = QRectF(0, 0, 1920, 1080);
        scope.typedText = typed;
        manager.setScope(scope);
        QCOMPARE(core.titles(), shown);
        // A refresh goes through the same filters; the full list, in its order, comes back
        // when the scope is cleared and the filters are off.
        core.refresh();
        QCOMPARE(core.titles(), shown);
        manager.setScope({});
        manager.setOnlyCurrentDesktop(false);
        manager.setLeaveOutMinimized(false);
        // Clearing both the scope and the filters brings back the full list in its original order.
        QCOMPARE(core.titles(), QStringList({"a1", "a2", "b1", "n1"}));
    }

    void standingFiltersAreStoredAndKeepRecency() {
        CoreFixture core;
        twoScreensTwoDesktops(core.fake);
        core.fake.setStoredValue(QString::fromLatin1(WindowManager::kLeaveOutMinimizedKey), true);
        auto& manager = core.start();
        // The value stored before start is read then, and it already filters the first list.
        QVERIFY(manager.leaveOutMinimized());
        QVERIFY(!manager.onlyCurrentDesktop());
        QCOMPARE(core.titles(), QStringList({"a1", "a2", "n1"}));
        QSignalSpy changed(&manager, &WindowManager::filtersChanged);
        manager.setOnlyCurrentDesktop(true);
        manager.setOnlyPointerScreen(true);
        // One filtersChanged per setter, and each setting is stored.
        QCOMPARE(changed.size(), 2);
        QCOMPARE(core.fake.storedValue(QString::fromLatin1(WindowManager::kOnlyCurrentDesktopKey)),
                 QVariant(true));
        QCOMPARE(core.fake.storedValue(QString::fromLatin1(WindowManager::kOnlyPointerScreenKey)),
                 QVariant(true));
        // Only a scope applies the screen filter: the list does not change yet.
        QCOMPARE(core.titles(), QStringList({"a1", "n1"}));
        // A window left out keeps its place in the order: brought back, it is where it was.
        core.fake.postWindowActivated(40, 4);
        core.fake.drain();
        // n1 moves to the front; a2 and b1, once back, follow a1 in their earlier order.
        QCOMPARE(core.titles(), QStringList({"n1", "a1"}));
        manager.setOnlyCurrentDesktop(false);
        manager.setLeaveOutMinimized(false);
        QCOMPARE(core.titles(), QStringList({"n1", "a1", "a2", "b1"}));
    }

    void typingFiltersUntilTheScopeIsCleared() {
        CoreFixture core;
        twoScreensTwoDesktops(core.fake);
        auto& manager = core.start();
        manager.setSelectedIndex(2);
        // Eight changes in all: the bell and "a" typing, "2", two erasures, the emoji, its
        // erasure, the long text and the scope clear. The erasure that returns false adds none.
        QSignalSpy typedChanged(&manager, &WindowManager::scopeChanged);
        // Only printable characters count; the first that narrows the list selects its head.
        manager.typeText(QStringLiteral("\u0007a\n"));
        QCOMPARE(manager.typedText(), QStringLiteral("a"));
        QCOMPARE(core.titles(), QStringList({"a1", "a2"}));
        // The narrowing keystroke moves the selection from 2 to the head.
        QCOMPARE(manager.selectedIndex(), 0);
        manager.selectNext();
        manager.typeText(QStringLiteral("2"));
        QCOMPARE(core.titles(), QStringList({"a2"}));
        QCOMPARE(manager.selectedIndex(), 0);
        // Backspace takes back one character at a time, then says there is nothing left.
        QVERIFY(manager.eraseTypedCharacter());
        QCOMPARE(core.titles(), QStringList({"a1", "a2"}));
        QVERIFY(manager.eraseTypedCharacter());
        QCOMPARE(core.titles().size(), 4);
        QVERIFY(!manager.eraseTypedCharacter());
        // A character beyond the basic plane is taken back whole.
        manager.typeText(QStringLiteral("\U0001F600"));
        QVERIFY(manager.eraseTypedCharacter());
        QVERIFY(manager.typedText().isEmpty());
        // Bounded, and cleared with the scope.
        manager.typeText(QString(WindowManager::kMaxTypedLength + 20, QLatin1Char('x')));
        QCOMPARE(manager.typedText().size(), WindowManager::kMaxTypedLength);
        QVERIFY(core.titles().isEmpty());
        manager.setScope({});
        QVERIFY(manager.typedText().isEmpty());
        QCOMPARE(core.titles().size(), 4);
        QCOMPARE(typedChanged.size(), 8);
    }

    void selectionIsClampedToAShorterList() {
        CoreFixture core;
        // Six windows: process n, window number n, title n.
        for (std::uint32_t n = 1; n <= 6; ++n)
            core.fake.addAppWindow(static_cast<int>(n), QStringLiteral("App"), n,
                                   QString::number(n));
        auto& manager = core.start();
        manager.setSelectedIndex(5);
        for (std::uint32_t n = 1; n <= 3; ++n)
            core.fake.removeWindow(n);
        core.refresh();
        QCOMPARE(manager.count(), 3);
        // The selection was 5 (the last) and three windows closed, so it is clamped to 2, the new
        // last index.
        QCOMPARE(manager.selectedIndex(), 2);
    }

    void selectNextAndPreviousWrapAndSound() {
        CoreFixture core;
        for (std::uint32_t n = 1; n <= 4; ++n)
            core.fake.addAppWindow(static_cast<int>(n), QStringLiteral("App"), n,
                                   QString::number(n));
        auto& manager = core.start();
        // The log is cleared so it holds only the sounds from the moves below.
        core.fake.clearSoundLog();
        manager.selectPrevious();
        // From 0, previous wraps to the last index, 3.
        QCOMPARE(manager.selectedIndex(), 3);
        manager.selectNext();
        QCOMPARE(manager.selectedIndex(), 0);
        manager.selectNext();
        QCOMPARE(manager.selectedIndex(), 1);
        // Each move restarts the switch sound.
        QCOMPARE(core.fake.soundLog(),
                 QStringList({"play tink", "stop tink", "play tink", "stop tink", "play tink"}));

        core.soundChoice = SwitcherSoundEffect::mute;
        manager.selectNext();
        // Muted, a move adds nothing to the log.
        QCOMPARE(core.fake.soundLog().size(), 5);
    }

    void theWheelStepsTheSelection_data() {
        QTest::addColumn<QList<int>>("turns");
        QTest::addColumn<int>("selected");
        // One notch is 120, and a negative value moves forward. -60 twice adds up to one step, and
        // -100 alone is short of a step. In -100, +60, -30 each reversal drops the remainder, so
        // no step is taken. -360 is three steps from 0, reaching 3. The huge turn ends at 0.
        QTest::newRow("a notch down") << QList<int>{-120} << 1;
        QTest::newRow("a notch up wraps") << QList<int>{120} << 3;
        QTest::newRow("two halves of a touchpad swipe") << QList<int>{-60, -60} << 1;
        QTest::newRow("short of a notch") << QList<int>{-100} << 0;
        QTest::newRow("turning back drops what was short") << QList<int>{-100, 60, -30} << 0;
        QTest::newRow("a fast spin") << QList<int>{-360} << 3;
        QTest::newRow("an absurd turn is bounded") << QList<int>{-120 * 1000 * 1000} << 0;
    }

    void theWheelStepsTheSelection() {
        QFETCH(QList<int>, turns);
        QFETCH(int, selected);
        CoreFixture core;
        for (std::uint32_t n = 1; n <= 4; ++n)
            core.fake.addAppWindow(static_cast<int>(n), QStringLiteral("App"), n,
                                   QString::number(n));
        auto& manager = core.start();
        for (int turn : turns)
            manager.scrollSelection(turn);
        QCOMPARE(manager.selectedIndex(), selected);
    }

    void selectOnAnEmptyListDoesNothing() {
        CoreFixture core;
        core.fake.setRawWindowList(std::vector<WindowListEntry>{});
        // The manager is built directly, not through start, so no refresh has been applied and its
        // list is empty.
        core.manager = std::make_unique<WindowManager>(core.platform, core.sounds);
        // Before the first refresh applies, the list is empty.
        core.fake.clearSoundLog();
        core.manager->selectNext();
        core.manager->selectPrevious();
        QCOMPARE(core.manager->selectedIndex(), 0);
        // Nothing to select means no sound and the selection stays at 0.
        QVERIFY(core.fake.soundLog().isEmpty());
        // Runs the queued first refresh before the fixture is torn down.
        core.fake.drain();
    }

    void scanningStaysTrueUntilEveryRefreshIsApplied() {
        CoreFixture core;
        threeWindows(core.fake);
        auto& manager = core.start();
        QSignalSpy scanning(&manager, &WindowManager::isScanningChanged);
        // Two overlapping refreshes; the background passes run first, then the main-thread apply
        // steps.
        manager.refreshWindows();
        manager.refreshWindows();
        QVERIFY(manager.isScanning());
        core.fake.runBackground();
        core.fake.runMain();
        QVERIFY(!manager.isScanning());
        // The flag turns off only after both refreshes apply, so there are two signals in all, not
        // four.
        QCOMPARE(scanning.size(), 2); // on, then off once
    }

    void managerGoneBeforeItsWorkRuns() {
        CoreFixture core;
        threeWindows(core.fake);
        core.manager = std::make_unique<WindowManager>(core.platform, core.sounds);
        core.manager->refreshWindows();
        // The manager is destroyed with work still queued; the test has no assertion and passes by
        // running to its end.
        core.manager.reset();
        core.fake.drain(); // queued passes and apply steps find no manager
        core.fake.postApplicationActivated(10);
    }

    void overlappingRefreshesOnRealThreads() {
        // Run under the tsan preset: refreshes overlap on real threads while the desktop
        // changes under them and the main thread reorders the list.
        CoreFixture core(FakePlatform::Threading::Real);
        for (std::uint32_t n = 1; n <= 30; ++n)
            core.fake.addAppWindow(static_cast<int>(n % 7) + 1, QStringLiteral("App"), n,
                                   QString::number(n));
        auto& manager = core.start();
        int added = 31;
        // Captured by reference, core and added must outlive the hook, which is cleared before the
        // test ends.
        core.fake.setWindowListHook([&core, &added] {
            // Runs on the enumerating thread.
            static std::atomic<int> calls{0};
            if (calls++ % 3 == 0)
                core.fake.raiseWindow(static_cast<std::uint32_t>(1 + calls % 30));
        });
        for (int i = 0; i < 40; ++i) {
            manager.refreshWindows(i % 10 == 0);
            // Iterations 0, 4, …, 36 add ten windows numbered 31 to 40, which leaves added at 41.
            if (i % 4 == 0) {
                core.fake.addAppWindow(3, QStringLiteral("App"), static_cast<std::uint32_t>(added),
                                       QString::number(added));
                ++added;
            }
            core.fake.postApplicationActivated(i % 7 + 1);
            // Lets finished refreshes apply on the main thread between iterations, so the
            // reordering overlaps the passes.
            QCoreApplication::processEvents();
        }
        QTRY_VERIFY_WITH_TIMEOUT(!manager.isScanning(), 20000);
        core.fake.setWindowListHook({});
        // With the hook cleared and background work finished, one last refresh sees the final
        // list.
        core.fake.waitForBackgroundWork();
        core.refresh();
        QTRY_VERIFY(!manager.isScanning());
        // Thirty windows plus ten added: added - 1 = 40.
        QCOMPARE(manager.count(), added - 1);
        // Every listed window has exactly one entry in the recency order.
        QCOMPARE(manager.mruOrder().size(), manager.count());
    }
};

QTEST_MAIN(TestWindowManager)
#include "tst_windowmanager.moc"
