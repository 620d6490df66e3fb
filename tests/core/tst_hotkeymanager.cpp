#include "CoreFixture.h"
#include "input/HotkeyManager.h"
#include "input/TriggerShortcut.h"

#include <QtTest>

using namespace kaleidra;
using namespace kaleidra::platform;
using kaleidra::test::CoreFixture;

namespace {

/// Which sources see the keys: a tap that consumes, a tap that only listens, or no tap at
/// all (the monitors alone). Kaleidra's own windows see keys through the local monitor.
enum class Route { DefaultTap, ListenOnlyTap, GlobalMonitorOnly, LocalMonitorOnly };

struct Keyboard : CoreFixture {
    std::unique_ptr<HotkeyManager> hotkeys;
    QStringList triggers;
    bool overlayVisible = false;
    bool kaleidraFrontmost = false;
    std::uint32_t time = 1000;

    explicit Keyboard(Route route = Route::DefaultTap) {
        for (std::uint32_t n = 1; n <= 4; ++n)
            fake.addAppWindow(static_cast<int>(n), QStringLiteral("App"), n, QString::number(n));
        start();
        if (route != Route::DefaultTap) {
            fake.setTapAllowed(TapOption::Default, false);
        }
        if (route == Route::GlobalMonitorOnly || route == Route::LocalMonitorOnly) {
            fake.setTapAllowed(TapOption::ListenOnly, false);
        }
        kaleidraFrontmost = route == Route::LocalMonitorOnly;
        hotkeys =
            std::make_unique<HotkeyManager>(platform, *manager, [this] { return overlayVisible; });
        QObject::connect(hotkeys.get(), &HotkeyManager::toggleRequested,
                         [this] { triggers << "toggle"; });
        QObject::connect(hotkeys.get(), &HotkeyManager::previousRequested,
                         [this] { triggers << "previous"; });
        QObject::connect(hotkeys.get(), &HotkeyManager::modifierReleased,
                         [this] { triggers << "released"; });
        QObject::connect(hotkeys.get(), &HotkeyManager::selectRequested,
                         [this] { triggers << "select"; });
        QObject::connect(hotkeys.get(), &HotkeyManager::dismissRequested,
                         [this] { triggers << "dismiss"; });
        QObject::connect(hotkeys.get(), &HotkeyManager::closeRequested,
                         [this] { triggers << "close"; });
        QObject::connect(hotkeys.get(), &HotkeyManager::applicationWindowsRequested,
                         [this](bool forward) {
                             triggers << (forward ? "application next" : "application previous");
                         });
        hotkeys->startListening();
        fake.drain();
        triggers.clear();
    }

    /// Delivers one key event as the system would: the tap first; what it lets through goes
    /// to the application in front (another one: the global monitor; Kaleidra: the local one).
    /// Returns whether the event reached an application.
    bool press(KeyEvent event) {
        event.timestamp = ++time;
        const auto tapDecision = fake.sendToTap(event);
        bool reached = tapDecision != TapDecision::Consume;
        if (reached) {
            if (kaleidraFrontmost)
                reached = fake.sendToLocalMonitors(event) == TapDecision::Pass;
            else
                fake.sendToGlobalMonitors(event);
        }
        fake.drain();
        return reached;
    }

    /// The modifiers as they are after a modifier key went down or up.
    static KeyEvent flags(Qt::KeyboardModifiers held) {
        return {KeyEventType::ModifiersChanged, held, Qt::Key_Alt, 0, {}};
    }
    static KeyEvent key(Qt::Key key, Qt::KeyboardModifiers held = {}, QString text = {}) {
        return {KeyEventType::Press, held, key, 0, std::move(text)};
    }
};

constexpr auto kOpt = Qt::AltModifier;
constexpr auto kShift = Qt::ShiftModifier;
constexpr auto kSuper = Qt::MetaModifier;
constexpr auto kCtrl = Qt::ControlModifier;
constexpr auto kF5 = Qt::Key_F5;
constexpr auto kK = Qt::Key_K;
const QString kTriggerKey = QString::fromLatin1(HotkeyManager::kTriggerKey);
const QString kApplicationKey = QString::fromLatin1(HotkeyManager::kApplicationTriggerKey);

} // namespace

Q_DECLARE_METATYPE(Route)

class TestHotkeyManager : public QObject {
    Q_OBJECT

private slots:
    void altTabSequence_data() {
        QTest::addColumn<Route>("route");
        QTest::addColumn<bool>("tabsReachApps");
        QTest::newRow("default tap consumes") << Route::DefaultTap << false;
        QTest::newRow("listen-only tap") << Route::ListenOnlyTap << true;
        QTest::newRow("global monitor alone") << Route::GlobalMonitorOnly << true;
    }

