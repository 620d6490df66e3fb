/*
 * Drives the X11 keyboard backend against a running X desktop. Each test sends keys through the
 * desktop helper's own connection, then checks three things: what the backend's taps and grab
 * state report, what a HotkeyManager signals, and what a key-logging client window received.
 * initTestCase builds one backend that every test shares. init installs a consuming default tap
 * that records each event in seen_, and cleanup removes it and requires that no keyboard grab is
 * left. settle() follows each burst of input before anything is compared.
 */
#include "XDesktop.h"
#include "input/HotkeyManager.h"
#include "input/TriggerShortcut.h"
#include "platform/x11/X11Backend.h"
#include "switcher/SoundEffectManager.h"
#include "windows/WindowManager.h"

#include <QGuiApplication>
#include <QJsonDocument>
#include <QKeySequence>
#include <QWindow>
#include <QtTest>
#include <csignal>
#include <cstdio>

using namespace kaleidra;
using namespace kaleidra::platform;
using kaleidra::test::XDesktop;

namespace {
// Keysyms passed to the desktop helper's key() and tap(); describe() and the grab checks see them
// only as the keys they name.
constexpr xcb_keysym_t kAlt = 0xffe9, kShift = 0xffe1, kTab = 0xff09, kEscape = 0xff1b,
                       kLeft = 0xff51, kRight = 0xff53, kNumLock = 0xff7f, kCapsLock = 0xffe5,
                       kA = 0x61, kSuper = 0xffeb, kGrave = 0x60;

// Builds the string the tests compare. A press becomes "down " plus Qt's key name and any other
// event becomes "flags", then " alt" and " shift" are added in that fixed order. For example, Tab
// pressed while Alt and Shift are held gives "down Tab alt shift", and letting Shift go while Alt
// stays down gives "flags alt". Other modifiers are not written, so Super+Tab would read "down
// Tab".
QString describe(const KeyEvent& e) {
    QString text = e.type == KeyEventType::Press
                       ? QStringLiteral("down ") + QKeySequence(e.key).toString()
                       : QStringLiteral("flags");
    if (e.modifiers & Qt::AltModifier)
        text += QStringLiteral(" alt");
    if (e.modifiers & Qt::ShiftModifier)
        text += QStringLiteral(" shift");
    return text;
}
} // namespace

// Slots run in declaration order on one desktop, so tests that change shared state put it back
// before they end: the trigger, other clients' grabs and the window manager's configuration.
class TestX11Keyboard : public QObject {
    Q_OBJECT

public:
    explicit TestX11Keyboard(XDesktop& desktop) : desktop_(desktop) {}

private:
    XDesktop& desktop_;
    // Created once in initTestCase and kept for every test, so taps and grabs left behind by one
    // test would reach the next.
    std::unique_ptr<x11::X11Backend> backend_;
    QStringList seen_;
    // Empty when a test removed the default tap itself, which leaves cleanup nothing to remove.
    std::optional<TapId> tap_;

    /// Lets the server and Qt deliver what was sent.
    void settle() {
        // The round trip first makes sure the server has handled every key sent on the test
        // connection. The ten rounds then give Qt about 100 ms to read and dispatch the resulting
        // events.
        xcb_aux_sync(desktop_.connection());
        for (int i = 0; i < 10; ++i) {
            QCoreApplication::processEvents();
            QTest::qWait(10);
        }
    }

    // A GetInputFocus reply can only come after the server has processed every earlier request on
    // connection c, so waiting for it acts as a sync. The reply is freed unread, and errors are
    // not collected.
    void xcb_aux_sync(xcb_connection_t* c) {
        std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    }

private slots:
    void initTestCase() {
        backend_ = x11::X11Backend::create();
        QVERIFY(backend_);
    }

