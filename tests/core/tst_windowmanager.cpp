#include "CoreFixture.h"

#include <QSignalSpy>
#include <QtTest>

using namespace kaleidra;
using namespace kaleidra::platform;
using kaleidra::test::CoreFixture;
using kaleidra::test::FakePlatform;

namespace {
const QString kModeKey = QString::fromLatin1(WindowManager::kBrowserTabModeKey);

/// Three editor-like windows of three applications, A in front.
void threeWindows(FakePlatform& fake) {
    fake.addAppWindow(30, QStringLiteral("C"), 3, QStringLiteral("c"));
    fake.addAppWindow(20, QStringLiteral("B"), 2, QStringLiteral("b"));
    fake.addAppWindow(10, QStringLiteral("A"), 1, QStringLiteral("a"));
}
} // namespace

class TestWindowManager : public QObject {
    Q_OBJECT

private slots:
    void storedModeIsReadAndWrittenBack_data() {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<int>("mode");
        QTest::newRow("nothing stored") << QVariant() << int(BrowserTabMode::recentTabs);
        QTest::newRow("exact raw value")
            << QVariant(QStringLiteral("All Open Tabs")) << int(BrowserTabMode::allTabs);
        QTest::newRow("off") << QVariant(QStringLiteral("Off (App Windows Only)"))
                             << int(BrowserTabMode::disabled);
        QTest::newRow("short form falls back")
            << QVariant(QStringLiteral("Recent Tabs")) << int(BrowserTabMode::recentTabs);
        QTest::newRow("other case falls back")
            << QVariant(QStringLiteral("all open tabs")) << int(BrowserTabMode::recentTabs);
        QTest::newRow("not text") << QVariant(true) << int(BrowserTabMode::recentTabs);
    }

    void storedModeIsReadAndWrittenBack() {
        QFETCH(QVariant, stored);
        QFETCH(int, mode);
        CoreFixture core;
        if (stored.isValid())
            core.fake.setStoredValue(kModeKey, stored);
        auto& manager = core.start();
        QCOMPARE(int(manager.browserTabMode()), mode);
        // The full raw value is always written back at start.
        QCOMPARE(core.fake.storedValue(kModeKey),
                 QVariant(rawValue(static_cast<BrowserTabMode>(mode))));
    }

    void settingTheModeStoresAndRefreshes() {
        CoreFixture core;
        auto& manager = core.start();
        QSignalSpy changed(&manager, &WindowManager::browserTabModeChanged);
        manager.setBrowserTabMode(BrowserTabMode::activeTabOnly);
        QVERIFY(manager.isScanning());
        core.fake.drain();
        QCOMPARE(changed.size(), 1);
        QCOMPARE(core.fake.storedValue(kModeKey),
                 QVariant(QStringLiteral("Active Tab Only (1 per browser)")));
    }

    void firstRefreshListsFrontToBack() {
        CoreFixture core;
        threeWindows(core.fake);
        core.start();
        QCOMPARE(core.titles(), QStringList({"a", "b", "c"}));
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
        core.fake.addAppWindow(20, QStringLiteral("B"), 22, QStringLiteral("b2"));
        auto& manager = core.start();
        QCOMPARE(core.titles(), QStringList({"b2", "a", "b", "c"}));
        manager.setSelectedIndex(2);

        core.fake.postApplicationActivated(30);
        QCOMPARE(core.titles(), QStringList({"c", "b2", "a", "b"}));
        QCOMPARE(manager.selectedIndex(), 0);
        QCOMPARE(manager.mruOrder().first(), QStringLiteral("30-3"));

        // The first window of that process, not every one.
        core.fake.postApplicationActivated(20);
        QCOMPARE(core.titles(), QStringList({"b2", "c", "a", "b"}));

        // Accessory applications and unknown processes change nothing.
        core.fake.addApplication(
            {99, QStringLiteral("Tray"), {}, {}, ActivationPolicy::Accessory, {}});
        manager.setSelectedIndex(3);
        core.fake.postApplicationActivated(99);
        core.fake.postApplicationActivated(12345);
        QCOMPARE(core.titles(), QStringList({"b2", "c", "a", "b"}));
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
        QCOMPARE(core.titles(), QStringList({"b", "b2", "a", "c"}));
        core.fake.advanceClock(WindowManager::kChangeCoalescing);
        core.fake.drain();
        QCOMPARE(core.titles(), QStringList({"d", "b", "b2", "a", "c"}));
    }

    void openingAndClosingRefreshOnceABurst() {
        CoreFixture core;
        threeWindows(core.fake);
        core.start();
        int copies = 0;
        core.fake.setWindowListHook([&] { ++copies; });
        core.fake.addAppWindow(40, QStringLiteral("D"), 4, QStringLiteral("d"));
        core.fake.removeWindow(2);
        for (int i = 0; i < 5; ++i)
            core.fake.postWindowListChanged();
        core.fake.drain();
        QCOMPARE(copies, 0); // gathered, not yet read
        core.fake.advanceClock(WindowManager::kChangeCoalescing);
        core.fake.drain();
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
        core.fake.setRawWindowList(std::nullopt); // the server answers nothing
        auto& manager = core.start();
        QCOMPARE(manager.count(), 7);
        QCOMPARE(manager.windows().at(4).windowTitle(), QStringLiteral("Applications & Downloads"));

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
        core.fake.setRawWindowList(std::vector<WindowListEntry>{});
        core.refresh();
        QCOMPARE(core.titles(), QStringList());
    }

