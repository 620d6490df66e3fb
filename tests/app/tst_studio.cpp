/*
 * Drives the Studio window of a Shell built over a FakePlatform. It clicks, types and invokes QML
 * items found by object name, then checks what the shell's managers and the fake hold. The whole
 * run uses the Mac vocabulary, installed once in initTestCase on the shared fake, because the
 * views read the words once per process. init resets the shared SwitcherViewModel before each
 * slot. The Studio helper shows the main window on a section and settles the shell, and offers
 * lookup, click, choose and row-order helpers used by every slot.
 */
#include "Shell.h"
#include "input/TriggerShortcut.h"
#include "login/LaunchAtLoginManager.h"
#include "platform/macos/MacVocabulary.h"
#include "studio/StudioFilter.h"
#include "switcher/SwitcherViewModel.h"

#include <QQmlEngine>
#include <QQuickView>
#include <QTcpServer>
#include <QWheelEvent>
#include <QtQml/qqmlextensionplugin.h>
#include <QtTest>

// Links the QML module in statically so the views load from resources.
Q_IMPORT_QML_PLUGIN(KaleidraPlugin)

using namespace kaleidra;
using namespace kaleidra::platform;
using namespace kaleidra::testing;
using kaleidra::platform::fake::FakePlatform;

namespace {

/// The Studio in the Mac's words: the Mac is the desktop that asks the user's permission for
/// what the banner and the preferences show. (The views read the words once a process.)
const platform::Vocabulary* const kMacWords = &platform::macos::words();
/// Where the fake desktop keeps an installed Kaleidra.
const QString kInstalled = platform::Vocabulary::x11().installedApplication;

// A function-local static gives one fake for the process; the preference slot reads the sound log
// from it.
FakePlatform& sharedFake() {
    // The shared view model, sound and login managers read the installed platform once.
    static FakePlatform fake;
    return fake;
}

/// The Studio of a shell, shown, on a section.
struct Studio {
    // Held by reference, so a Studio must not outlive the shell it was built from.
    Shell& shell;
    QQuickView* window;
    QQuickItem* root;

    // The section is selected before the window is shown, so the first layout is already that
    // section's.
    explicit Studio(Shell& s, const QString& section = QStringLiteral("3D Switcher"))
        : shell(s), window(s.delegate->mainWindow()), root(window->rootObject()) {
        // Stops the whole run, because every later lookup would go through a null root.
        if (!root)
            qFatal("the Studio did not load");
        SwitcherViewModel::shared().setSelectedSectionText(section);
        shell.delegate->showMainWindow();
        shell.settle();
    }
    // Looks up an item under root by its object name.
    QQuickItem* item(const char* name) const { return findItem(root, name); }
    QList<QQuickItem*> items(const char* name) const { return findItems(root, name); }
    // Keeps only the items that report themselves visible, which leaves out hidden and faded-out
    // cards.
    QList<QQuickItem*> visibleItems(const char* name) const {
        QList<QQuickItem*> shown;
        for (auto* i : items(name))
            if (i->isVisible())
                shown << i;
        return shown;
    }
    void click(QQuickItem* target) {
        QVERIFY(target);
        // Below the fold: the page scrolls it into the middle first, as a user would.
        const auto middle = [&] {
            return target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
        };
        // Walks up from the target while its middle lies below the window's bottom, raising each
        // Flickable's contentY by the distance from the middle to the window's centre. Example: in
        // a window 600 high, a middle at y 900 raises contentY by 900 − 300 = 600, which brings
        // the middle to 300. Events are processed after each change, so the next middle() sees the
        // new position.
        for (QQuickItem* p = target->parentItem(); p && middle().y() > window->height();
             p = p->parentItem())
            if (p->inherits("QQuickFlickable")) {
                p->setProperty("contentY", p->property("contentY").toReal() + middle().y() -
                                               window->height() / 2.0);
                QCoreApplication::processEvents();
            }
        // The click lands on the target's centre, after any scrolling.
        const QPoint at = middle().toPoint();
        QTest::mouseClick(window, Qt::LeftButton, {}, at);
        shell.settle();
    }
    /// Picks the choice at this index of a picker, as its list does.
    void choose(const char* picker, int index) {
        auto* target = item(picker);
        QVERIFY(target);
        // Calls activated with the index directly, as the picker's list would, without opening its
        // popup.
        QMetaObject::invokeMethod(target, "activated", Q_ARG(int, index));
        shell.settle();
    }
    /// The list's rows in list order (the list builds them in any order).
    QList<QQuickItem*> rows() const {
        auto found = items("windowRow");
        // Sorts by each row's index property.
        std::sort(found.begin(), found.end(), [](QQuickItem* a, QQuickItem* b) {
            return a->property("index").toInt() < b->property("index").toInt();
        });
        return found;
    }
    QString text(const char* name) const {
        auto* i = item(name);
        // A missing item yields a marker text instead of a null dereference, so a comparison fails
        // with a readable value.
        return i ? i->property("text").toString() : QStringLiteral("<missing %1>").arg(name);
    }
};

// Denies both the default tap and the listen-only tap, so the hotkey manager gets no keystroke tap
// at all.
void denyTaps(FakePlatform& fake) {
    for (auto option : {TapOption::Default, TapOption::ListenOnly})
        fake.setTapAllowed(option, false);
}

/// The text of every visible Text item under root, in tree order.

} // namespace

class TestStudio : public QObject {
    Q_OBJECT

private slots:
    // The Mac words go onto the shared fake before any view reads them.
    void initTestCase() {
        Platform platform = sharedFake().platform();
        platform.words = kMacWords;
        Platform::install(platform);
    }