    void init() {
        seen_.clear();
        // Consuming every event is what lets the tests check that the focused client saw none of
        // the keys the tap heard.
        tap_ = backend_->keyboard().createTap(TapOption::Default, [this](const KeyEvent& e) {
            seen_ << describe(e);
            return TapDecision::Consume;
        });
        QVERIFY(tap_);
        backend_->keyboard().enableTap(*tap_, true);
    }

    void cleanup() {
        if (tap_)
            backend_->keyboard().removeTap(*tap_);
        tap_.reset();
        // Every test must end with the keyboard free, including when a switch was ended by Escape
        // or by releasing the modifier.
        QVERIFY(!backend_->keyboard().isKeyboardGrabbed());
    }

    // Each row names lock keys that are switched on before the Alt+Tab sequence and switched off
    // again at its end; the expected trace is the same in every row.
    void altTabSequenceReachesTheTapAndNotTheApplication_data() {
        QTest::addColumn<QList<xcb_keysym_t>>("locks");
        QTest::newRow("no locks") << QList<xcb_keysym_t>{};
        QTest::newRow("NumLock on") << QList<xcb_keysym_t>{kNumLock};
        QTest::newRow("CapsLock on") << QList<xcb_keysym_t>{kCapsLock};
        QTest::newRow("both on") << QList<xcb_keysym_t>{kNumLock, kCapsLock};
    }

    void altTabSequenceReachesTheTapAndNotTheApplication() {
        QFETCH(QList<xcb_keysym_t>, locks);
        const auto client = desktop_.startClient({"--title", "Typing here", "--log-keys"});
        QVERIFY(client);
        QVERIFY(desktop_.waitFor([&] { return desktop_.activeWindow() == client->window; }));
        for (auto lock : locks)
            desktop_.tap(lock);
        settle();
        // Drains what the client logged so far, so the count below sees only output from the Alt
        // press onward.
        desktop_.readOutput(*client);
        desktop_.key(kAlt, true);
        desktop_.tap(kTab);
        settle();
        // Once the first Alt+Tab is seen the backend holds the whole keyboard until Alt is
        // released, so the following keys reach only the tap.
        QVERIFY(backend_->keyboard().isKeyboardGrabbed());
        desktop_.tap(kTab);
        desktop_.key(kShift, true);
        desktop_.tap(kTab);
        desktop_.key(kShift, false);
        desktop_.tap(kRight);
        desktop_.tap(kLeft);
        desktop_.tap(kEscape);
        desktop_.key(kAlt, false);
        settle();
        // Alt's own press is absent because the consuming tap first hears the Tab. Shift going
        // down and up shows only as flag changes, key releases give no entries, and releasing Alt
        // gives the final bare "flags".
        QCOMPARE(seen_, QStringList({"down Tab alt", "down Tab alt", "flags alt shift",
                                     "down Tab alt shift", "flags alt", "down Right alt",
                                     "down Left alt", "down Esc alt", "flags"}));
        QVERIFY(!backend_->keyboard().isKeyboardGrabbed());
        // The focused client saw the Alt press (nobody takes Alt alone) and nothing after it;
        // then the keyboard is its own again.
        QCOMPARE(desktop_.readOutput(*client).count('\n'), 1);
        // With the grab gone, a plain key goes to the focused client again.
        desktop_.tap(kA);
        settle();
        QVERIFY(desktop_.readOutput(*client).startsWith("key "));
        for (auto lock : locks)
            desktop_.tap(lock); // locks off again
        settle();
    }