    void altTabSequence() {
        // Alt down, Tab, Tab, Shift+Tab, Alt up: two advances, one go-back, one release,
        // each exactly once whichever sources saw the keys.
        QFETCH(Route, route);
        QFETCH(bool, tabsReachApps);
        Keyboard k(route);
        QVERIFY(k.press(Keyboard::flags(kOpt)));
        QCOMPARE(k.press(Keyboard::key(Qt::Key_Tab, kOpt)), tabsReachApps);
        QCOMPARE(k.press(Keyboard::key(Qt::Key_Tab, kOpt)), tabsReachApps);
        QVERIFY(k.press(Keyboard::flags(kOpt | kShift)));
        QCOMPARE(k.press(Keyboard::key(Qt::Key_Tab, kOpt | kShift)), tabsReachApps);
        QVERIFY(k.press(Keyboard::flags({})));
        QCOMPARE(k.triggers, QStringList({"toggle", "toggle", "previous", "released"}));
        QCOMPARE(k.hotkeys->isListenOnly(), route == Route::ListenOnlyTap);
        QCOMPARE(k.hotkeys->isEventTapActive(), route != Route::GlobalMonitorOnly);
    }

    void graceWindowAfterAltRelease_data() {
        QTest::addColumn<Route>("route");
        QTest::addColumn<double>("delay");
        QTest::addColumn<bool>("counts");
        QTest::newRow("tap, within 0.4 s") << Route::DefaultTap << 0.3 << true;
        QTest::newRow("tap, after 0.4 s") << Route::DefaultTap << 0.45 << false;
        QTest::newRow("global monitor, within") << Route::GlobalMonitorOnly << 0.39 << true;
        QTest::newRow("global monitor, after") << Route::GlobalMonitorOnly << 0.5 << false;
    }

    void graceWindowAfterAltRelease() {
        // A quick Alt tap followed by Tab still switches; a late Tab is an ordinary Tab.
        QFETCH(Route, route);
        QFETCH(double, delay);
        QFETCH(bool, counts);
        Keyboard k(route);
        k.press(Keyboard::flags(kOpt));
        k.press(Keyboard::flags({}));
        QCOMPARE(k.triggers, QStringList({"released"})); // Alt was held, so it is reported
        k.fake.advanceClock(delay);
        const bool reached = k.press(Keyboard::key(Qt::Key_Tab));
        QCOMPARE(k.triggers.contains("toggle"), counts);
        if (route == Route::DefaultTap)
            QCOMPARE(reached, !counts);
    }

    void overlayKeysOnlyWhileVisible() {
        struct Case {
            Qt::Key code;
            const char* trigger; // nullptr: a selection move
            int selectionAfter;
        };
        const Case cases[] = {{Qt::Key_Escape, "dismiss", 0}, {Qt::Key_Return, "select", 0},
                              {Qt::Key_W, "close", 0},        {Qt::Key_Delete, "close", 0},
                              {Qt::Key_Left, nullptr, 3},     {Qt::Key_Right, nullptr, 1}};
        for (const auto& c : cases) {
            Keyboard k;
            // Hidden: the keys belong to the application in front.
            QVERIFY(k.press(Keyboard::key(c.code)));
            QVERIFY(k.triggers.isEmpty());
            QCOMPARE(k.manager->selectedIndex(), 0);
            // Visible: taken, with or without Alt held.
            k.overlayVisible = true;
            QVERIFY(!k.press(Keyboard::key(c.code)));
            QCOMPARE(k.triggers, c.trigger ? QStringList{c.trigger} : QStringList{});
            QCOMPARE(k.manager->selectedIndex(), c.selectionAfter);
        }
        // Other keys pass even while visible.
        Keyboard k;
        k.overlayVisible = true;
        QVERIFY(k.press(Keyboard::key(Qt::Key_A)));
        QVERIFY(k.triggers.isEmpty());
    }

    void releaseIsReportedWhileVisible() {
        // Shift alone while the overlay shows (opened from the menu) counts as a release.
        Keyboard k;
        k.overlayVisible = true;
        k.press(Keyboard::flags(kShift));
        QCOMPARE(k.triggers, QStringList({"released"}));
        k.triggers.clear();
        k.overlayVisible = false;
        k.press(Keyboard::flags(kShift));
        QVERIFY(k.triggers.isEmpty()); // hidden and Alt not held: nothing
    }