    void init() {
        // The shared view model outlives each slot and each Shell, so its search, section, style,
        // sound and save problem are reset here.
        auto& vm = SwitcherViewModel::shared();
        vm.setSearchText({});
        vm.setSelectedSection(KaleidraSection::switcher);
        vm.setCurrentStyle(SwitcherStyle::vortex3D);
        vm.setSoundEffect(SwitcherSoundEffect::tink);
        vm.setSaveProblem({});
    }

    // ---- the window shell ----

    void permissionBanner_data() {
        QTest::addColumn<bool>("trusted");
        QTest::addColumn<bool>("tapAllowed");
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("banner");
        QTest::addColumn<QString>("accessibility");
        QTest::addColumn<QString>("keystrokes");
        QTest::addColumn<bool>("movePill");
        // Each row gives trust, whether a tap is allowed and the application path, then the
        // expected banner, status texts and move pill. The move pill shows only when the path is
        // not kInstalled.
        QTest::newRow("nothing granted, not installed")
            << false << false << "/opt/Kaleidra/kaleidra" << true << "Accessibility: Pending ✕"
            << "Global Keystrokes: Waiting ✕" << true;
        QTest::newRow("granted, no tap")
            << true << false << "/opt/Kaleidra/kaleidra" << true << "Accessibility: Granted ✓"
            << "Global Keystrokes: Waiting ✕" << true;
        QTest::newRow("granted, no tap, installed")
            << true << false << kInstalled << true << "Accessibility: Granted ✓"
            << "Global Keystrokes: Waiting ✕" << false;
        // With access granted and a tap allowed no banner shows, so the empty status columns are
        // never read.
        QTest::newRow("granted with a tap")
            << true << true << "/opt/Kaleidra/kaleidra" << false << QString() << QString() << false;
    }

    void permissionBanner() {
        QFETCH(bool, trusted);
        QFETCH(bool, tapAllowed);
        QFETCH(QString, path);
        QFETCH(bool, banner);
        QFETCH(QString, accessibility);
        QFETCH(QString, keystrokes);
        QFETCH(bool, movePill);
        FakePlatform fake;
        fake.setMayControlWindows(trusted);
        if (!tapAllowed)
            denyTaps(fake);
        fake.setApplicationPath(path);
        Shell shell(fake, 2, kMacWords);
        // Accessibility is checked and listening started before the Studio is built, so the banner
        // reflects both results.
        shell.hotkeys->checkAccessibility();
        shell.hotkeys->startListening();
        shell.settle();
        Studio studio(shell);

        auto* bannerItem = studio.item("permissionBanner");
        QCOMPARE(bannerItem->isVisible(), banner);
        auto* content = studio.item("sectionContent");
        if (!banner) {
            // The content follows the top bar directly.
            QCOMPARE(content->y(), 48.0);
            return;
        }
        // A shown banner pushes the content down by exactly its own height.
        QCOMPARE(content->y(), 48.0 + bannerItem->height());
        QCOMPARE(studio.text("accessibilityStatus"), accessibility);
        QCOMPARE(studio.text("keystrokesStatus"), keystrokes);
        const QColor green = studio.item("accessibilityStatus")->property("color").value<QColor>();
        const QColor yellow = studio.item("keystrokesStatus")->property("color").value<QColor>();
        // Both status colours are the same only while nothing is granted.
        QCOMPARE(green == yellow, !trusted); // granted: green beside the yellow "Waiting"
        QCOMPARE(studio.item("movePill")->isVisible(), movePill);
        if (movePill) // shown first
            QVERIFY(studio.item("movePill")->x() < studio.item("settingsPill")->x());
    }

    void bannerButtonsReachTheHotkeyManager() {
        FakePlatform fake;
        denyTaps(fake);
        Shell shell(fake, 1, kMacWords);
        // The lambdas count the manager's signals, so each pill must emit its signal exactly once.
        int relaunches = 0;
        int installs = 0;
        QObject::connect(shell.hotkeys.get(), &HotkeyManager::relaunchRequested,
                         [&] { ++relaunches; });
        QObject::connect(shell.hotkeys.get(), &HotkeyManager::installRequested,
                         [&] { ++installs; });
        Studio studio(shell);
        QVERIFY(studio.item("permissionBanner")->isVisible());
        studio.click(studio.item("restartPill"));
        studio.click(studio.item("movePill"));
        QCOMPARE(relaunches, 1);
        QCOMPARE(installs, 1);
        studio.click(studio.item("settingsPill"));
        // The settings pill opens the keyboard-shortcut settings address through the fake, and
        // nothing else.
        QCOMPARE(fake.openedUrls(), QStringList({"settings:keyboard-shortcuts"}));
    }

    void theDesktopsAltTabInOneClickAndBack() {
        FakePlatform fake;
        fake.setDesktopAltTab(true); // its window manager holds Alt+Tab
        Shell shell(fake, 1, kMacWords);
        Studio studio(shell);
        QVERIFY(studio.item("takePill")->isVisible());
        // Four buttons and the texts: never one over the other, however narrow the window.
        studio.window->grabWindow(); // lays the Studio out
        const auto sceneRect = [](QQuickItem* i) {
            return i->mapRectToScene(QRectF(0, 0, i->width(), i->height()));
        };
        // The banner's texts and its pills may not overlap.
        QVERIFY(!sceneRect(studio.item("bannerTexts"))
                     .intersects(sceneRect(studio.item("bannerPills"))));
        QVERIFY2(studio.text("bannerHelp").contains(QLatin1String("Fake Desktop's own Alt+Tab")),
                 qPrintable(studio.text("bannerHelp")));
        // Taking Alt+Tab turns the desktop's shortcut off at once. The pill and banner go only
        // after the clock advances a second and the shell settles.
        studio.click(studio.item("takePill"));
        QCOMPARE(fake.desktopAltTab(), std::optional(false));
        fake.advanceClock(1.0);
        shell.settle();
        QVERIFY(!studio.item("takePill")->isVisible());
        QVERIFY(!studio.item("permissionBanner")->isVisible());

        SwitcherViewModel::shared().setSelectedSectionText(QStringLiteral("Preferences"));
        shell.settle();
        QVERIFY(studio.item("altTabRow")->isVisible());
        // Giving it back turns the desktop's shortcut on. The row hides only after
        // kGiveBackSeconds have passed.
        studio.click(studio.item("giveAltTabBackButton"));
        QCOMPARE(fake.desktopAltTab(), std::optional(true));
        fake.advanceClock(HotkeyManager::kGiveBackSeconds);
        shell.settle();
        QVERIFY(!studio.item("altTabRow")->isVisible());
        QVERIFY(studio.item("takeAltTabButton")->isVisible());
    }