    void aCapturedKeyboardReachesOurWindowNotTheFocusedOne() {
        // An overlay opened from the menu: no switch holds the keyboard, yet its keys are ours.
        const auto client = desktop_.startClient({"--title", "Focused", "--log-keys"});
        QVERIFY(client);
        QVERIFY(desktop_.waitFor([&] { return desktop_.activeWindow() == client->window; }));
        // A window that bypasses the window manager, so taking the keyboard for it cannot move the
        // focus away from the client.
        QWindow own;
        own.setFlags(Qt::X11BypassWindowManagerHint);
        own.setGeometry(0, 0, 200, 100);
        own.show();
        int keysSeen = 0;
        // Counts key presses reaching the window and returns false, so Qt still delivers every
        // event normally.
        struct Counter : QObject {
            int* count;
            explicit Counter(int* c) : count(c) {}
            bool eventFilter(QObject*, QEvent* e) override {
                if (e->type() == QEvent::KeyPress)
                    ++*count;
                return false;
            }
        } counter(&keysSeen);
        own.installEventFilter(&counter);
        // Retried because a grab can only succeed once the window is viewable, and show() does not
        // wait for the map.
        QTRY_VERIFY(backend_->keyboard().captureKeyboard(own.winId()));
        desktop_.readOutput(*client);
        desktop_.tap(0x61); // a
        settle();
        QTRY_VERIFY(keysSeen > 0);
        // The client must have logged no key while the capture held the keyboard.
        QVERIFY(!desktop_.readOutput(*client).contains("key "));
        QCOMPARE(desktop_.activeWindow(), client->window); // the focus never moved
        // Released: keys go where the user is again. The ungrab travels on Qt's connection,
        // the key on the test's: the server must have the one before the other comes.
        backend_->keyboard().releaseKeyboard();
        xcb_aux_sync(qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection());
        desktop_.tap(0x61);
        QVERIFY(desktop_.waitFor([&] { return desktop_.readOutput(*client).contains("key "); }));
        ::kill(client->pid, SIGTERM);
        // Stops the client and waits up to 5000 ms for it to exit, so it does not stay on the
        // desktop for later tests.
        desktop_.waitForExit(client->pid, 5000);
    }

    void quickAltTabStillCommits() {
        // Alt is up again before Kaleidra gets to grab the keyboard.
        desktop_.key(kAlt, true);
        desktop_.tap(kTab);
        desktop_.key(kAlt, false);
        settle();
        // Only the Tab press and Alt's release reach the tap; the backend must not be left holding
        // a grab for a switch that already ended.
        QCOMPARE(seen_, QStringList({"down Tab alt", "flags"}));
        QVERIFY(!backend_->keyboard().isKeyboardGrabbed());
    }

    void keyboardMappingChangeKeepsTheGrab() {
        // Another client changes the keymap (an unused keycode gets a keysym): the server
        // tells every client, and the grabs are made again for the new map.
        xcb_connection_t* c = desktop_.connection();
        const xcb_keysym_t sym = 0x1008ff13; // XF86AudioRaiseVolume
        const xcb_setup_t* setup = xcb_get_setup(c);
        // Gives the highest keycode one keysym, which makes the server send a mapping notification
        // to every client.
        xcb_change_keyboard_mapping(c, 1, setup->max_keycode, 1, &sym);
        settle();
        desktop_.key(kAlt, true);
        desktop_.tap(kTab);
        desktop_.key(kAlt, false);
        settle();
        // The same trace as a quick Alt+Tab before the change shows that the grab still works
        // under the new map.
        QCOMPARE(seen_, QStringList({"down Tab alt", "flags"}));
    }