    void localMonitorInKaleidrasOwnWindows() {
        Keyboard k(Route::LocalMonitorOnly);
        k.fake.setTextInputFocused(true);
        // Typing in a text field is never taken; Escape only leaves the field.
        QVERIFY(k.press(Keyboard::key(Qt::Key_W)));
        QVERIFY(k.press(Keyboard::key(Qt::Key_Tab)));
        QVERIFY(!k.press(Keyboard::key(Qt::Key_Escape)));
        QVERIFY(!k.fake.isTextInputFocused());
        QVERIFY(k.triggers.isEmpty());
        QCOMPARE(k.manager->selectedIndex(), 0);

        // Without a focused field the keys drive the switcher, overlay or not.
        QVERIFY(!k.press(Keyboard::key(Qt::Key_Tab)));
        QCOMPARE(k.manager->selectedIndex(), 1);
        QVERIFY(!k.press(Keyboard::key(Qt::Key_Tab, kShift)));
        QVERIFY(!k.press(Keyboard::key(Qt::Key_Left)));
        QCOMPARE(k.manager->selectedIndex(), 3);
        QVERIFY(!k.press(Keyboard::key(Qt::Key_Right)));
        QCOMPARE(k.manager->selectedIndex(), 0);
        QCOMPARE(k.fake.hapticCount(), 4);
        QVERIFY(!k.press(Keyboard::key(Qt::Key_Tab, kOpt))); // the tap's business
        QVERIFY(!k.press(Keyboard::key(Qt::Key_Return)));
        QVERIFY(!k.press(Keyboard::key(Qt::Key_Escape)));
        QVERIFY(!k.press(Keyboard::key(Qt::Key_Delete)));
        QVERIFY(k.press(Keyboard::key(Qt::Key_A)));
        QCOMPARE(k.triggers, QStringList({"select", "dismiss", "close"}));
    }

    void onePressOneCallback_data() {
        QTest::addColumn<Route>("route");
        QTest::addColumn<bool>("kaleidraFrontmost");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<int>("selection");
        const QStringList all{"toggle", "close", "dismiss"};
        QTest::newRow("default tap, other app in front") << Route::DefaultTap << false << all << 2;
        QTest::newRow("listen-only tap + global monitor")
            << Route::ListenOnlyTap << false << all << 2;
        QTest::newRow("listen-only tap + local monitor")
            << Route::ListenOnlyTap << true << all << 2;
        // The global monitor alone knows only Tab and W/Delete, and moves no selection.
        QTest::newRow("global monitor alone")
            << Route::GlobalMonitorOnly << false << QStringList{"toggle", "close"} << 1;
        // The local monitor leaves Alt+Tab to the others.
        QTest::newRow("local monitor alone")
            << Route::LocalMonitorOnly << true << QStringList{"close", "dismiss"} << 2;
    }

    void onePressOneCallback() {
        // However many sources see a press, it triggers or moves the selection once.
        QFETCH(Route, route);
        QFETCH(bool, kaleidraFrontmost);
        QFETCH(QStringList, expected);
        QFETCH(int, selection);
        Keyboard k(route);
        k.kaleidraFrontmost = kaleidraFrontmost;
        k.press(Keyboard::flags(kOpt));
        k.press(Keyboard::key(Qt::Key_Tab, kOpt));
        k.manager->setSelectedIndex(1); // what the shell does on the first advance
        k.overlayVisible = true;
        k.press(Keyboard::key(Qt::Key_W, kOpt));
        k.press(Keyboard::key(Qt::Key_Escape, kOpt));
        k.press(Keyboard::key(Qt::Key_Right, kOpt));
        QCOMPARE(k.triggers, expected);
        QCOMPARE(k.manager->selectedIndex(), selection);

        // Key repeat sends new events: each one counts.
        k.triggers.clear();
        for (int i = 0; i < 5; ++i)
            k.press(Keyboard::key(Qt::Key_W, kOpt));
        QCOMPARE(k.triggers.count("close"), 5);
    }

    void aChosenTriggerIsTheOnlyOne_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QKeyCombination>("trigger");