    void theArrangementStripKeepsTheChoiceInView() {
        FakePlatform fake;
        Shell shell(fake, 3, kMacWords);
        Studio studio(shell);
        auto& vm = SwitcherViewModel::shared();
        auto* flick = studio.item("stylePickerFlick");
        QVERIFY(flick);
        // The strip is wider than its flickable, so some pills start out of view.
        QVERIFY(flick->property("contentWidth").toReal() > flick->width()); // it does not fit
        auto pillOf = [&](const QString& style) -> QQuickItem* {
            for (auto* pill : studio.items("stylePill"))
                if (pill->property("modelData").toString() == style)
                    return pill;
            return nullptr;
        };
        auto inView = [&](QQuickItem* pill) {
            const QRectF r = pill->mapRectToItem(flick, pill->boundingRect());
            // Half a pixel of slack on each side allows for fractional positions.
            return r.left() >= -0.5 && r.right() <= flick->width() + 0.5;
        };
        for (const char* style : {"Gravity Well", "Vortex 3D", "Warp Tunnel", "Linear Stream"}) {
            vm.setCurrentStyleText(QString::fromLatin1(style));
            shell.settle();
            // QTRY waits until the strip has scrolled the chosen pill into view.
            QTRY_VERIFY2(inView(pillOf(QString::fromLatin1(style))), style);
        }
        // The mouse wheel scrolls it sideways.
        vm.setCurrentStyleText(QStringLiteral("Vortex 3D"));
        shell.settle();
        // Vortex 3D brings the strip back to its start.
        QTRY_COMPARE(flick->property("contentX").toReal(), 0.0);
        const QPointF at = flick->mapToScene(QPointF(flick->width() / 2, flick->height() / 2));
        // The wheel event has a vertical delta of −240 and no horizontal part; the strip must turn
        // it into a sideways scroll of more than 100.
        QWheelEvent wheel(at, at, QPoint(), QPoint(0, -240), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(studio.window, &wheel);
        QTRY_VERIFY(flick->property("contentX").toReal() > 100);
        vm.setCurrentStyleText(QStringLiteral("Vortex 3D"));
    }

    void anApplicationLeftOutAndShownAgain() {
        FakePlatform fake;
        Shell shell(fake, 3, kMacWords);
        Studio studio(shell, QStringLiteral("Open Windows & Tabs"));
        QCOMPARE(studio.rows().size(), 3);
        // The first row's application is the one hidden below.
        const QString app = studio.rows().first()->property("appName").toString();
        // The action shows on the row under the pointer only.
        QQuickItem* hide = findItem(studio.rows().first(), "hideApplicationButton");
        QVERIFY(!hide->isVisible());
        QTest::mouseMove(studio.window,
                         studio.rows().first()->mapToScene(QPointF(40, 10)).toPoint());
        // Hovering shows the button on the hovered row only.
        QTRY_VERIFY(hide->isVisible());
        QVERIFY(!findItem(studio.rows().at(1), "hideApplicationButton")->isVisible());
        studio.window->grabWindow(); // lays the row out with it
        studio.click(hide);
        // Hiding records the application's name and removes its row from the list.
        QCOMPARE(shell.windows->hiddenApplications(), QStringList{app});
        QCOMPARE(studio.rows().size(), 2);

        // The Preferences list it, with the way back.
        SwitcherViewModel::shared().setSelectedSectionText(QStringLiteral("Preferences"));
        shell.settle();
        QVERIFY(!studio.item("noHiddenApplications")->isVisible());
        const auto listed = studio.items("hiddenApplicationRow");
        QCOMPARE(listed.size(), 1);
        QCOMPARE(listed.first()->property("title").toString(), app);
        // Showing it again empties the hidden list and brings all three windows back.
        QVERIFY(QMetaObject::invokeMethod(findItem(listed.first(), "showAgainButton"), "clicked"));
        shell.settle();
        QVERIFY(shell.windows->hiddenApplications().isEmpty());
        QVERIFY(studio.item("noHiddenApplications")->isVisible());
        QCOMPARE(shell.windows->count(), 3);
    }

    void sidebarSwitchesSections() {
        FakePlatform fake;
        Shell shell(fake, 3, kMacWords);
        Studio studio(shell);
        const auto rows = studio.items("sidebarRow");
        QCOMPARE(rows.size(), 4);
        const QStringList sections{"3D Switcher", "3D Arrangements", "Open Windows & Tabs",
                                   "Preferences"};
        const QStringList views{"switcherCanvas", "stylesGallery", "windowsList", "settingsView"};
        // The rows are clicked from last to first, so the first click already moves away from the
        // starting section.
        for (int i = 3; i >= 0; --i) {
            QCOMPARE(rows[i]->property("section").toString(), sections[i]);
            studio.click(rows[i]);
            QCOMPARE(SwitcherViewModel::shared().selectedSectionText(), sections[i]);
            QCOMPARE(studio.text("sectionTitle"), sections[i]);
            QVERIFY2(studio.item(qPrintable(views[i])), qPrintable(views[i]));
        }
        // The count badge on the windows row only, following the list.
        QCOMPARE(studio.visibleItems("windowsBadge").size(), 1);
        QCOMPARE(studio.text("windowsBadge"), QStringLiteral("3"));
        // Each closed window updates the badge, and after three closes it reads "0".
        for (int n = 0; n < 3; ++n) {
            shell.windows->closeWindow(shell.windows->windows().first());
            shell.settle();
        }
        QCOMPARE(studio.text("windowsBadge"), QStringLiteral("0"));
        // The preferences entry of the menus opens the Studio on this section.
        shell.delegate->showPreferences();
        QCOMPARE(studio.text("sectionTitle"), QStringLiteral("Preferences"));
    }

    void appIconOrItsFallback() {
        FakePlatform fake;
        Shell shell(fake, 1, kMacWords);
        Studio studio(shell);
        QVERIFY(studio.item("appIconImage")->isVisible());
        // While the shell's icon is available, the fallback item is not built at all.
        QVERIFY(!studio.item("iconFallback"));
        // Without the shell's icon: the gradient square with the planet.
        QQmlEngine engine;
        QQuickView bare(&engine, nullptr);
        bare.setSource(QUrl(QStringLiteral("qrc:/qt/qml/Kaleidra/MainWindowView.qml")));
        QVERIFY2(bare.rootObject(), qPrintable(bare.errors().value(0).toString()));
        QCoreApplication::processEvents();
        auto* fallback = findItem(bare.rootObject(), "iconFallback");

        QVERIFY(fallback);
        QCOMPARE(fallback->width(), 32.0);
        QVERIFY(visibleTexts(fallback).contains(QStringLiteral("🪐")));
    }

    // ---- the preview ----

    void searchFiltersTheCanvas() {
        FakePlatform fake;
        fake.addAppWindow(60, QStringLiteral("Safari"), 600, QStringLiteral("Start Page"));
        Shell shell(fake, 3, kMacWords);
        // The clock advance and the refresh bring in the two tabs, making six entries: three
        // windows, the added window and two tabs.
        addChromeTabs(fake,
                      {QStringLiteral("Compare|||https://compare.example.org/safari-vs|||1|||1"),
                       QStringLiteral("Docs|||https://docs.example.org/|||1|||2")});
        fake.advanceClock(20);
        shell.windows->refreshWindows();
        shell.settle();
        QCOMPARE(shell.windows->count(), 6);
        Studio studio(shell);
        auto& vm = SwitcherViewModel::shared();
        auto* bar = studio.item("searchBar");
        // The border colour of the empty bar, kept for comparison below.
        const QColor quiet =
            bar->property("border").value<QObject*>()->property("color").value<QColor>();
        QCOMPARE(studio.text("matchCounter"), QStringLiteral("6/6"));
        QVERIFY(!studio.item("clearButton")->isVisible());

        // Spaces only: everything shown, yet the bar counts as not empty.
        vm.setSearchText(QStringLiteral("   "));
        shell.settle();
        QCOMPARE(studio.text("matchCounter"), QStringLiteral("6/6"));
        QVERIFY(studio.item("clearButton")->isVisible());
        const QColor active =
            bar->property("border").value<QObject*>()->property("color").value<QColor>();
        // A bar holding only spaces already has the active border colour.
        QVERIFY(active != quiet);

        // An application name and a tab's address; case does not matter.
        vm.setSearchText(QStringLiteral(" SAFARI "));
        shell.settle();
        // Two matches: the added application's window and the tab whose address holds the name.
        // Case and the surrounding spaces are ignored.
        QCOMPARE(studio.text("matchCounter"), QStringLiteral("2/6"));
        QCOMPARE(studio.visibleItems("cardSlot").size(), 2);

        // The clear button empties the text.
        studio.click(studio.item("clearButton"));
        QCOMPARE(vm.searchText(), QString());
        QCOMPARE(studio.text("matchCounter"), QStringLiteral("6/6"));

        vm.setSearchText(QStringLiteral("no such window"));
        shell.settle();
        QCOMPARE(studio.text("matchCounter"), QStringLiteral("0/6"));
        // With no match the empty state shows, and the counter still gives the total.
        QVERIFY(studio.item("emptyState")->isVisible());
    }

    void typingReachesTheField() {
        FakePlatform fake;
        Shell shell(fake, 2, kMacWords);
        Studio studio(shell);
        auto* field = studio.item("searchField");
        studio.click(field);
        QVERIFY(field->hasActiveFocus());
        // Each character is sent to the window as a key click; the focused field receives them.
        // Only one of the two windows matches "App2".
        for (const QChar c : QStringLiteral("App2"))
            QTest::keyClick(studio.window, c.toLatin1());
        shell.settle();
        QCOMPARE(SwitcherViewModel::shared().searchText(), QStringLiteral("App2"));
        QCOMPARE(studio.text("matchCounter"), QStringLiteral("1/2"));
    }

    void keysInAnOpenDropDownAreItsOwn() {
        FakePlatform fake;
        Shell shell(fake, 2, kMacWords);
        Studio studio(shell, QStringLiteral("Preferences"));
        auto* picker = studio.item("browserTabPicker");
        studio.click(picker); // opens its list
        auto* popup = picker->property("popup").value<QObject*>();
        QVERIFY(popup);
        QTRY_VERIFY(popup->property("opened").toBool());
        // Key presses fed straight into the fake's local monitors.
        const KeyEvent escape{KeyEventType::Press, {}, Qt::Key_Escape, 0, {}};
        const KeyEvent enter{KeyEventType::Press, {}, Qt::Key_Return, 0, {}};
        // Escape and Return are the list's: not the Studio's close, not a focus elsewhere.
        QCOMPARE(fake.sendToLocalMonitors(enter), TapDecision::Pass);
        // Pass leaves the key to the open list.
        QCOMPARE(fake.sendToLocalMonitors(escape), TapDecision::Pass);
        shell.settle();
        QVERIFY(studio.window->isVisible());
        QVERIFY(fake.openedUrls().isEmpty());
        // A real Escape closes the list without closing the Studio.
        QTest::keyClick(studio.window, Qt::Key_Escape);
        shell.settle();
        QTRY_VERIFY(!popup->property("opened").toBool());
        QVERIFY(studio.window->isVisible());
        // The list closed, Escape is the Studio's again.
        QCOMPARE(fake.sendToLocalMonitors(escape), TapDecision::Consume);
    }

    void emptyListShowsNoMatches() {
        FakePlatform fake;
        Shell shell(fake, 1, kMacWords);
        Studio studio(shell);
        shell.windows->closeWindow(shell.windows->windows().first());
        shell.settle();
        // Closing the only window leaves the counter at 0/0 and shows the empty state.
        QCOMPARE(studio.text("matchCounter"), QStringLiteral("0/0"));
        QVERIFY(studio.item("emptyState")->isVisible());
        QVERIFY(visibleTexts(studio.item("emptyState")).contains("No matching windows"));
        QCOMPARE(studio.visibleItems("cardSlot").size(), 0);
    }

    void sevenCardsAtMostAroundTheSelection() {
        FakePlatform fake;
        Shell shell(fake, 20, kMacWords);
        Studio studio(shell);
        auto shownRows = [&] {
            QList<int> rows;
            for (auto* card : studio.visibleItems("cardSlot"))
                rows << card->property("index").toInt();
            std::sort(rows.begin(), rows.end());
            return rows;
        };
        shell.windows->setSelectedIndex(0);
        shell.settle();
        // With the selection at 0, only the selected card and the three after it are drawn.
        QCOMPARE(shownRows(), QList<int>({0, 1, 2, 3}));
        shell.windows->setSelectedIndex(10);
        shell.settle();
        // Cards leaving the drawn range fade out rather than vanish; then they are gone.
        QVERIFY(shownRows().contains(0));
        // With the selection at 10, three cards on each side are drawn, seven in all.
        QTRY_COMPARE(shownRows(), QList<int>({7, 8, 9, 10, 11, 12, 13}));
        // A search that leaves fewer items than the selection: the last match is selected.
        SwitcherViewModel::shared().setSearchText(QStringLiteral("App1"));
        shell.settle(); // App1 and App10 … App19: 11 matches
        QCOMPARE(studio.text("matchCounter"), QStringLiteral("11/20"));
        // With 11 matches and the selection at 10, the selection is drawn on the last match, with
        // the three cards before it.
        QTRY_COMPARE(shownRows(), QList<int>({7, 8, 9, 10}));
        QCOMPARE(shell.windows->selectedIndex(), 10); // drawn clamped, not reset
        SwitcherViewModel::shared().setSearchText(QStringLiteral("App2"));
        shell.settle(); // App2, App20
        // Two matches: cards 0 and 1, with the selection drawn on the last.
        QTRY_COMPARE(shownRows(), QList<int>({0, 1}));
        const auto selected = [&] {
            for (auto* card : studio.visibleItems("cardSlot"))
                if (card->property("isSelected").toBool())
                    return card->property("index").toInt();
            return -1;
        }();
        QCOMPARE(selected, 1);
    }

    void firstClickSelectsSecondFocuses() {
        FakePlatform fake;
        Shell shell(fake, 4, kMacWords);
        Studio studio(shell);
        shell.windows->setSelectedIndex(0);
        shell.settle();
        auto cardAt = [&](int row) -> QQuickItem* {
            for (auto* slot : studio.items("cardSlot"))
                if (slot->property("index").toInt() == row)
                    return findItem(slot, "windowCard");
            return nullptr;
        };
        const QString second = shell.windows->windows().at(2).windowTitle();
        // The haptic count and the target's ID are taken before the first select, for the checks
        // that follow.
        const int haptics = fake.hapticCount();
        const auto target = shell.windows->windows().at(2).windowID();
        // select is invoked on the card directly.
        QMetaObject::invokeMethod(cardAt(2), "select");
        shell.settle();
        QCOMPARE(shell.windows->selectedIndex(), 2);
        QCOMPARE(fake.hapticCount(), haptics + 1);
        QVERIFY(fake.activeWindow() != target); // the first click selects
        QMetaObject::invokeMethod(cardAt(2), "select");
        shell.settle();
        // The second select on the selected card activates its window. The window moves to the
        // front of the list, and the selection returns to 0.
        QCOMPARE(fake.activeWindow(), target); // the second brings it forward
        QCOMPARE(shell.windows->windows().first().windowTitle(), second);
        QCOMPARE(shell.windows->selectedIndex(), 0);
    }

    void returnFocusesTheSelectedMatch() {
        FakePlatform fake;
        Shell shell(fake, 5, kMacWords);
        Studio studio(shell);
        // The selection is set to 3 before the search, which leaves a single match.
        shell.windows->setSelectedIndex(3);
        SwitcherViewModel::shared().setSearchText(QStringLiteral("app5"));
        shell.settle();
        fake.advanceClock(1);
        // Emitted as the manager would for Return.
        emit shell.hotkeys->selectRequested();
        shell.settle();
        // The one card the preview shows, not the fourth window of the whole list.
        QCOMPARE(shell.windows->windows().first().windowTitle(), QStringLiteral("w5"));
    }

    void stylePillsChooseTheArrangement() {
        FakePlatform fake;
        Shell shell(fake, 3, kMacWords);
        Studio studio(shell);
        const auto pills = studio.items("stylePill");
        // There are twelve pills, and the fourth is Sphere 360.
        QCOMPARE(pills.size(), 12);
        studio.click(pills[3]);
        QCOMPARE(SwitcherViewModel::shared().currentStyleText(), QStringLiteral("Sphere 360"));
        int selected = 0;
        // After the click, exactly one pill is selected.
        for (auto* pill : pills)
            selected += pill->property("selected").toBool() ? 1 : 0;
        QCOMPARE(selected, 1);
        // The hint row's texts in order, including the number of styles.
        QStringList hints = visibleTexts(studio.item("hintRow"));
        QCOMPARE(hints, QStringList({"← / →", "Orbit Cards", "Return", "Focus Window", "Pills",
                                     "Switch 12 Styles", "Click Card", "Bring to Front"}));
    }

    // ---- the gallery ----

    void galleryMarksExactlyOneActiveStyle() {
        FakePlatform fake;
        Shell shell(fake, 1, kMacWords);
        Studio studio(shell, QStringLiteral("3D Arrangements"));
        auto* grid = studio.item("galleryGrid");
        // The grid's column count must equal galleryColumnCount for its width.
        QCOMPARE(grid->property("columns").toInt(),
                 galleryColumnCount(grid->property("gridWidth").toDouble()));
        const auto cards = studio.items("styleCard");
        QCOMPARE(cards.size(), 12);
        // Returns the styles whose badge shows. If badge and caption disagree on any card, it
        // returns a marker entry instead, so the comparison fails.
        auto activeCards = [&]() -> QStringList {
            QStringList styles;
            for (auto* card : cards) {
                const bool badge = findItem(card, "activeBadge")->isVisible();
                const bool caption = findItem(card, "activateButton")->property("text") ==
                                     QStringLiteral("Currently Active");
                if (badge != caption)
                    return {QStringLiteral("badge and caption disagree")};
                if (badge)
                    styles << card->property("style").toString();
            }
            return styles;
        };
        QCOMPARE(activeCards(), QStringList({"Vortex 3D"}));
        // The fifth card is Aero Cascade.
        studio.click(findItem(cards[4], "activateButton"));
        QCOMPARE(activeCards(), QStringList({"Aero Cascade"}));
        studio.click(findItem(cards[4], "activateButton")); // already active: no change
        QCOMPARE(activeCards(), QStringList({"Aero Cascade"}));
        // Descriptions are cut after two lines.
        for (auto* card : cards)
            QVERIFY(findItem(card, "styleDescription")->property("lineCount").toInt() <= 2);
    }

    // ---- the list ----

    void listRowsDescribeWindowsAndTabs() {
        FakePlatform fake;
        // An application without an icon.
        fake.addApplication(
            {1, "App1", QStringLiteral("org.example.app1"), {}, ActivationPolicy::Regular, {}});
        Shell shell(fake, 1, kMacWords);
        // A 400-character title checks that titles are cut to one line.
        fake.setWindowTitle(1, QString(400, QLatin1Char('x')));
        addChromeTabs(fake, {QStringLiteral("Docs|||https://www.docs.example.org/x|||1|||1"),
                             QStringLiteral("Blank|||about:blank|||1|||2")});
        fake.advanceClock(20);
        shell.windows->refreshWindows();
        shell.settle();
        Studio studio(shell, QStringLiteral("Open Windows & Tabs"));
        // One window and two tabs make three.
        QCOMPARE(
            studio.text("countLine"),
            QStringLiteral("3 active windows detected on your Mac via CGWindowListCopyWindowInfo"));
        const auto rows = studio.rows();
        QCOMPARE(rows.size(), 3);
        for (auto* row : rows) {
            const bool tab = row->property("isTab").toBool();
            QVERIFY(findItem(row, "rowSymbol")->isVisible()); // none of them has an icon
            QCOMPARE(findItem(row, "rowSymbol")->property("name").toString(),
                     tab ? QStringLiteral("globe") : QStringLiteral("macwindow"));
            QCOMPARE(findItem(row, "tabBadge")->isVisible(), tab);
            const QString title = row->property("windowTitle").toString();
            auto* domain = findItem(row, "rowDomain");
            if (title == QLatin1String("Docs"))
                QCOMPARE(domain->property("text").toString(), QStringLiteral("• docs.example.org"));
            else
                QVERIFY(!domain->isVisible());
            auto* titleItem = findItem(row, "rowTitle");
            QVERIFY(titleItem->property("lineCount").toInt() <= 1);
            // The PID text repeats the row's ownerPID.
            QCOMPARE(findItem(row, "rowPID")->property("text").toString(),
                     QStringLiteral("PID %1").arg(row->property("ownerPID").toInt()));
        }
        // Focus moves the row to the top, the same row: nothing is built anew. Close
        // removes it.
        QPointer<QQuickItem> last = studio.rows().last();
        studio.click(findItem(last, "focusButton"));
        QVERIFY(last);
        QCOMPARE(studio.rows().first(), last.data());
        QCOMPARE(last->property("windowTitle").toString(), QStringLiteral("Blank"));
        QCOMPARE(last->property("index").toInt(), 0);
        // Closing the top row removes it, and the count line follows.
        studio.click(findItem(studio.rows().first(), "closeButton"));
        QCOMPARE(studio.rows().size(), 2);
        QVERIFY(studio.text("countLine").startsWith(QStringLiteral("2 ")));
    }

    void outsideTextIsNeverMarkup() {
        // Titles, names and addresses belong to other programs and pages. Drawn as markup,
        // this title would fetch its picture from the server below.
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost));
        int requests = 0;
        // Fetching the picture would need a connection, so each connection is counted.
        connect(&server, &QTcpServer::newConnection, &server, [&] { ++requests; });
        const QString hostile =
            QStringLiteral("<img src=\"http://127.0.0.1:%1/x.png\"><font color=magenta>Hi</font>")
                .arg(server.serverPort());
        FakePlatform fake;
        // Both the application's name and the window's title carry markup.
        fake.addAppWindow(9, QStringLiteral("<b>Bold</b>"), 90, hostile);
        Shell shell(fake, 1, kMacWords);
        // The tab's title is the hostile text, and its address holds markup as well.
        addChromeTabs(fake, {hostile + QStringLiteral("|||https://e.org/<i>x</i>|||1|||1")});
        fake.advanceClock(20);
        shell.windows->refreshWindows();
        shell.settle();
        QCOMPARE(shell.windows->count(), 3);