    void grabHeldByAnotherClient() {
        // The default tap is removed first, so the failing createTap below is the only claim this
        // test makes on the keys.
        backend_->keyboard().removeTap(*tap_);
        tap_.reset();
        // Another client binds Alt+Tab, as most window managers do.
        xcb_connection_t* other = desktop_.connection();
        xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(other);
        // Takes the first keycode the key map gives for Tab; the returned array is freed by the
        // caller.
        xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols, kTab);
        const xcb_keycode_t tab = codes[0];
        std::free(codes);
        xcb_key_symbols_free(symbols);
        // The checked request waits for the server's answer, so the Alt+Tab grab on the root
        // window is in place before createTap runs; any error is freed unread.
        std::free(xcb_request_check(
            other, xcb_grab_key_checked(other, 1, desktop_.root(), XCB_MOD_MASK_1, tab,
                                        XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC)));
        auto& keyboard = backend_->keyboard();
        // A consuming default tap cannot be created while another client holds Alt+Tab.
        QVERIFY(!keyboard.createTap(TapOption::Default,
                                    [](const KeyEvent&) { return TapDecision::Consume; }));
        // The listen-only tap still hears it.
        QStringList heard;
        auto listen = keyboard.createTap(TapOption::ListenOnly, [&](const KeyEvent& e) {
            heard << describe(e);
            return TapDecision::Pass;
        });
        QVERIFY(listen);
        keyboard.enableTap(*listen, true);
        desktop_.key(kAlt, true);
        desktop_.tap(kTab);
        desktop_.key(kAlt, false);
        settle();
        // Unlike the consuming tap earlier, the listen-only tap also hears Alt going down as
        // "flags alt".
        QTRY_COMPARE(heard, QStringList({"flags alt", "down Tab alt", "flags"}));
        keyboard.removeTap(*listen);
        // Gives the binding back and flushes it, so later tests can grab Alt+Tab again.
        xcb_ungrab_key(other, tab, desktop_.root(), XCB_MOD_MASK_1);
        xcb_flush(other);
        settle();
    }

    void openboxHoldingAltTabIsNamedAndLetGoWhileRunning() {
        backend_->keyboard().removeTap(*tap_);
        tap_.reset();
        // Openbox's own configuration binds A-Tab and A-S-Tab.
        QFile defaults(QStringLiteral("/etc/xdg/openbox/rc.xml"));
        QVERIFY(defaults.open(QIODevice::ReadOnly));
        QVERIFY(desktop_.reconfigureOpenbox(defaults.readAll()));
        // The probe takes the keys for a moment itself: while openbox is still taking them,
        // it would keep them from openbox. Openbox first, then the probe.
        QTest::qWait(500);
        // Waits up to 10 s until another client is seen holding Alt+Tab.
        QVERIFY(desktop_.waitFor([&] { return desktop_.altTabHeldByAnother(); }, 10000));

        const Platform platform = backend_->platform();
        SoundEffectManager sounds(platform, [] { return SwitcherSoundEffect::mute; });
        WindowManager windows(platform, sounds);
        HotkeyManager hotkeys(platform, windows);
        int toggles = 0;
        QObject::connect(&hotkeys, &HotkeyManager::toggleRequested, [&] { ++toggles; });
        // Automatic checking is what makes the manager retry the trigger later without being asked
        // again.
        hotkeys.startAutoCheckingAccessibility();
        settle();
        QVERIFY(hotkeys.isEventTapActive()); // it hears the keys...
        QVERIFY(hotkeys.isListenOnly());     // ...but cannot take them
        QVERIFY(hotkeys.isTriggerHeldElsewhere());
        QCOMPARE(hotkeys.triggerHolder(), QStringLiteral("Openbox"));
        QVERIFY(hotkeys.triggerHelp().startsWith(QStringLiteral("Openbox: remove")));

        // The user drops the binding and reloads openbox: Kaleidra takes the keys by itself.
        QVERIFY(desktop_.reconfigureOpenbox());
        // Allows three retry periods for the manager to notice that the window manager let the
        // keys go and to take them itself.
        QTRY_VERIFY_WITH_TIMEOUT(!hotkeys.isTriggerHeldElsewhere(),
                                 int(HotkeyManager::kTriggerRetrySeconds * 1000) * 3);
        QVERIFY(!hotkeys.isListenOnly());
        QVERIFY(hotkeys.isEventTapActive());
        QVERIFY(desktop_.altTabHeldByAnother()); // now it is Kaleidra holding it
        desktop_.key(kAlt, true);
        desktop_.tap(kTab);
        settle();
        QVERIFY(backend_->keyboard().isKeyboardGrabbed()); // a switch of Kaleidra's own
        desktop_.key(kAlt, false);
        settle();
        // Releasing Alt after one Alt+Tab produces exactly one toggle.
        QTRY_COMPARE(toggles, 1);
        // Stopping must release the keyboard and leave no grab.
        hotkeys.stopListening();
        QVERIFY(!backend_->keyboard().isKeyboardGrabbed());
    }

    void openboxsAltTabIsTakenAndGivenBackInItsFile() {
        backend_->keyboard().removeTap(*tap_);
        tap_.reset();
        QFile defaults(QStringLiteral("/etc/xdg/openbox/rc.xml"));
        QVERIFY(defaults.open(QIODevice::ReadOnly));
        const QByteArray original = defaults.readAll();
        QVERIFY(desktop_.reconfigureOpenbox(original));
        QTest::qWait(500); // openbox first, then the probe
        QVERIFY(desktop_.waitFor([&] { return desktop_.altTabHeldByAnother(); }, 10000));

        // The file openbox says it read is the one changed, with a backup beside it.
        platform::DesktopKeys* keys = backend_->platform().desktopKeys;
        QVERIFY(keys);
        QCOMPARE(keys->desktop(), QStringLiteral("Openbox"));
        // take() must change the window manager's configuration without an error and return a
        // record of what it changed.
        const auto taken = keys->take();
        QVERIFY2(taken.error.isEmpty(), qPrintable(taken.error));
        // The record is JSON whose "file" member names the configuration file that take() rewrote.
        const QString file = QJsonDocument::fromJson(taken.record)["file"].toString();
        // The test desktop keeps the window manager's configuration under the temporary directory.
        QVERIFY2(file.startsWith(QDir::tempPath()), qPrintable(file));
        QFile backup(file + QStringLiteral(".kaleidra-backup"));
        QVERIFY(backup.open(QIODevice::ReadOnly));
        QCOMPARE(backup.readAll(), original);
        // With the binding removed from its file, the window manager gives up Alt+Tab within 10 s.
        QVERIFY(desktop_.waitFor([&] { return !desktop_.altTabHeldByAnother(); }, 10000));

        // Given back: the file as it was, and openbox holds Alt+Tab again.
        QCOMPARE(keys->giveBack(taken.record).error, QString());
        QFile now(file);
        QVERIFY(now.open(QIODevice::ReadOnly));
        QCOMPARE(now.readAll(), original);
        // giveBack() removes the backup once the file is restored.
        QVERIFY(!QFileInfo::exists(backup.fileName()));
        QTest::qWait(500);
        QVERIFY(desktop_.waitFor([&] { return desktop_.altTabHeldByAnother(); }, 10000));
        // Leaves the window manager running without the binding, as the tests after this one need.
        QVERIFY(desktop_.reconfigureOpenbox());
        QTest::qWait(500);
    }

    void aChosenTriggerIsTakenAtOnceAndAltTabFreed() {
        backend_->keyboard().removeTap(*tap_);
        tap_.reset();
        const auto client = desktop_.startClient({"--title", "Typing here", "--log-keys"});
        QVERIFY(client);
        QVERIFY(desktop_.waitFor([&] { return desktop_.activeWindow() == client->window; }));
        const Platform platform = backend_->platform();
        SoundEffectManager sounds(platform, [] { return SwitcherSoundEffect::mute; });
        WindowManager windows(platform, sounds);
        HotkeyManager hotkeys(platform, windows);
        QStringList calls;
        QObject::connect(&hotkeys, &HotkeyManager::toggleRequested, [&] { calls << "toggle"; });
        QObject::connect(&hotkeys, &HotkeyManager::modifierReleased, [&] { calls << "released"; });
        QObject::connect(&hotkeys, &HotkeyManager::applicationWindowsRequested,
                         [&](bool) { calls << "application"; });
        hotkeys.startListening();
        settle();
        // After startListening() the manager itself is the client holding Alt+Tab.
        QVERIFY(desktop_.altTabHeldByAnother()); // Kaleidra's

        // Super+Tab chosen: taken while running, and Alt+Tab is the application's again.
        hotkeys.setTrigger(TriggerKey(Qt::MetaModifier, Qt::Key_Tab));
        settle();
        QVERIFY(!hotkeys.isListenOnly());
        // Switching to Super+Tab releases Alt+Tab straight away instead of keeping it as well.
        QVERIFY(!desktop_.altTabHeldByAnother());
        desktop_.readOutput(*client);
        desktop_.key(kAlt, true);
        desktop_.tap(kTab);
        desktop_.key(kAlt, false);
        settle();
        QVERIFY(!backend_->keyboard().isKeyboardGrabbed());
        QVERIFY(!calls.contains("toggle"));
        // Alt+Tab now reaches the focused client as an ordinary key, with no grab and no toggle.
        QVERIFY(desktop_.waitFor([&] { return desktop_.readOutput(*client).contains("key "); }));

        calls.clear();
        desktop_.key(kSuper, true);
        desktop_.tap(kTab);
        settle();
        QVERIFY(backend_->keyboard().isKeyboardGrabbed());
        desktop_.key(kSuper, false);
        settle();
        QVERIFY(!backend_->keyboard().isKeyboardGrabbed()); // Super up ends the switch
        // The switch signals a toggle when it starts and a release when Super goes up, in that
        // order.
        QTRY_COMPARE(calls, QStringList({"toggle", "released"}));

        // The current application's trigger, Alt and the key above Tab.
        calls.clear();
        desktop_.key(kAlt, true);
        desktop_.tap(kGrave);
        settle();
        QVERIFY(backend_->keyboard().isKeyboardGrabbed());
        desktop_.key(kAlt, false);
        settle();
        // Alt with the key above Tab asks for the current application's windows and ends with a
        // release, like the main trigger.
        QTRY_COMPARE(calls, QStringList({"application", "released"}));

        // Back to Alt+Tab for the tests after this one (the choice is stored).
        hotkeys.setTrigger(trigger::kDefault);
        settle();
        // The default trigger is held again, as the later tests expect.
        QVERIFY(desktop_.altTabHeldByAnother());
        hotkeys.stopListening();
        ::kill(client->pid, SIGTERM);
        desktop_.waitForExit(client->pid, 5000);
    }

    void onePressReachesTheCoreOnce() {
        backend_->keyboard().removeTap(*tap_);
        tap_.reset();
        const Platform platform = backend_->platform();
        SoundEffectManager sounds(platform, [] { return SwitcherSoundEffect::mute; });
        WindowManager windows(platform, sounds);
        HotkeyManager hotkeys(platform, windows);
        int toggles = 0;
        int releases = 0;
        QObject::connect(&hotkeys, &HotkeyManager::toggleRequested, [&] { ++toggles; });
        QObject::connect(&hotkeys, &HotkeyManager::modifierReleased, [&] { ++releases; });
        hotkeys.startListening();
        settle();
        // The manager must have a tap that can consume keys, not a listen-only one.
        QVERIFY(hotkeys.hasEventTap());
        QVERIFY(!hotkeys.isListenOnly());
        desktop_.key(kAlt, true);
        desktop_.tap(kTab);
        settle();
        desktop_.key(kAlt, false);
        settle();
        // The tap and the global monitor both see the press: one advance, one release.
        QTRY_COMPARE(toggles, 1);
        // Exactly one release for the single Alt press and release.
        QCOMPARE(releases, 1);
        hotkeys.stopListening();
        QVERIFY(!backend_->keyboard().isKeyboardGrabbed());
    }
};

KALEIDRA_X11_TEST_MAIN(TestX11Keyboard)
#include "tst_x11keyboard.moc"