        QTest::addColumn<QString>("label");
        QTest::newRow("Super+Tab")
            << "super+tab" << QKeyCombination(kSuper, Qt::Key_Tab) << "Super + Tab";
        QTest::newRow("Ctrl+Tab") << "ctrl+tab" << QKeyCombination(kCtrl, Qt::Key_Tab)
                                  << "Ctrl + Tab";
        QTest::newRow("Alt+`") << "alt+grave" << QKeyCombination(kOpt, Qt::Key_QuoteLeft)
                               << "Alt + `";
        QTest::newRow("recorded: Ctrl+F5")
            << "ctrl+f5" << QKeyCombination(kCtrl, kF5) << "Ctrl + F5";
    }

    void aChosenTriggerIsTheOnlyOne() {
        QFETCH(QString, text);
        QFETCH(QKeyCombination, trigger);
        QFETCH(QString, label);
        const Qt::KeyboardModifiers modifier = trigger.keyboardModifiers();
        const Qt::Key key = trigger.key();
        Keyboard k;
        QSignalSpy changed(k.hotkeys.get(), &HotkeyManager::triggersChanged);
        k.hotkeys->setTrigger(trigger);
        // Taken at once, stored, and named in the Linux words.
        QCOMPARE(k.fake.triggerKeys().front(), trigger);
        QCOMPARE(k.fake.storedValue(kTriggerKey), QVariant(text));
        QCOMPARE(changed.size(), 1);
        QCOMPARE(trigger::label(k.hotkeys->trigger(), Vocabulary::x11()), label);
        QVERIFY(k.hotkeys->triggerChoices().contains(k.hotkeys->triggerLabel()));

        // Alt+Tab is an ordinary key now.
        k.press(Keyboard::flags(kOpt));
        QVERIFY(k.press(Keyboard::key(Qt::Key_Tab, kOpt)));
        k.press(Keyboard::flags({}));
        QVERIFY(!k.triggers.contains("toggle"));
        k.triggers.clear();

        // The chosen one advances, goes back with Shift; Shift going up is no release, the
        // modifier going up is.
        k.press(Keyboard::flags(modifier));
        QVERIFY(!k.press(Keyboard::key(key, modifier)));
        k.press(Keyboard::flags(modifier | kShift));
        QVERIFY(!k.press(Keyboard::key(key, modifier | kShift)));
        k.press(Keyboard::flags(modifier));
        k.press(Keyboard::flags({}));
        QCOMPARE(k.triggers, QStringList({"toggle", "previous", "released"}));

        // Read back by the next start.
        HotkeyManager next(k.platform, *k.manager);
        QCOMPARE(next.trigger(), trigger);
    }

    void storedTriggersAreReadStrictly_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("storedApplication");
        QTest::addColumn<QString>("trigger");
        QTest::addColumn<QString>("application");
        const QString def = QStringLiteral("alt+tab"), app = QStringLiteral("alt+grave");
        QTest::newRow("any case, spaces") << " Super + TAB "
                                          << ""
                                          << "super+tab" << app;
        QTest::newRow("a key of its own") << "ctrl+k"
                                          << "super+grave"
                                          << "ctrl+k"
                                          << "super+grave";
        QTest::newRow("W closes windows") << "alt+w"
                                          << "" << def << app;
        QTest::newRow("Return is the overlay's") << "alt+return"
                                                 << "" << def << app;
        QTest::newRow("Shift alone goes back") << "shift+tab"
                                               << "" << def << app;
        QTest::newRow("two modifiers") << "alt+ctrl+tab"
                                       << "" << def << app;
        QTest::newRow("no modifier") << "tab"
                                     << "" << def << app;
        QTest::newRow("unknown") << "hyper+tab"
                                 << "alt+nothing" << def << app;
        QTest::newRow("too long") << "alt+" + QString(40, QLatin1Char(' ')) + "tab"
                                  << "" << def << app;
        QTest::newRow("application off") << ""
                                         << "OFF" << def << "off";
        QTest::newRow("application on the trigger: off") << "super+tab"
                                                         << "super+tab"
                                                         << "super+tab"
                                                         << "off";
    }

    void storedTriggersAreReadStrictly() {
        QFETCH(QString, stored);
        QFETCH(QString, storedApplication);
        QFETCH(QString, trigger);
        QFETCH(QString, application);
        CoreFixture core;
        if (!stored.isEmpty())
            core.fake.setStoredValue(kTriggerKey, stored);
        if (!storedApplication.isEmpty())
            core.fake.setStoredValue(kApplicationKey, storedApplication);
        core.start();
        HotkeyManager hotkeys(core.platform, *core.manager);
        QCOMPARE(trigger::toText(hotkeys.trigger()), trigger);
        QCOMPARE(hotkeys.applicationTrigger() ? trigger::toText(*hotkeys.applicationTrigger())
                                              : QStringLiteral("off"),
                 application);
        // What it could not read stays stored as it was.
        if (!stored.isEmpty())
            QCOMPARE(core.fake.storedValue(kTriggerKey), QVariant(stored));
    }

    void theApplicationsTrigger() {
        Keyboard k;
        QCOMPARE(k.fake.triggerKeys(),
                 (std::vector<TriggerKey>{trigger::kDefault, trigger::kApplicationDefault}));
        // Alt+`, Alt+Shift+`, then Alt+Tab in the same switch, and the release.
        k.press(Keyboard::flags(kOpt));
        QVERIFY(!k.press(Keyboard::key(Qt::Key_QuoteLeft, kOpt)));
        QVERIFY(!k.press(Keyboard::key(Qt::Key_QuoteLeft, kOpt | kShift)));
        QVERIFY(!k.press(Keyboard::key(Qt::Key_Tab, kOpt)));
        k.press(Keyboard::flags({}));
        QCOMPARE(k.triggers,
                 QStringList({"application next", "application previous", "toggle", "released"}));

        // Another modifier for it; the switcher's own trigger cannot be taken; off frees it.
        k.triggers.clear();
        k.hotkeys->chooseApplicationTrigger(
            trigger::label(TriggerKey(kSuper, Qt::Key_QuoteLeft), *k.platform.words));
        QCOMPARE(k.fake.triggerKeys().back(), (TriggerKey{kSuper, Qt::Key_QuoteLeft}));
        k.hotkeys->setApplicationTrigger(trigger::kDefault);
        QCOMPARE(k.hotkeys->applicationTrigger(), (TriggerKey{kSuper, Qt::Key_QuoteLeft}));
        k.hotkeys->chooseApplicationTrigger(QString::fromLatin1(HotkeyManager::kOffLabel));
        QCOMPARE(k.fake.triggerKeys(), (std::vector<TriggerKey>{trigger::kDefault}));
        QCOMPARE(k.fake.storedValue(kApplicationKey), QVariant(QStringLiteral("off")));
        QVERIFY(k.press(Keyboard::key(Qt::Key_QuoteLeft, kOpt)));
        QVERIFY(k.triggers.isEmpty());

        // The switcher's trigger chosen on its key turns it off.
        k.hotkeys->setApplicationTrigger(trigger::kApplicationDefault);
        k.hotkeys->chooseTrigger(
            trigger::label(TriggerKey(kOpt, Qt::Key_QuoteLeft), *k.platform.words));
        QVERIFY(!k.hotkeys->applicationTrigger());
        QCOMPARE(k.hotkeys->applicationTriggerLabel(),
                 QString::fromLatin1(HotkeyManager::kOffLabel));
    }

    void recordingTakesTheNextShortcut_data() {
        QTest::addColumn<Route>("route");
        QTest::newRow("the Studio in front") << Route::LocalMonitorOnly;
        QTest::newRow("through the tap") << Route::DefaultTap;
    }

    void recordingTakesTheNextShortcut() {
        QFETCH(Route, route);
        Keyboard k(route);
        k.hotkeys->recordTrigger();
        QVERIFY(k.hotkeys->isRecordingTrigger());
        // A key alone, or one a trigger cannot use, is not it; nor does it reach anything.
        QVERIFY(!k.press(Keyboard::key(kK)));
        QVERIFY(!k.press(Keyboard::key(Qt::Key_W, kOpt)));
        QVERIFY(!k.press(Keyboard::key(Qt::Key_Tab, kOpt | kCtrl)));
        QVERIFY(k.hotkeys->isRecordingTrigger());
        // Alt+Tab while recording is recorded, not a switch.
        QVERIFY(!k.press(Keyboard::key(Qt::Key_Tab, kOpt)));
        QVERIFY(!k.hotkeys->isRecordingTrigger());
        QVERIFY(k.triggers.isEmpty());
        QCOMPARE(k.hotkeys->trigger(), trigger::kDefault);

        k.hotkeys->recordTrigger();
        QVERIFY(!k.press(Keyboard::key(kK, kSuper | kShift)));
        QCOMPARE(k.hotkeys->trigger(), (TriggerKey{kSuper, kK}));
        QCOMPARE(k.fake.triggerKeys().front(), (TriggerKey{kSuper, kK}));
        // In the fake desktop's words, Linux's.
        QCOMPARE(k.hotkeys->triggerChoices().last(), QStringLiteral("Super + K"));
        QCOMPARE(k.hotkeys->triggerNote(),
                 QStringLiteral("Hold Super and press K to cycle windows with 0ms delay."));

        // Escape gives up and keeps what there is.
        k.hotkeys->recordTrigger();
        QVERIFY(!k.press(Keyboard::key(Qt::Key_Escape)));
        QVERIFY(!k.hotkeys->isRecordingTrigger());
        QCOMPARE(k.hotkeys->trigger(), (TriggerKey{kSuper, kK}));
        QVERIFY(k.triggers.isEmpty());
    }

    void theHolderFollowsTheTrigger() {
        // Another program holds the new keys: Kaleidra listens and says so, in words for
        // that trigger; the keys it can take again are taken.
        Keyboard k;
        k.fake.setTriggerHolder(TriggerHolder{QStringLiteral("Openbox"), QStringLiteral("how")});
        k.hotkeys->setTrigger(TriggerKey(kSuper, Qt::Key_Tab));
        k.fake.drain();
        QVERIFY(k.hotkeys->isTriggerHeldElsewhere());
        QVERIFY(k.hotkeys->isListenOnly());
        QCOMPARE(k.hotkeys->triggerHelp(),
                 QStringLiteral("Turn off the Super+Tab binding in your window manager's keyboard "
                                "settings."));
        // A holder whose steps follow the trigger (sway's lines to add) keeps its own words.
        k.fake.setTriggerHolder(
            TriggerHolder{QStringLiteral("sway"), QStringLiteral("lines"), true});
        k.hotkeys->setTrigger(TriggerKey(kSuper, Qt::Key_QuoteLeft));
        k.fake.drain();
        QCOMPARE(k.hotkeys->triggerHelp(), QStringLiteral("lines"));
        k.fake.setTriggerHolder(std::nullopt);
        k.hotkeys->setTrigger(trigger::kDefault);
        k.fake.drain();
        QVERIFY(!k.hotkeys->isTriggerHeldElsewhere());
        QVERIFY(!k.hotkeys->isListenOnly());
    }

    void typingWhileTheOverlayShows() {
        Keyboard k;
        auto typed = [&](Qt::Key code, const char* text, Qt::KeyboardModifiers flags = kOpt) {
            return !k.press(Keyboard::key(code, flags, QString::fromUtf8(text)));
        };
        // Hidden: letters are the application's.
        QVERIFY(!typed(Qt::Key_3, "3", {}));
        QVERIFY(k.manager->typedText().isEmpty());

        k.overlayVisible = true;
        QVERIFY(typed(Qt::Key_3, "3"));
        QCOMPARE(k.titles(), QStringList({"3"}));
        // Once there is a filter, W types and Delete takes a character back.
        QVERIFY(typed(Qt::Key_W, "w"));
        QCOMPARE(k.manager->typedText(), QStringLiteral("3w"));
        QVERIFY(k.titles().isEmpty());
        QVERIFY(typed(Qt::Key_Delete, ""));
        QVERIFY(typed(Qt::Key_Delete, ""));
        QCOMPARE(k.titles().size(), 4);
        QVERIFY(k.triggers.isEmpty());
        // With nothing typed, they close the selection as ever.
        QVERIFY(typed(Qt::Key_Delete, ""));
        QVERIFY(typed(Qt::Key_W, "w"));
        QCOMPARE(k.triggers, QStringList({"close", "close"}));
        // Shortcuts and keys that type nothing are no filter.
        k.press(Keyboard::key(kK, kOpt | kCtrl, QStringLiteral("\u000b")));
        k.press(Keyboard::key(kK, kSuper, QStringLiteral("k")));
        k.press(Keyboard::key(Qt::Key_F1, kOpt));
        QVERIFY(k.manager->typedText().isEmpty());
    }

    void callbacksArePostedNotRunInline() {
        Keyboard k;
        KeyEvent tab = Keyboard::key(Qt::Key_Tab, kOpt);
        tab.timestamp = 42;
        QCOMPARE(k.fake.sendToTap(tab), TapDecision::Consume);
        QVERIFY(k.triggers.isEmpty());
        k.fake.drain();
        QCOMPARE(k.triggers, QStringList({"toggle"}));
    }

    void disabledTapIsReEnabled() {
        Keyboard k;
        k.fake.setTapsEnabled(false);
        QCOMPARE(k.fake.activeTapCount(), 0);
        KeyEvent note;
        note.type = KeyEventType::TapDisabled;
        QCOMPARE(k.fake.sendToTap(note), TapDecision::Pass);
        QCOMPARE(k.fake.activeTapCount(), 1);
    }

    void stopListeningRemovesEverything() {
        Keyboard k;
        QCOMPARE(k.fake.activeTapCount(), 1);
        QCOMPARE(k.fake.monitorCount(), 2);
        k.hotkeys->startListening(); // again: replaced, not doubled
        QCOMPARE(k.fake.activeTapCount(), 1);
        QCOMPARE(k.fake.monitorCount(), 2);
        k.hotkeys->stopListening();
        k.fake.drain();
        QCOMPARE(k.fake.activeTapCount(), 0);
        QCOMPARE(k.fake.monitorCount(), 0);
        QVERIFY(!k.hotkeys->isEventTapActive());
    }

    void permissionTimerRunsUntilTrustedWithATap() {
        CoreFixture core;
        core.start();
        core.fake.setMayControlWindows(false);
        core.fake.setMayHearKeys(false);
        for (auto option : {TapOption::Default, TapOption::ListenOnly})
            core.fake.setTapAllowed(option, false);
        HotkeyManager hotkeys(core.platform, *core.manager);
        hotkeys.startAutoCheckingAccessibility();
        core.fake.drain();
        // Not allowed: the user was asked.
        QCOMPARE(core.fake.permissionRequests(), 1);
        QVERIFY(!hotkeys.isAccessibilityGranted());
        QVERIFY(!hotkeys.isInputMonitoringGranted());
        QVERIFY(!hotkeys.isEventTapActive());
        QVERIFY(hotkeys.isPermissionTimerRunning());
        QCOMPARE(core.fake.monitorCount(), 2); // the monitors work meanwhile

        core.fake.advanceClock(1.0);
        core.fake.drain();
        QVERIFY(hotkeys.isPermissionTimerRunning());

        // The user grants access: within a second the tap is up and the timer stops.
        core.fake.setMayControlWindows(true);
        core.fake.setMayHearKeys(true);
        core.fake.setTapAllowed(TapOption::Default, true);
        core.fake.advanceClock(1.0);
        core.fake.drain();
        QVERIFY(hotkeys.isAccessibilityGranted());
        QVERIFY(hotkeys.isInputMonitoringGranted());
        QVERIFY(hotkeys.isEventTapActive());
        QVERIFY(!hotkeys.isPermissionTimerRunning());
        QCOMPARE(core.fake.activeTapCount(), 1);
        core.fake.advanceClock(5.0);
        core.fake.drain();
        QCOMPARE(core.fake.activeTapCount(), 1);
    }

    void keysHeldByAnotherProgramAreRetakenWhenFreed() {
        // A window manager's own Alt+Tab: Kaleidra listens, says who holds the keys, tries
        // again every few seconds, and takes them as soon as they are free.
        CoreFixture core;
        core.start();
        core.fake.setTriggerHolder(TriggerHolder{QStringLiteral("Openbox"), QStringLiteral("how")});
        HotkeyManager hotkeys(core.platform, *core.manager);
        QSignalSpy changes(&hotkeys, &HotkeyManager::permissionsChanged);
        hotkeys.startAutoCheckingAccessibility();
        core.fake.drain();
        QVERIFY(hotkeys.isEventTapActive());
        QVERIFY(hotkeys.isListenOnly());
        QVERIFY(hotkeys.isTriggerHeldElsewhere());
        QCOMPARE(hotkeys.triggerHolder(), QStringLiteral("Openbox"));
        QCOMPARE(hotkeys.triggerHelp(), QStringLiteral("how"));
        QVERIFY(hotkeys.isPermissionTimerRunning());

        // Unnamed holder: the platform's words for it.
        core.fake.setTriggerHolder(TriggerHolder{});
        core.fake.advanceClock(HotkeyManager::kTriggerRetrySeconds);
        core.fake.drain();
        QCOMPARE(hotkeys.triggerHolder(), QStringLiteral("another program"));
        QVERIFY(hotkeys.isListenOnly());

        core.fake.setTriggerHolder(std::nullopt);
        core.fake.advanceClock(HotkeyManager::kPermissionRetrySeconds);
        core.fake.drain();
        QVERIFY(hotkeys.isListenOnly()); // not yet: the retry waits its few seconds
        changes.clear();
        core.fake.advanceClock(HotkeyManager::kTriggerRetrySeconds);
        core.fake.drain();
        QVERIFY(!hotkeys.isListenOnly());
        QVERIFY(!hotkeys.isTriggerHeldElsewhere());
        QVERIFY(hotkeys.isEventTapActive());
        QVERIFY(!changes.isEmpty());
        QCOMPARE(core.fake.activeTapCount(), 1); // the consuming tap replaced the listening one
        QVERIFY(!hotkeys.isPermissionTimerRunning());
    }

    void theDesktopsAltTabIsTakenAndGivenBack() {
        // A window manager whose Alt+Tab is in settings Kaleidra can change.
        CoreFixture core;
        core.start();
        core.fake.setDesktopAltTab(true);
        HotkeyManager hotkeys(core.platform, *core.manager);
        hotkeys.startAutoCheckingAccessibility();
        core.fake.drain();
        QVERIFY(hotkeys.isListenOnly());
        QVERIFY(hotkeys.canTakeAltTab());
        QCOMPARE(hotkeys.altTabDesktop(), QStringLiteral("Fake Desktop"));
        QVERIFY(!hotkeys.isAltTabTaken());
        // Nothing is changed until asked.
        core.fake.advanceClock(10 * HotkeyManager::kTriggerRetrySeconds);
        core.fake.drain();
        QCOMPARE(core.fake.desktopAltTab(), std::optional(true));

        // One click: the binding is off, kept for giving back, and Kaleidra takes the keys
        // within a second (not at the next retry, seconds later).
        hotkeys.takeAltTab();
        QCOMPARE(core.fake.desktopAltTab(), std::optional(false));
        QVERIFY(hotkeys.isAltTabTaken());
        QVERIFY(!hotkeys.canTakeAltTab());
        QVERIFY(hotkeys.altTabProblem().isEmpty());
        core.fake.advanceClock(1.0);
        core.fake.drain();
        QVERIFY(!hotkeys.isListenOnly());
        QVERIFY(!hotkeys.isTriggerHeldElsewhere());
        // Kept across starts.
        QVERIFY(!core.fake.string(QString::fromLatin1(HotkeyManager::kTakenAltTabKey))
                     .value_or(QString())
                     .isEmpty());

        // Given back: Kaleidra lets go first, the binding is back, the window manager holds
        // the keys again, and Kaleidra listens again with the offer back.
        hotkeys.giveAltTabBack();
        QCOMPARE(core.fake.desktopAltTab(), std::optional(true));
        QVERIFY(!hotkeys.isAltTabTaken());
        QCOMPARE(core.fake.activeTapCount(), 0); // let go before the binding came back
        core.fake.advanceClock(HotkeyManager::kGiveBackSeconds);
        core.fake.drain();
        QVERIFY(hotkeys.isEventTapActive());
        QVERIFY(hotkeys.isListenOnly());
        QVERIFY(hotkeys.canTakeAltTab());

        // Taken again, then another trigger chosen: Alt+Tab goes back by itself.
        hotkeys.takeAltTab();
        core.fake.advanceClock(1.0);
        core.fake.drain();
        QVERIFY(!hotkeys.isListenOnly());
        hotkeys.setTrigger(TriggerKey(Qt::AltModifier, Qt::Key_QuoteLeft));
        core.fake.drain();
        QCOMPARE(core.fake.desktopAltTab(), std::optional(true));
        QVERIFY(!hotkeys.isAltTabTaken());
        QVERIFY(!hotkeys.canTakeAltTab()); // the offer is for Alt+Tab only
    }

    void aGiveBackThatFailsKeepsWhatToGiveBack() {
        CoreFixture core;
        core.start();
        core.fake.setDesktopAltTab(true);
        HotkeyManager hotkeys(core.platform, *core.manager);
        hotkeys.startAutoCheckingAccessibility();
        core.fake.drain();
        hotkeys.takeAltTab();
        core.fake.advanceClock(1.0);
        core.fake.drain();
        // The settings do not answer: said, and the record stays for another try.
        core.fake.setDesktopSettingsAnswer(false);
        hotkeys.giveAltTabBack();
        QCOMPARE(hotkeys.altTabProblem(), QStringLiteral("Fake WM's settings did not answer"));
        QVERIFY(hotkeys.isAltTabTaken());
        QCOMPARE(core.fake.desktopAltTab(), std::optional(false));
        core.fake.advanceClock(HotkeyManager::kGiveBackSeconds);
        core.fake.drain();
        core.fake.setDesktopSettingsAnswer(true);
        hotkeys.giveAltTabBack();
        QVERIFY(hotkeys.altTabProblem().isEmpty());
        QVERIFY(!hotkeys.isAltTabTaken());
        QCOMPARE(core.fake.desktopAltTab(), std::optional(true));
        // A record that cannot be read is no use kept.
        core.fake.setString(QString::fromLatin1(HotkeyManager::kTakenAltTabKey),
                            QStringLiteral("garbage"));
        QVERIFY(hotkeys.isAltTabTaken());
        hotkeys.giveAltTabBack();
        QVERIFY(!hotkeys.altTabProblem().isEmpty());
        QVERIFY(!hotkeys.isAltTabTaken());
    }

    void aFailedTakeSaysWhyAndChangesNothing() {
        CoreFixture core;
        core.start();
        core.fake.setDesktopAltTab(false); // known settings, but nothing bound there
        core.fake.setTriggerHolder(TriggerHolder{QStringLiteral("Fake WM"), {}, false, true});
        HotkeyManager hotkeys(core.platform, *core.manager);
        hotkeys.startAutoCheckingAccessibility();
        core.fake.drain();
        QVERIFY(hotkeys.canTakeAltTab());
        hotkeys.takeAltTab();
        QCOMPARE(hotkeys.altTabProblem(), QStringLiteral("Fake WM binds nothing to Alt+Tab."));
        QVERIFY(!hotkeys.isAltTabTaken());
        // Another program than the window manager (another Kaleidra): no offer.
        core.fake.setTriggerHolder(TriggerHolder{QStringLiteral("another Kaleidra"), {}});
        core.fake.advanceClock(HotkeyManager::kTriggerRetrySeconds);
        core.fake.drain();
        QVERIFY(hotkeys.isTriggerHeldElsewhere());
        QVERIFY(!hotkeys.canTakeAltTab());
    }

    void permissionStateAndSettingsPane() {
        CoreFixture core;
        core.start();
        HotkeyManager hotkeys(core.platform, *core.manager);
        core.fake.drain();
        QVERIFY(hotkeys.isAccessibilityGranted());
        QVERIFY(hotkeys.isInputMonitoringGranted());
        QVERIFY(!hotkeys.isEventTapActive()); // not listening yet
        QCOMPARE(hotkeys.runningBundlePath(), core.fake.currentApplicationPath());
        hotkeys.openAccessibilityPreferences();
        QCOMPARE(core.fake.openedUrls(), QStringList({"settings:keyboard-shortcuts"}));
    }
};

QTEST_GUILESS_MAIN(TestHotkeyManager)
#include "tst_hotkeymanager.moc"