        QList<QQuickItem*> roots;
        // Opens the switcher overlay and steps the selection through all three entries, so each
        // one is drawn there.
        shell.delegate->advanceSwitcher(true);
        roots << shell.delegate->overlayWindow()->rootObject();
        for (int i = 0; i < 3; ++i) {
            shell.windows->setSelectedIndex(i);
            QCoreApplication::processEvents();
        }
        Studio list(shell, QStringLiteral("Open Windows & Tabs"));
        roots << list.root;
        QStringList shown;
        // Visits every item under the roots. Each Text item whose text holds '<' is collected and
        // must use plain text format.
        std::function<void(QQuickItem*)> check = [&](QQuickItem* item) {
            if (item->inherits("QQuickText") &&
                item->property("text").toString().contains(QLatin1Char('<'))) {
                shown << item->property("text").toString();
                QCOMPARE(item->property("textFormat").toInt(), 0); // Text.PlainText
            }
            for (auto* child : item->childItems())
                check(child);
        };
        for (auto* root : roots)
            check(root);
        // The texts are shown unchanged, markup characters included.
        QVERIFY(shown.join(' ').contains(hostile));       // shown, as it is
        QVERIFY(shown.join(' ').contains("<b>Bold</b>")); // the application's name too
        // The pause gives any fetch time to arrive before the count is read.
        QTest::qWait(300);
        QCOMPARE(requests, 0);
        // Hides the overlay opened above.
        shell.delegate->hideOverlay();
    }

    void emptyListHasNoRows() {
        FakePlatform fake;
        Shell shell(fake, 1, kMacWords);
        Studio studio(shell, QStringLiteral("Open Windows & Tabs"));
        shell.windows->closeWindow(shell.windows->windows().first());
        shell.settle();
        // An empty list has no rows, and its count line starts with 0.
        QVERIFY(studio.text("countLine").startsWith(QStringLiteral("0 active windows")));
        QCOMPARE(studio.items("windowRow").size(), 0);
    }

    // ---- preferences ----

    void preferencesShowTheAccessState_data() {
        QTest::addColumn<bool>("trusted");
        QTest::addColumn<QString>("path");
        // One row neither trusted nor installed, one both trusted and installed.
        QTest::newRow("pending, outside") << false << "/opt/Kaleidra/kaleidra";
        QTest::newRow("granted, installed") << true << kInstalled;
    }

    void preferencesShowTheAccessState() {
        QFETCH(bool, trusted);
        QFETCH(QString, path);
        FakePlatform fake;
        fake.setMayControlWindows(trusted);
        fake.setApplicationPath(path);
        Shell shell(fake, 1, kMacWords);
        shell.hotkeys->checkAccessibility();
        shell.settle();
        Studio studio(shell, QStringLiteral("Preferences"));
        // A path other than kInstalled counts as outside, which shows the install row and its
        // divider.
        const bool outside = path != kInstalled;
        QCOMPARE(studio.item("installRow")->isVisible(), outside);
        QCOMPARE(studio.item("installDivider")->isVisible(), outside);
        QCOMPARE(studio.item("grantedLabel")->isVisible(), trusted);
        QCOMPARE(studio.item("grantButton")->isVisible(), !trusted);
        const QString description = findItem(studio.item("accessibilityRow"), "rowDescription")
                                        ->property("text")
                                        .toString();
        // The description's opening words depend on trust alone.
        QVERIFY2(description.startsWith(trusted ? "Active system-wide" : "Required by macOS"),
                 qPrintable(description));
        QVERIFY(visibleTexts(studio.root)
                    .contains(QStringLiteral(
                        "Kaleidra for Mac • Built natively for macOS & Apple Silicon")));
        QCOMPARE(studio.text("shortcutBadge"), QString()); // the badge's text is its child's
        QVERIFY(
            visibleTexts(studio.item("shortcutBadge")).contains(QStringLiteral("Option + Tab")));
    }

    void preferencesWriteThrough() {
        FakePlatform fake;
        Shell shell(fake, 1, kMacWords);
        Studio studio(shell, QStringLiteral("Preferences"));
        auto& vm = SwitcherViewModel::shared();
        // Choosing a default style stores it without applying it: the current style stays Vortex
        // 3D.
        studio.choose("defaultStylePicker", 0);
        QCOMPARE(vm.defaultStyle(), QStringLiteral("Vortex 3D"));
        QCOMPARE(vm.currentStyle(), SwitcherStyle::vortex3D);
        studio.choose("defaultStylePicker", 11);
        QCOMPARE(vm.defaultStyle(), QStringLiteral("Gravity Well"));
        QCOMPARE(vm.currentStyle(), SwitcherStyle::vortex3D); // not applied

        // Index 2 is all tabs, and it is stored under its key as "allTabs".
        studio.choose("browserTabPicker", 2);
        QCOMPARE(shell.windows->browserTabMode(), BrowserTabMode::allTabs);
        QCOMPARE(fake.storedValue(QString::fromLatin1(WindowManager::kBrowserTabModeKey)),
                 QVariant(QStringLiteral("allTabs")));

        // Theme chips: the same chip twice plays twice; muted, nothing plays.
        auto& sounds = sharedFake();
        sounds.clearSoundLog();
        const auto chips = studio.items("themeChip");
        QCOMPARE(chips.size(), 5);
        studio.click(chips[4]);
        studio.click(chips[4]);
        QCOMPARE(vm.neonTheme(), NeonColorTheme::sunsetGold);
        QCOMPARE(sounds.soundLog().filter(QStringLiteral("play")).size(), 2);
        // Index 3 of the sound picker is mute.
        studio.choose("soundPicker", 3);
        QCOMPARE(vm.soundEffect(), SwitcherSoundEffect::mute);
        sounds.clearSoundLog();
        // While muted, a chip click and the test sound play nothing, but the theme still changes
        // and its outline shows.
        studio.click(chips[0]);
        studio.click(studio.item("testSound"));
        QCOMPARE(sounds.soundLog().filter(QStringLiteral("play")).size(), 0);
        QCOMPARE(vm.neonTheme(), NeonColorTheme::crazyPulse);
        QVERIFY(findItem(chips[0], "cosmicOutline")->isVisible());

        auto& login = LaunchAtLoginManager::shared();
        // The shared manager's starting state is whatever it held; two clicks must return to it.
        const bool before = login.isEnabled();
        studio.click(studio.item("launchToggle"));
        QCOMPARE(login.isEnabled(), !before);
        studio.click(studio.item("launchToggle"));
        QCOMPARE(login.isEnabled(), before);
    }

    void aPreferenceThatCannotBeSavedIsSaid() {
        // The store refuses the write (a read-only or full folder): the choice is in use all
        // the same, the stored value stays, and the Studio says what was not saved and where.
        FakePlatform fake;
        Shell shell(fake, 1, kMacWords);
        Studio studio(shell, QStringLiteral("Preferences"));
        const QString key = QString::fromLatin1(WindowManager::kBrowserTabModeKey);
        // The stored value before saves fail, which must stay unchanged.
        const auto stored = fake.storedValue(key);
        QVERIFY(!studio.item("saveProblem")->isVisible());
        const QString problem = QStringLiteral(
            "Preferences could not be saved to /home/u/.config/Kaleidra/Kaleidra.conf: "
            "Read-only file system.");
        // From here the fake refuses writes, with this message.
        fake.failSaves(problem);
        studio.choose("browserTabPicker", 2);
        shell.settle();
        // The choice is used even though it was not saved, and the problem text is shown exactly.
        QCOMPARE(shell.windows->browserTabMode(), BrowserTabMode::allTabs);
        QCOMPARE(fake.storedValue(key), stored);
        QVERIFY(studio.item("saveProblem")->isVisible());
        QCOMPARE(studio.item("saveProblem")->property("text").toString(), problem);
    }

    void triggersAndFiltersInThePreferences() {
        FakePlatform fake;
        Shell shell(fake, 1, kMacWords);
        Studio studio(shell, QStringLiteral("Preferences"));
        // The second preset, in the Mac's words; the badge follows.
        studio.choose("triggerPicker", 1);
        // The second preset is Meta+Tab, which the Mac words name Command.
        QCOMPARE(shell.hotkeys->trigger(), (TriggerKey{Qt::MetaModifier, Qt::Key_Tab}));
        QVERIFY(
            visibleTexts(studio.item("shortcutBadge")).contains(QStringLiteral("Command + Tab")));
        studio.choose("applicationTriggerPicker", 3);
        // Index 3 of the application trigger picker leaves no application trigger.
        QVERIFY(!shell.hotkeys->applicationTrigger());
        // The record button switches recording on and then off again.
        studio.click(studio.item("recordTriggerButton"));
        QVERIFY(shell.hotkeys->isRecordingTrigger());
        studio.click(studio.item("recordTriggerButton"));
        QVERIFY(!shell.hotkeys->isRecordingTrigger());

        // Each filter, on and stored.
        for (const auto& [toggle, key] :
             {std::pair{"onlyCurrentDesktopToggle", WindowManager::kOnlyCurrentDesktopKey},
              std::pair{"onlyPointerScreenToggle", WindowManager::kOnlyPointerScreenKey},
              std::pair{"leaveOutMinimizedToggle", WindowManager::kLeaveOutMinimizedKey}}) {
            // Each toggle's click must store true under its key.
            studio.click(studio.item(toggle));
            QCOMPARE(fake.storedValue(QString::fromLatin1(key)), QVariant(true));
        }
        QVERIFY(shell.windows->onlyCurrentDesktop() && shell.windows->onlyPointerScreen() &&
                shell.windows->leaveOutMinimized());
        auto& vm = SwitcherViewModel::shared();
        // Index 1 opens the overlay on the active window's screen, and index 0 does not.
        studio.choose("overlayScreenPicker", 1);
        QVERIFY(vm.opensOnActiveWindowScreen());
        studio.choose("overlayScreenPicker", 0);
        QVERIFY(!vm.opensOnActiveWindowScreen());
        shell.hotkeys->setTrigger(trigger::kDefault); // the shared badge, as it was
    }
};

QTEST_MAIN(TestStudio)
#include "tst_studio.moc"