    void aRealDesktopWithoutWindowsShowsNone() {
        // Placeholders belong to the made-up desktop; a real one shows the empty state, and
        // nothing the user could close stands in for a window.
        CoreFixture core;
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
        e.layer = 0;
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
        manager.setOverlayVisibleQuery([&] { return visible; });
        manager.setSelectedIndex(2);
        core.fake.removeWindow(3);
        core.fake.removeWindow(2);
        QSignalSpy listChanged(&manager, &WindowManager::windowsChanged);
        manager.refreshWindows();
        QVERIFY(manager.isScanning());
        core.fake.drain();
        QVERIFY(!manager.isScanning());
        QCOMPARE(listChanged.size(), 0);
        QCOMPARE(manager.selectedIndex(), 2);

        // Once hidden, the next refresh applies and clamps the selection.
        visible = false;
        core.refresh();
        QCOMPARE(core.titles(), QStringList({"a"}));
        QCOMPARE(manager.selectedIndex(), 0);
    }

    void storedHiddenApplicationsAreReadStrictly_data() {
        // What the settings file holds under the key, and the applications left out.
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QStringList>("hidden");
        QTest::newRow("nothing") << QVariant() << QStringList();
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
        QCOMPARE(core.titles(), QStringList({"a", "b", "c"}));
        visible = false;
        core.refresh();
        QCOMPARE(core.titles(), QStringList({"a", "b"}));
    }

    void selectionIsClampedToAShorterList() {
        CoreFixture core;
        for (std::uint32_t n = 1; n <= 6; ++n)
            core.fake.addAppWindow(static_cast<int>(n), QStringLiteral("App"), n,
                                   QString::number(n));
        auto& manager = core.start();
        manager.setSelectedIndex(5);
        for (std::uint32_t n = 1; n <= 3; ++n)
            core.fake.removeWindow(n);
        core.refresh();
        QCOMPARE(manager.count(), 3);
        QCOMPARE(manager.selectedIndex(), 2);
    }

    void selectNextAndPreviousWrapAndSound() {
        CoreFixture core;
        for (std::uint32_t n = 1; n <= 4; ++n)
            core.fake.addAppWindow(static_cast<int>(n), QStringLiteral("App"), n,
                                   QString::number(n));
        auto& manager = core.start();
        core.fake.clearSoundLog();
        manager.selectPrevious();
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
        QCOMPARE(core.fake.soundLog().size(), 5);
    }

    void selectOnAnEmptyListDoesNothing() {
        CoreFixture core;
        core.fake.setRawWindowList(std::vector<WindowListEntry>{});
        core.manager = std::make_unique<WindowManager>(core.platform, core.sounds);
        // Before the first refresh applies, the list is empty.
        core.fake.clearSoundLog();
        core.manager->selectNext();
        core.manager->selectPrevious();
        QCOMPARE(core.manager->selectedIndex(), 0);
        QVERIFY(core.fake.soundLog().isEmpty());
        core.fake.drain();
    }

    void scanningStaysTrueUntilEveryRefreshIsApplied() {
        CoreFixture core;
        threeWindows(core.fake);
        auto& manager = core.start();
        QSignalSpy scanning(&manager, &WindowManager::isScanningChanged);
        manager.refreshWindows();
        manager.refreshWindows();
        QVERIFY(manager.isScanning());
        core.fake.runBackground();
        core.fake.runMain();
        QVERIFY(!manager.isScanning());
        QCOMPARE(scanning.size(), 2); // on, then off once
    }

    void managerGoneBeforeItsWorkRuns() {
        CoreFixture core;
        threeWindows(core.fake);
        core.manager = std::make_unique<WindowManager>(core.platform, core.sounds);
        core.manager->refreshWindows();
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
        core.fake.setWindowListHook([&core, &added] {
            // Runs on the enumerating thread.
            static std::atomic<int> calls{0};
            if (calls++ % 3 == 0)
                core.fake.raiseWindow(static_cast<std::uint32_t>(1 + calls % 30));
        });
        for (int i = 0; i < 40; ++i) {
            manager.refreshWindows(i % 10 == 0);
            if (i % 4 == 0) {
                core.fake.addAppWindow(3, QStringLiteral("App"), static_cast<std::uint32_t>(added),
                                       QString::number(added));
                ++added;
            }
            core.fake.postApplicationActivated(i % 7 + 1);
            QCoreApplication::processEvents();
        }
        QTRY_VERIFY_WITH_TIMEOUT(!manager.isScanning(), 20000);
        core.fake.setWindowListHook({});
        core.fake.waitForBackground();
        core.refresh();
        QTRY_VERIFY(!manager.isScanning());
        QCOMPARE(manager.count(), added - 1);
        QCOMPARE(manager.mruOrder().size(), manager.count());
    }
};

QTEST_MAIN(TestWindowManager)
#include "tst_windowmanager.moc"
