#include "Shell.h"
#include "app/AppDelegate.h"
#include "input/HotkeyManager.h"
#include "platform/fake/FakePlatform.h"
#include "switcher/SoundEffectManager.h"
#include "switcher/SwitcherViewModel.h"
#include "switcher/WindowListModel.h"
#include "windows/WindowManager.h"

#include <QAction>
#include <QElapsedTimer>
#include <QMenu>
#include <QQuickItem>
#include <QSystemTrayIcon>
#include <QtQml/qqmlextensionplugin.h>
#include <QtTest>
#include <functional>

Q_DECLARE_METATYPE(kaleidra::RemoteCommand)

Q_IMPORT_QML_PLUGIN(KaleidraPlugin)

using namespace kaleidra;
using namespace kaleidra::platform;
using kaleidra::platform::fake::FakePlatform;
using namespace kaleidra::testing;

namespace {
/// What the HUD reads, left to right, of its visible texts.
/// The HUD's texts as they read, left to right.
QStringList hudTexts(QQuickItem* root) {
    QList<QQuickItem*> shown;
    for (const char* name : {"hudAppName", "hudBrowser", "hudDomain", "hudDash", "hudTitle"})
        if (auto* item = findItem(root, name); item && item->isVisible())
            shown << item;
    if (!shown.isEmpty())
        shown.front()->window()->grabWindow(); // lays the row out
    std::sort(shown.begin(), shown.end(),
              [](QQuickItem* a, QQuickItem* b) { return a->x() < b->x(); });
    QStringList texts;
    for (auto* item : shown)
        texts << item->property("text").toString();
    return texts;
}

FakePlatform& sharedFake() {
    // The shared view model and sound manager read the installed platform once.
    static FakePlatform fake;
    return fake;
}
} // namespace

namespace {
/// The view's picture once it has come to rest: two grabs a frame's time apart alike, waited
/// for at most five seconds; a null image when it never rests.
QImage settledFrame(QQuickView* view) {
    QImage last = view->grabWindow();
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 5000) {
        QTest::qWait(50);
        QImage now = view->grabWindow();
        if (now == last)
            return now;
        last = std::move(now);
    }
    return {};
}
} // namespace

class TestAppDelegate : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { Platform::install(sharedFake().platform()); }

    void preselection_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("forward");
        QTest::addColumn<int>("selected");
        QTest::newRow("three, forward") << 3 << true << 1;
        QTest::newRow("three, back") << 3 << false << 2;
        QTest::newRow("one, forward") << 1 << true << 0;
        QTest::newRow("one, back") << 1 << false << 0;
    }

    void preselection() {
        QFETCH(int, count);
        QFETCH(bool, forward);
        QFETCH(int, selected);
        FakePlatform fake;
        Shell shell(fake, count);
        QVERIFY(!shell.delegate->isOverlayVisible());
        shell.delegate->advanceSwitcher(forward);
        QVERIFY(shell.delegate->isOverlayVisible());
        QCOMPARE(shell.windows->selectedIndex(), selected);
        // A further advance moves the selection instead.
        shell.delegate->advanceSwitcher(true);
        QCOMPARE(shell.windows->selectedIndex(), (selected + 1) % count);
        shell.delegate->hideOverlay();
    }

    void remoteCommands_data() {
        // Commands as kaleidra --show … send them, one after the other, on three windows
        // (w3 in front); then whether the overlay shows, the selection, and the front window.
        QTest::addColumn<QList<RemoteCommand>>("commands");
        QTest::addColumn<bool>("shows");
        QTest::addColumn<int>("selected");
        QTest::addColumn<QString>("front");
        using C = RemoteCommand;
        QTest::newRow("show") << QList<C>{C::Show} << true << 1 << "w3";
        QTest::newRow("show twice moves nothing")
            << QList<C>{C::Show, C::Show} << true << 1 << "w3";
        QTest::newRow("next opens") << QList<C>{C::Next} << true << 1 << "w3";
        QTest::newRow("next, next") << QList<C>{C::Next, C::Next} << true << 2 << "w3";
        QTest::newRow("previous opens on the last") << QList<C>{C::Previous} << true << 2 << "w3";
        QTest::newRow("next, next, previous")
            << QList<C>{C::Next, C::Next, C::Previous} << true << 1 << "w3";
        QTest::newRow("next, commit") << QList<C>{C::Next, C::Commit} << false << 0 << "w2";
        QTest::newRow("next, next, commit")
            << QList<C>{C::Next, C::Next, C::Commit} << false << 0 << "w1";
        QTest::newRow("next, dismiss") << QList<C>{C::Next, C::Dismiss} << false << 1 << "w3";
        QTest::newRow("commit while hidden") << QList<C>{C::Commit} << false << 0 << "w3";
        QTest::newRow("dismiss while hidden") << QList<C>{C::Dismiss} << false << 0 << "w3";
    }

    void remoteCommands() {
        QFETCH(QList<RemoteCommand>, commands);
        QFETCH(bool, shows);
        QFETCH(int, selected);
        QFETCH(QString, front);
        FakePlatform fake;
        Shell shell(fake, 3);
        for (RemoteCommand command : commands) {
            shell.delegate->performRemoteCommand(command);
            fake.advanceClock(0.1); // past the release floor
            shell.settle();
        }
        QCOMPARE(shell.delegate->isOverlayVisible(), shows);
        if (shows) {
            QCOMPARE(shell.windows->selectedIndex(), selected);
            // Opened from outside, the overlay holds the keyboard for its keys.
            QVERIFY(fake.keyboardCaptured());
            shell.delegate->hideOverlay();
        }
        QCOMPARE(shell.windows->windows().first().windowTitle(), front);
    }

    void releaseFloorWaitsForTheOverlayToHaveShown() {
        FakePlatform fake;
        Shell shell(fake, 3);
        shell.delegate->advanceSwitcher(true);
        fake.advanceClock(0.01);
        emit shell.hotkeys->modifierReleased();
        shell.settle();
        QVERIFY(shell.delegate->isOverlayVisible()); // not yet: 0.04 s have not passed
        fake.advanceClock(0.029);
        shell.settle();
        QVERIFY(shell.delegate->isOverlayVisible());
        fake.advanceClock(0.002);
        shell.settle();
        QVERIFY(!shell.delegate->isOverlayVisible());
        // The previously used window was focused and moved to the head.
        QCOMPARE(shell.windows->windows().first().windowTitle(), QStringLiteral("w2"));
        QVERIFY(!fake.keyboardCaptured());
    }

    void callbackTable() {
        FakePlatform fake;
        Shell shell(fake, 3);
        // Release while hidden: ignored.
        emit shell.hotkeys->modifierReleased();
        shell.settle();
        QCOMPARE(fake.activeWindow(), std::nullopt);
        // Escape hides; Return focuses and hides.
        emit shell.hotkeys->toggleRequested();
        QVERIFY(shell.delegate->isOverlayVisible());
        emit shell.hotkeys->dismissRequested();
        QVERIFY(!shell.delegate->isOverlayVisible());
        emit shell.hotkeys->previousRequested();
        QCOMPARE(shell.windows->selectedIndex(), 2);
        fake.advanceClock(1);
        emit shell.hotkeys->selectRequested();
        QVERIFY(!shell.delegate->isOverlayVisible());
        QCOMPARE(shell.windows->windows().first().windowTitle(), QStringLiteral("w1"));
        shell.settle(); // the refresh of the first hiding, due by now
        // The refresh 0.15 s after hiding.
        fake.advanceClock(0.149);
        fake.runMain();
        QVERIFY(!shell.windows->isScanning());
        fake.advanceClock(0.001);
        fake.runMain();
        QVERIFY(shell.windows->isScanning());
        shell.settle();
        QVERIFY(!shell.windows->isScanning());
    }

    void wOnTheLastWindowClosesItAndHides() {
        FakePlatform fake;
        Shell shell(fake, 1);
        emit shell.hotkeys->toggleRequested();
        QVERIFY(shell.delegate->isOverlayVisible());
        emit shell.hotkeys->closeRequested();
        shell.settle();
        QCOMPARE(shell.windows->count(), 0);
        QVERIFY(!shell.delegate->isOverlayVisible());
        QVERIFY(fake.windows().empty());
    }

    void hudCloseOnTheLastWindowHides() {
        FakePlatform fake;
        Shell shell(fake, 1);
        emit shell.hotkeys->toggleRequested();
        QVERIFY(shell.delegate->isOverlayVisible());
        QQuickItem* root = shell.delegate->overlayWindow()->rootObject();
        QMetaObject::invokeMethod(findItem(root, "hudClose"), "clicked");
        shell.settle();
        QCOMPARE(shell.windows->count(), 0);
        QVERIFY(!shell.delegate->isOverlayVisible());
        QVERIFY(fake.windows().empty());
    }

    void aMenuOpenedOverlayTakesTheKeys() {
        FakePlatform fake;
        Shell shell(fake, 2);
        shell.delegate->triggerSwitcherManually();
        shell.settle();
        QVERIFY(shell.delegate->isOverlayVisible());
        QVERIFY(fake.keyboardCaptured());
        shell.delegate->hideOverlay();
        QVERIFY(!fake.keyboardCaptured());
    }

    void theApplicationsWindowsTypingAndTheWheel() {
        FakePlatform fake;
        Shell shell(fake, 3);
        // A second window of App3, the application the user is in.
        fake.addAppWindow(3, QStringLiteral("App3"), 4, QStringLiteral("w3 second"));
        shell.windows->refreshWindows(false);
        shell.settle();
        QCOMPARE(shell.windows->count(), 4);

        // The application's trigger: its two windows, the other one selected.
        emit shell.hotkeys->applicationWindowsRequested(true);
        shell.settle();
        QVERIFY(shell.delegate->isOverlayVisible());
        QStringList titles;
        for (const auto& item : shell.windows->windows())
            titles << item.windowTitle();
        QCOMPARE(titles.size(), 2);
        QVERIFY(titles.contains("w3") && titles.contains("w3 second"));
        QCOMPARE(shell.windows->selectedIndex(), 1);
        // Backwards, within them.
        emit shell.hotkeys->applicationWindowsRequested(false);
        QCOMPARE(shell.windows->selectedIndex(), 0);

        // The wheel over the overlay steps the selection.
        QQuickView* overlay = shell.delegate->overlayWindow();
        const QPointF middle(overlay->width() / 2.0, overlay->height() / 2.0);
        QWheelEvent wheel(middle, overlay->mapToGlobal(middle), QPoint(), QPoint(0, -120),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(overlay, &wheel);
        QCOMPARE(shell.windows->selectedIndex(), 1);

        // What is typed shows under the cards and narrows them.
        shell.windows->typeText(QStringLiteral("sec"));
        QCOMPARE(shell.windows->count(), 1);
        QQuickItem* typed = findItem(overlay->rootObject(), "typedFilter");
        QVERIFY(typed && typed->isVisible());
        QVERIFY(visibleTexts(typed).contains(QStringLiteral("Filter: sec")));

        // Hidden, the next showing starts from every window again, nothing typed.
        shell.delegate->hideOverlay();
        QCOMPARE(shell.windows->count(), 4);
        QVERIFY(shell.windows->typedText().isEmpty());
        QVERIFY(!typed->isVisible());
    }

    void anIdleOverlayIsMadeAnew() {
        // Hidden long enough, with no open since, the overlay's window and all it held go; a
        // new one, ready to open, takes its place.
        FakePlatform fake;
        Shell shell(fake, 3);
        const double renew = AppDelegate::kRenewOverlayAfterHide;
        QPointer<QQuickView> first = shell.delegate->overlayWindow();
        shell.delegate->triggerSwitcherManually();
        shell.settle();
        shell.delegate->hideOverlay();
        fake.advanceClock(renew - 1);
        shell.delegate->triggerSwitcherManually(); // an open in between: the wait starts anew
        shell.settle();
        shell.delegate->hideOverlay();
        fake.advanceClock(2);
        shell.settle();
        QCOMPARE(shell.delegate->overlayWindow(), first.data());
        fake.advanceClock(renew);
        shell.settle();
        QVERIFY(!first);
        QQuickView* second = shell.delegate->overlayWindow();
        QVERIFY(second && second->rootObject() && !second->isVisible());
        // The new window opens, shows the selection and hides as the first did.
        shell.delegate->triggerSwitcherManually();
        shell.settle();
        QVERIFY(shell.delegate->isOverlayVisible());
        QVERIFY(findItem(second->rootObject(), "hud"));
        // Showing, it is never replaced.
        fake.advanceClock(2 * renew);
        shell.settle();
        QCOMPARE(shell.delegate->overlayWindow(), second);
        shell.delegate->hideOverlay();
        QVERIFY(!shell.delegate->isOverlayVisible());
    }

    void aRestartThatCannotStartKeepsRunning() {
        bool quitting = false;
        connect(qApp, &QCoreApplication::aboutToQuit, this, [&] { quitting = true; });
        QVERIFY(!AppDelegate::relaunchAs(QStringLiteral("/nonexistent/kaleidra")));
        QCoreApplication::processEvents();
        QVERIFY(!quitting);
    }

    void overlayShowsTheSelectionAndNineCardsAtMost() {
        FakePlatform fake;
        Shell shell(fake, 12);
        shell.delegate->advanceSwitcher(true);
        shell.windows->setSelectedIndex(0);
        QCoreApplication::processEvents();
        QQuickItem* root = shell.delegate->overlayWindow()->rootObject();
        QVERIFY(root);
        const auto cards = findItems(root, "cardSlot");
        QCOMPARE(cards.size(), 12);
        // The selection at 0: cards 0 … 4, once card 5 has faded out.
        const auto shown = [&] {
            return std::count_if(cards.begin(), cards.end(),
                                 [](QQuickItem* slot) { return slot->isVisible(); });
        };
        QTRY_COMPARE(shown(), 5);
        // Only the drawn ones are built.
        QCOMPARE(findItems(root, "windowCard").size(), 5);
        QQuickItem* app = findItem(root, "hudAppName");
        QVERIFY(app);
        QCOMPARE(app->property("text").toString(), shell.windows->windows().first().appName());
        shell.delegate->hideOverlay();
    }

    void theFirstFrameIsTheSettledArrangement() {
        // Opened before with another selection, the cards were last elsewhere: the first
        // frame of the next opening shows each where the arrangement puts it, and the
        // selected card's glow already on, as they are once everything has come to rest.
        FakePlatform fake;
        Shell shell(fake, 9);
        auto& vm = SwitcherViewModel::shared();
        const NeonColorTheme theme = vm.neonTheme();
        vm.setNeonTheme(NeonColorTheme::neonCyan); // no moving colours
        QQuickView* view = shell.delegate->overlayWindow();
        view->resize(1280, 800);
        shell.delegate->advanceSwitcher(true);
        for (int step = 0; step < 4; ++step)
            shell.delegate->advanceSwitcher(true);
        QVERIFY(!settledFrame(view).isNull());
        shell.delegate->hideOverlay();

        shell.delegate->advanceSwitcher(true);
        QCOMPARE(shell.windows->selectedIndex(), 1);
        const QImage first = view->grabWindow();
        for (QQuickItem* slot : findItems(view->rootObject(), "cardSlot")) {
            const auto placement = slot->property("placement").value<CardTransform>();
            if (slot->isVisible())
                QCOMPARE(slot->property("tx").toDouble(), placement.translationX());
        }
        const QImage settled = settledFrame(view);
        QCOMPARE(first.size(), settled.size());
        QVERIFY2(first == settled, "the first frame differs from the settled one");
        shell.delegate->hideOverlay();
        vm.setNeonTheme(theme);
    }

    void hudDescribesTheSelection() {
        FakePlatform fake;
        fake.addAppWindow(50, QStringLiteral("Calculator"), 500, QStringLiteral("Calculator"));
        Shell shell(fake, 1); // App1 "w1" in front of Calculator
        // Tabs from a browser: one with an address, one without.
        addChromeTabs(fake, {QStringLiteral("Docs|||https://www.docs.example.org/x|||1|||1"),
                             QStringLiteral("Blank page||| |||1|||2")});
        fake.advanceClock(20);
        shell.windows->refreshWindows();
        shell.settle();
        QCOMPARE(shell.windows->count(), 4);
        shell.delegate->advanceSwitcher(true);
        QQuickItem* root = shell.delegate->overlayWindow()->rootObject();
        auto select = [&](int index) {
            shell.windows->setSelectedIndex(index);
            QCoreApplication::processEvents();
        };
        select(0); // a window with its own title
        QCOMPARE(hudTexts(root), QStringList({"App1", "—", "w1"}));
        select(1); // a title equal to the application's name: the name alone
        QCOMPARE(hudTexts(root), QStringList({"Calculator"}));
        select(2); // a tab: browser, domain without www., title
        QCOMPARE(hudTexts(root), QStringList({"Google Chrome", "docs.example.org", "—", "Docs"}));
        select(3); // a tab without an address: no domain
        QCOMPARE(hudTexts(root), QStringList({"Google Chrome", "—", "Blank page"}));
        select(7); // a stale index: the last card
        QCOMPARE(hudTexts(root), QStringList({"Google Chrome", "—", "Blank page"}));
        QVERIFY(findItem(root, "hud")->isVisible());
        QVERIFY(!findItem(root, "emptyBar")->isVisible());
        shell.delegate->hideOverlay();
    }

    void noCardReachesTheHud_data() {
        QTest::addColumn<QString>("style");
        QTest::addColumn<QSize>("screen"); // logical: a 1920 x 1080 screen at 2x is 960 x 540
        const QList<QSize> screens{{512, 384}, {960, 540}, {1366, 768}, {1920, 1080}, {3840, 2160}};
        for (const QString& style : SwitcherViewModel::shared().allStyles())
            for (QSize screen : screens)
                QTest::newRow(qPrintable(QStringLiteral("%1, %2x%3")
                                             .arg(style)
                                             .arg(screen.width())
                                             .arg(screen.height())))
                    << style << screen;
    }

    void noCardReachesTheHud() {
        // Every arrangement, on screens from a 1024 x 768 one at 2x to a 4K one: as drawn
        // (the slot's matrix, perspective included), no card comes near the HUD, the HUD and
        // the selected card are wholly on screen, and the cards keep their own size where
        // the screen has room for them.
        QFETCH(QString, style);
        QFETCH(QSize, screen);
        FakePlatform fake;
        Shell shell(fake, 9);
        auto& vm = SwitcherViewModel::shared();
        const QString before = vm.currentStyleText();
        vm.setCurrentStyleText(style);
        QQuickView* view = shell.delegate->overlayWindow();
        QQuickItem* root = view->rootObject();
        QQuickItem* hud = findItem(root, "hud");
        QQuickItem* stage = findItem(root, "cardStage");
        QVERIFY(hud->parentItem()->z() > stage->z());
        const QRectF shown(QPointF(0, 0), QSizeF(screen));
        for (int selected : {0, 4, 8}) {
            // An opening puts the cards in their places at once: the selection is made while
            // the overlay is hidden, then it shows.
            shell.delegate->advanceSwitcher(true);
            shell.delegate->hideOverlay();
            shell.windows->setSelectedIndex(selected);
            view->resize(screen);
            view->show();
            QCoreApplication::processEvents();
            const QRectF hudRect = hud->mapRectToItem(root, hud->boundingRect());
            QVERIFY2(shown.contains(hudRect), "the HUD leaves the screen");
            int drawn = 0;
            for (QQuickItem* slot : findItems(root, "cardSlot")) {
                if (!slot->isVisible() || slot->opacity() < 0.01)
                    continue;
                ++drawn;
                const QPolygonF quad{slot->mapToItem(root, QPointF(0, 0)),
                                     slot->mapToItem(root, QPointF(slot->width(), 0)),
                                     slot->mapToItem(root, QPointF(slot->width(), slot->height())),
                                     slot->mapToItem(root, QPointF(0, slot->height()))};
                const QString which = QStringLiteral("card %1, %2 selected")
                                          .arg(slot->property("index").toInt())
                                          .arg(selected);
                QVERIFY2(quad.boundingRect().top() > hudRect.bottom(),
                         qPrintable(which + QStringLiteral(" reaches the HUD")));
                QVERIFY2(quad.boundingRect().bottom() <= screen.height(),
                         qPrintable(which + QStringLiteral(" leaves the screen's bottom")));
                if (slot->property("isSelected").toBool())
                    QVERIFY2(shown.contains(quad.boundingRect()),
                             qPrintable(which + QStringLiteral(" leaves the screen")));
            }
            QCOMPARE(drawn, selected == 4 ? 9 : 5);
            view->hide();
        }
        // Room enough, the cards keep their size.
        const double scale = findItem(root, "cardScale")->scale();
        if (screen.height() >= 1080)
            QCOMPARE(scale, 1.0);
        vm.setCurrentStyleText(before);
    }

    void theStudioFitsTheScreen_data() {
        QTest::addColumn<QRect>("available"); // the screen less its panels
        QTest::addColumn<QRect>("geometry");
        QTest::addColumn<QSize>("minimum");
        QTest::newRow("1920x1080")
            << QRect(0, 0, 1920, 1050) << QRect(360, 125, 1200, 800) << QSize(1020, 680);
        QTest::newRow("1366x768") << QRect(0, 27, 1366, 741) << QRect(83, 57, 1200, 681)
                                  << QSize(1020, 680);
        QTest::newRow("1024x768") << QRect(0, 0, 1024, 740) << QRect(30, 30, 964, 680)
                                  << QSize(964, 680);
        QTest::newRow("1920x1080 at 2x")
            << QRect(0, 0, 960, 525) << QRect(30, 30, 900, 465) << QSize(900, 465);
        QTest::newRow("right of another screen")
            << QRect(1920, 0, 1024, 768) << QRect(1950, 30, 964, 708) << QSize(964, 680);
        QTest::newRow("4K") << QRect(0, 0, 3840, 2160) << QRect(1320, 680, 1200, 800)
                            << QSize(1020, 680);
    }

    void theStudioFitsTheScreen() {
        QFETCH(QRect, available);
        QFETCH(QRect, geometry);
        QFETCH(QSize, minimum);
        const auto placement = AppDelegate::studioPlacement(available);
        QCOMPARE(placement.geometry, geometry);
        QCOMPARE(placement.minimum, minimum);
        QVERIFY(available.contains(placement.geometry));
    }

    void emptyListShowsTheEmptyBar() {
        FakePlatform fake;
        Shell shell(fake, 1);
        shell.windows->closeWindow(shell.windows->windows().first());
        shell.settle();
        QCOMPARE(shell.windows->count(), 0);
        // With nothing to switch to the overlay still opens, with the small bar.
        shell.delegate->advanceSwitcher(true);
        QCoreApplication::processEvents();
        QVERIFY(shell.delegate->isOverlayVisible());
        QCOMPARE(shell.windows->selectedIndex(), 0);
        QQuickItem* root = shell.delegate->overlayWindow()->rootObject();
        QVERIFY(findItem(root, "emptyBar")->isVisible());
        QVERIFY(!findItem(root, "hud")->isVisible());
        // The stage says so on a rounded panel, its words clear of the panel's edges.
        QQuickItem* panel = findItem(root, "emptyStage");
        QVERIFY(panel->isVisible());
        QVERIFY(panel->property("shapeRadius").toDouble() >= 12);
        const QRectF inside = panel->boundingRect().adjusted(16, 16, -16, -16);
        for (QQuickItem* words : panel->childItems().first()->childItems())
            QVERIFY(inside.contains(words->mapRectToItem(panel, words->boundingRect())));
        shell.delegate->hideOverlay();
    }

    void cardPillsAndBorders() {
        FakePlatform fake;
        Shell shell(fake, 2);
        shell.delegate->advanceSwitcher(true);
        QCoreApplication::processEvents();
        QQuickItem* root = shell.delegate->overlayWindow()->rootObject();
        const auto faces = findItems(root, "cardSlot");
        QCOMPARE(faces.size(), 2);
        for (QQuickItem* slot : faces) {
            const bool selected = slot->property("isSelected").toBool();
            QCOMPARE(findItem(slot, "closePill")->isVisible(), selected);
            QTRY_COMPARE(findItem(slot, "selectedBorder")->isVisible(), selected);
            QTRY_COMPARE(findItem(slot, "plainBorder")->isVisible(), !selected);
            QVERIFY(findItem(slot, "trafficClose")->isVisible()); // windows, not tabs
            QVERIFY(!findItem(slot, "tabPill")->isVisible());
            // Fake windows have thumbnails: no placeholder.
            QVERIFY(findItem(slot, "thumbnail")->isVisible());
        }
        // The theme decides the selected border: conic for the cosmic one, linear otherwise.
        auto* selectedBorder = [&] {
            for (QQuickItem* slot : faces)
                if (slot->property("isSelected").toBool())
                    return findItem(slot, "selectedBorder");
            return static_cast<QQuickItem*>(nullptr);
        }();
        QVERIFY(selectedBorder->property("conic").toBool());
        SwitcherViewModel::shared().setNeonTheme(NeonColorTheme::sunsetGold);
        QVERIFY(!selectedBorder->property("conic").toBool());
        SwitcherViewModel::shared().setNeonTheme(NeonColorTheme::crazyPulse);

        // Tooltips: the HUD's as given, the card's close buttons in words.
        QStringList tips;
        for (QQuickItem* tip : findItems(root, "hoverTip"))
            tips << tip->property("text").toString();
        for (const char* text :
             {"Close this window (or press W / Delete)",
              "Dismiss overlay (or click outside / press Esc)", "Quit Kaleidra completely",
              "Close window (W)", "Close this window (W)"})
            QVERIFY2(tips.contains(QString::fromUtf8(text)), text);
        // Shown only once the pointer rests on the button.
        QQuickItem* quit = findItem(root, "hudQuit");
        QQuickItem* quitTip = findItem(quit, "hoverTip");
        QVERIFY(!quitTip->isVisible());
        QQuickWindow* window = shell.delegate->overlayWindow();
        const QPointF centre = quit->mapToScene(QPointF(quit->width() / 2, quit->height() / 2));
        QTest::mouseMove(window, centre.toPoint());
        QTRY_VERIFY(quitTip->isVisible());
        QTest::mouseMove(window, QPoint(5, 5));
        QTRY_VERIFY(!quitTip->isVisible());
        shell.delegate->hideOverlay();
    }

    void theTrayOpensTheStudioAndAlwaysBringsItBack() {
        FakePlatform fake;
        Shell shell(fake, 2);
        // The tray menu shows no keys: they would work only while it is open.
        for (QAction* action : shell.delegate->statusMenu()->actions())
            QVERIFY2(action->shortcut().isEmpty(), qPrintable(action->text()));
        QQuickView* studio = shell.delegate->mainWindow();
        QSystemTrayIcon* tray = shell.delegate->statusItem();
        QVERIFY(tray && !studio->isVisible());
        emit tray->activated(QSystemTrayIcon::Context); // the menu's button: only the menu
        QVERIFY(!studio->isVisible());
        emit tray->activated(QSystemTrayIcon::Trigger); // a click
        QVERIFY(studio->isVisible());
        // Minimised, as Escape leaves it: a click (or a second start) brings it back.
        studio->showMinimized();
        QTRY_VERIFY(studio->windowStates() & Qt::WindowMinimized);
        emit tray->activated(QSystemTrayIcon::Trigger);
        QVERIFY(!(studio->windowStates() & Qt::WindowMinimized));
        QVERIFY(studio->isVisible());
        // A switch leaves it where it is.
        shell.delegate->advanceSwitcher(true);
        QVERIFY(shell.delegate->isOverlayVisible());
        QVERIFY(studio->isVisible());
        shell.delegate->hideOverlay();
        studio->hide();
    }

    void aStartSaysOnceWhatItNeeds() {
        FakePlatform fake;
        {
            // The first start says that Kaleidra runs and how to use it; a click on the note
            // opens the Studio.
            Shell shell(fake, 1);
            const QStringList shown = fake.notificationsShown();
            QCOMPARE(shown.size(), 1);
            QVERIFY2(shown[0].startsWith(QLatin1String("Kaleidra is running|Hold ")),
                     qPrintable(shown[0]));
            QVERIFY(shown[0].endsWith(QLatin1String("|Open Kaleidra")));
            QVERIFY(!shell.delegate->mainWindow()->isVisible());
            QVERIFY(fake.clickNotification(0));
            QVERIFY(shell.delegate->mainWindow()->isVisible());
            shell.delegate->mainWindow()->hide();
        }
        {
            Shell again(fake, 1);
            QCOMPARE(fake.notificationsShown().size(), 1);
        }
        // The window manager holds the keys: said once, with the one click it offers.
        fake.setDesktopAltTab(true);
        for (int start = 0; start < 2; ++start) {
            Shell held(fake, 1);
            const QStringList shown = fake.notificationsShown();
            QCOMPARE(shown.size(), 2);
            QVERIFY2(shown[1].startsWith(QLatin1String("Fake WM holds ")), qPrintable(shown[1]));
            QVERIFY(shown[1].contains(QStringLiteral("“Use Alt+Tab for Kaleidra” turns off Fake "
                                                     "Desktop's own")));
        }
        // Another holder is news.
        fake.setDesktopAltTab(std::nullopt);
        fake.setTriggerHolder(TriggerHolder{QStringLiteral("Other WM"), {}});
        Shell other(fake, 1);
        QCOMPARE(fake.notificationsShown().size(), 3);
        QVERIFY(
            fake.notificationsShown()[2].contains(QLatin1String("takes it as soon as it is free")));
    }

    void menus() {
        const auto status = AppDelegate::buildMenu(nullptr, platform::Vocabulary::x11());
        auto describe = [](QMenu& m) {
            QStringList entries;
            for (QAction* a : m.actions())
                entries << (a->isSeparator() ? QStringLiteral("---")
                                             : a->text() + "|" + a->shortcut().toString());
            return entries;
        };
        QCOMPARE(describe(*status),
                 QStringList({"Switch Windows (Alt+Tab)|", "Open Kaleidra Studio|Ctrl+O",
                              "Preferences...|Ctrl+,", "---", "Restart Kaleidra|Ctrl+R",
                              "Quit Kaleidra|Ctrl+Q"}));
    }
};

QTEST_MAIN(TestAppDelegate)
#include "tst_appdelegate.moc"
