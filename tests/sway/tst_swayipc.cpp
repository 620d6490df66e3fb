/*
 * Tests sway's IPC layer in two halves. The first half is pure parsers fed hand-made bytes, JSON
 * or strings, each checked against a table of rows. The second half is live checks against one
 * headless sway started in initTestCase with Kaleidra's nop bindings and one foreign binding. Live
 * tests open foot windows and type with wtype through desktop_, and each stops its own children,
 * so the next test starts with an empty workspace 1. windows() fetches a fresh tree on every call,
 * so the polls built on it always see sway's current state.
 */
#include "SwayDesktop.h"
#include "platform/sway/SwayEvents.h"
#include "platform/sway/SwayIpc.h"
#include "platform/sway/SwayKeyboard.h"
#include "platform/sway/SwayTree.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QtTest>

using namespace kaleidra::platform::sway;
using kaleidra::test::SwayDesktop;

namespace {
// Frames a payload as sway's IPC does, so the data rows can start from a valid message and then
// cut or alter it.
QByteArray message(std::uint32_t type, const QByteArray& payload) {
    return encodeMessage(type, payload);
}
} // namespace

/// Sway's IPC and tree, against a real headless sway with real foot windows.
class TestSwayIpc : public QObject {
    Q_OBJECT

    SwayDesktop desktop_;
    // The request connection for the live tests, opened once in initTestCase. It is never
    // subscribed, because a subscribed connection answers no requests, as windowEventsArrive
    // shows.
    std::unique_ptr<SwayIpc> ipc_;

    std::vector<SwayWindow> windows() {
        const auto tree = ipc_->request(ipc::kGetTree);
        // A failed request gives an empty list, so a poll keeps waiting instead of failing on a
        // missing tree.
        return tree ? windowsOf(*tree) : std::vector<SwayWindow>{};
    }
    const SwayWindow* titled(const std::vector<SwayWindow>& list, const QString& title) {
        for (const auto& w : list)
            if (w.title == title)
                return &w;
        return nullptr;
    }
    /// Waits until sway lists a window of this title; its container id, or 0.
    std::int64_t waitForWindow(const QString& title) {
        // id keeps the last poll's result, so on a timeout it is still 0 and the caller's QVERIFY
        // fails.
        std::int64_t id = 0;
        desktop_.waitFor(
            [&] {
                const auto list = windows();
                const auto* w = titled(list, title);
                id = w ? w->id : 0;
                return id != 0;
            },
            10000);
        return id;
    }

private slots:
    // Each row gives raw bytes, how many whole messages takeMessage should yield, and whether it
    // should flag the stream as broken. An incomplete frame is not broken: it yields nothing and
    // waits for more bytes.
    void messagesAreTakenWhole_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("messages");
        QTest::addColumn<bool>("broken");
        const QByteArray tree = message(ipc::kGetTree, R"({"id":1})");
        QTest::newRow("one") << tree << 1 << false;
        QTest::newRow("two in one read") << tree + message(ipc::kWindowEvent, "{}") << 2 << false;
        // sway's header is 14 bytes: the magic, a length and a type. Nine bytes stop inside it.
        QTest::newRow("half a header") << tree.left(9) << 0 << false;
        QTest::newRow("half a payload") << tree.left(tree.size() - 2) << 0 << false;
        // Bytes that cannot begin a sway header are expected to be flagged as broken at once
        // rather than waited on, even when there are fewer of them than a header, as the next row
        // shows.
        QTest::newRow("not sway") << QByteArray("HTTP/1.1 200 OK\r\n\r\n") << 0 << true;
        QTest::newRow("not sway, short") << QByteArray("i4") << 0 << true;
        // A complete frame whose payload is not JSON counts as broken, not as a message.
        QTest::newRow("not JSON") << message(ipc::kGetTree, "{nope") << 0 << true;
        QByteArray huge = message(ipc::kGetTree, {});
        const std::uint32_t length = ipc::kMaxPayload + 1;
        // Overwrites the length field, at bytes 6 to 9 after the six-byte magic and in native byte
        // order as sway's IPC uses, with kMaxPayload + 1. The frame must be refused from its
        // header alone, although no payload follows.
        std::memcpy(huge.data() + 6, &length, sizeof length);
        QTest::newRow("too long") << huge << 0 << true;
    }

    void messagesAreTakenWhole() {
        QFETCH(QByteArray, bytes);
        QFETCH(int, messages);
        QFETCH(bool, broken);
        bool isBroken = false;
        int taken = 0;
        // The loop ends at the first frame that is incomplete or broken, so taken counts only the
        // whole, valid messages before it; takeMessage must take bytes off the front, or a valid
        // frame would loop forever.
        while (takeMessage(bytes, isBroken))
            ++taken;
        QCOMPARE(taken, messages);
        QCOMPARE(isBroken, broken);
    }

    void treesAreReadStrictly() {
        // A view without an id, one with a string for a pid, a node nested too deep, and a
        // good one in the scratchpad.
        QJsonObject deep{{"type", "con"}, {"id", 90}, {"pid", 9}, {"name", "too deep"}};
        // Wraps the leaf in kMaxTreeDepth + 5 containers, which puts it five levels past the
        // limit, so it must not be listed.
        for (int i = 0; i < kMaxTreeDepth + 5; ++i)
            deep = QJsonObject{{"type", "con"}, {"id", 100 + i}, {"nodes", QJsonArray{deep}}};
        const QJsonObject root{
            {"type", "root"},
            {"id", 1},
            {"nodes",
             QJsonArray{
                 QJsonObject{{"type", "output"},
                             {"name", "__i3"},
                             {"id", 2},
                             {"nodes", QJsonArray{QJsonObject{
                                           {"type", "workspace"},
                                           {"name", "__i3_scratch"},
                                           {"id", 3},
                                           {"floating_nodes",
                                            QJsonArray{QJsonObject{{"type", "floating_con"},
                                                                   {"id", 4},
                                                                   {"pid", 44},
                                                                   {"app_id", "foot"},
                                                                   {"name", "put away"}}}}}}}},
                 QJsonObject{{"type", "con"}, {"pid", 5}, {"name", "no id"}},
                 QJsonObject{{"type", "con"}, {"id", 6}, {"pid", "6"}, {"name", "odd pid"}},
                 deep}}};
        // Of the five candidates only two survive: the view without an id and the one nested too
        // deep are dropped. The scratchpad window comes first, as it does in the tree.
        const auto list = windowsOf(QJsonDocument(root));
        QCOMPARE(list.size(), std::size_t(2));
        QCOMPARE(list[0].title, QStringLiteral("put away"));
        // A window under the __i3_scratch workspace is marked as scratchpad and floating, and its
        // workspace name is left empty.
        QVERIFY(list[0].scratchpad && list[0].floating && list[0].workspace.isEmpty());
        QCOMPARE(list[0].pid, std::optional<std::int32_t>(44));
        QCOMPARE(list[1].title, QStringLiteral("odd pid"));
        // A pid given as a string is not converted: the window stays in the list, but without a
        // pid.
        QVERIFY(!list[1].pid);
        // A document that is an array rather than a tree object yields no windows.
        QVERIFY(windowsOf(QJsonDocument(QJsonArray{1, 2})).empty());
    }

    // Each row is sway's output list as JSON and the rect expected. The rect is empty unless one
    // output is active and focused and has a plausible size.
    void theFocusedOutput_data() {
        QTest::addColumn<QByteArray>("outputs");
        QTest::addColumn<QRect>("rect");
        auto output = [](bool active, bool focused, QRect r) {
            return QJsonObject{{"name", "OUT"},
                               {"active", active},
                               {"focused", focused},
                               {"rect", QJsonObject{{"x", r.x()},
                                                    {"y", r.y()},
                                                    {"width", r.width()},
                                                    {"height", r.height()}}}};
        };
        auto list = [](std::initializer_list<QJsonObject> outputs) {
            QJsonArray array;
            for (const auto& o : outputs)
                array.append(o);
            return QJsonDocument(array).toJson();
        };
        const QJsonObject left = output(true, false, {0, 0, 1280, 800});
        // The focused output is the second of the two, so it is the focused flag that decides, not
        // the position in the list.
        QTest::newRow("the focused one") << list({left, output(true, true, {1280, 0, 1920, 1080})})
                                         << QRect(1280, 0, 1920, 1080);
        QTest::newRow("none focused") << list({left}) << QRect();
        QTest::newRow("focused but off")
            << list({output(false, true, {0, 0, 800, 600})}) << QRect();
        // A zero width rejects the output, although it is active and focused.
        QTest::newRow("no size") << list({output(true, true, {0, 0, 0, 600})}) << QRect();
        // A width of 99999999 is expected to be rejected as implausible.
        QTest::newRow("absurd size")
            << list({output(true, true, {0, 0, 99999999, 600})}) << QRect();
        // A single object instead of an array yields no output.
        QTest::newRow("not a list") << QByteArray("{\"rect\": {}}") << QRect();
    }
    void theFocusedOutput() {
        QFETCH(QByteArray, outputs);
        QFETCH(QRect, rect);
        // nullopt is mapped to an empty QRect, so one column covers both the found and the
        // not-found cases.
        QCOMPARE(focusedOutputOf(QJsonDocument::fromJson(outputs)).value_or(QRect()), rect);
    }

    // The three nop kaleidra bindings are the ones theEventsKaleidraFollows and
    // bindingsAreTheTriggersPresses type. Mod1+x runs someone else's nop, which must never be
    // reported.
    void initTestCase() {
        QString error;
        // Kaleidra's bindings as its manual page gives them, and one of something else.
        QVERIFY2(desktop_.start(&error, {1280, 800},
                                QStringLiteral("bindsym --no-repeat Mod1+Tab nop kaleidra next\n"
                                               "bindsym --no-repeat Mod1+Shift+Tab nop kaleidra "
                                               "previous\n"
                                               "bindsym --no-repeat Mod1+grave nop kaleidra "
                                               "application-next\n"
                                               "bindsym Mod1+x nop something else\n")),
                 qPrintable(error));
        ipc_ = std::make_unique<SwayIpc>(desktop_.socketPath());
        QVERIFY(ipc_->open());
    }

    void cleanupTestCase() {
        ipc_.reset();
        desktop_.stop();
    }

    void theTreeListsTheWindows() {
        const pid_t one = desktop_.startFoot(QStringLiteral("One"));
        QVERIFY(waitForWindow(QStringLiteral("One")));
        const pid_t two = desktop_.startFoot(QStringLiteral("Two"));
        QVERIFY(waitForWindow(QStringLiteral("Two")));
        // The list is read again below; waiting first for Two to be both first and focused keeps
        // those checks from racing sway's focus change.
        QVERIFY(desktop_.waitFor([&] {
            const auto list = windows();
            return !list.empty() && list.front().title == QLatin1String("Two") &&
                   list.front().focused;
        }));
        auto list = windows();
        QCOMPARE(list.size(), std::size_t(2));
        // Most recently focused first: the new window has the focus.
        QCOMPARE(list[0].title, QStringLiteral("Two"));
        QCOMPARE(list[1].title, QStringLiteral("One"));
        QCOMPARE(list[0].pid, std::optional<std::int32_t>(two));
        QCOMPARE(list[1].pid, std::optional<std::int32_t>(one));
        for (const auto& w : list) {
            QCOMPARE(w.appId, QStringLiteral("foot"));
            // Both windows are tiled on workspace 1, the only workspace in use, so both are
            // visible and neither is in the scratchpad.
            QVERIFY(w.visible && w.onCurrentWorkspace && !w.scratchpad);
            QCOMPARE(w.workspace, QStringLiteral("1"));
            QVERIFY(w.rect.width() > 100 && w.rect.height() > 100);
        }
        QVERIFY(list[0].id != list[1].id);

        // Focus by container: One comes first; put away, it is minimised.
        QVERIFY(ipc_->runCommand(QStringLiteral("[con_id=%1] focus").arg(list[1].id)));
        QVERIFY(desktop_.waitFor([&] { return windows().front().title == QLatin1String("One"); }));
        QVERIFY(ipc_->runCommand(QStringLiteral("[con_id=%1] move scratchpad").arg(list[1].id)));
        QVERIFY(desktop_.waitFor([&] {
            const auto now = windows();
            const auto* w = titled(now, QStringLiteral("One"));
            // In the scratchpad a window is neither visible nor on the current workspace.
            return w && w->scratchpad && !w->visible && !w->onCurrentWorkspace;
        }));
        // A command sway refuses says so.
        QVERIFY(!ipc_->runCommand(QStringLiteral("[con_id=999999] focus")));

        // Closed by container: the program ends.
        QVERIFY(ipc_->runCommand(QStringLiteral("[con_id=%1] kill").arg(list[0].id)));
        QVERIFY(desktop_.waitForExit(two, 5000));
        // One is still in the scratchpad; ending its process removes it, so the later tests start
        // with no windows.
        desktop_.stopChild(one);
    }

    void kaleidrasBindingsAreReadStrictly_data() {
        QTest::addColumn<QString>("command");
        // An empty expected value means kaleidraCommand should return nullopt.
        QTest::addColumn<QString>("expected"); // empty: not Kaleidra's
        QTest::newRow("next") << "nop kaleidra next"
                              << "next";
        QTest::newRow("spaces around") << "  nop kaleidra   previous "
                                       << "previous";
        QTest::newRow("hyphenated") << "nop kaleidra application-next"
                                    << "application-next";
        QTest::newRow("no command") << "nop kaleidra"
                                    << "";
        // A semicolon chains a second command, so the whole command is refused, although it starts
        // as Kaleidra's.
        QTest::newRow("two commands") << "nop kaleidra next; exec rm -rf ~"
                                      << "";
        QTest::newRow("not a nop") << "exec kaleidra next"
                                   << "";
        // The command word is matched case-sensitively, so NEXT is not next.
        QTest::newRow("capitals") << "nop kaleidra NEXT"
                                  << "";
        // A 40-letter command word is expected to be refused for its length.
        QTest::newRow("too long") << "nop kaleidra " + QString(40, QLatin1Char('n')) << "";
        QTest::newRow("someone else's") << "nop something else"
                                        << "";
    }

    void kaleidrasBindingsAreReadStrictly() {
        QFETCH(QString, command);
        QFETCH(QString, expected);
        // value_or maps nullopt to an empty string, which matches the empty expected value of the
        // rows that are refused.
        QCOMPARE(SwayEvents::kaleidraCommand(command).value_or(QString()), expected);
    }

    void theEventsKaleidraFollows() {
        SwayEvents events(desktop_.socketPath());
        // Each signal is recorded as a string in arrival order, so saw can poll for any of them by
        // text.
        QStringList seen;
        connect(&events, &SwayEvents::windowFocused, this,
                [&](std::int64_t, std::int32_t pid, const QString&) {
                    seen << QStringLiteral("focus %1").arg(pid);
                });
        connect(&events, &SwayEvents::listChanged, this, [&] { seen << QStringLiteral("list"); });
        connect(&events, &SwayEvents::bindingRan, this,
                [&](const QString& command) { seen << QStringLiteral("binding ") + command; });
        // Started after every connect, so no early signal can arrive before its slot is connected.
        QVERIFY(events.start());
        auto saw = [&](const QString& what) {
            return desktop_.waitFor([&] { return seen.contains(what); }, 10000);
        };
        // A window opens and takes the focus.
        const pid_t four = desktop_.startFoot(QStringLiteral("Four"));
        QVERIFY(saw(QStringLiteral("list")));
        QVERIFY(saw(QStringLiteral("focus %1").arg(four)));
        // Keys through the virtual keyboard run sway's bindings: Kaleidra's are reported.
        auto type = [&](const QStringList& keys) {
            // wtype is spawned as a client of this sway, so its virtual keyboard types into sway
            // and triggers its bindings.
            const pid_t wtype = desktop_.spawn(QStringList{QStringLiteral("wtype")} + keys);
            return wtype > 0 && desktop_.waitForExit(wtype, 5000);
        };
        // -M holds a modifier, -k taps a key and -m releases the modifier, which gives Alt+Tab and
        // runs "nop kaleidra next".
        QVERIFY(type({"-M", "alt", "-k", "Tab", "-m", "alt"}));
        QVERIFY(saw(QStringLiteral("binding next")));
        QVERIFY(type({"-M", "alt", "-M", "shift", "-k", "Tab", "-m", "shift", "-m", "alt"}));
        QVERIFY(saw(QStringLiteral("binding previous")));
        // Mod1+x runs the foreign nop; the 200 ms wait below gives a wrongly reported binding time
        // to arrive before the count.
        QVERIFY(type({"-M", "alt", "-k", "x", "-m", "alt"}));
        QTest::qWait(200);
        QCOMPARE(seen.filter(QStringLiteral("binding")).size(), 2);
        // Another workspace shows, and the window closes.
        seen.clear();
        // Switching workspace must be reported as a list change, as opening and closing windows
        // are.
        QVERIFY(ipc_->runCommand(QStringLiteral("workspace 2")));
        QVERIFY(saw(QStringLiteral("list")));
        // Back to workspace 1, so the window's close and the later tests happen there.
        QVERIFY(ipc_->runCommand(QStringLiteral("workspace 1")));
        // Cleared a second time, so the next saw can match only the list change that the close
        // causes.
        seen.clear();
        desktop_.stopChild(four);
        QVERIFY(saw(QStringLiteral("list")));
    }

    void bindingsAreTheTriggersPresses() {
        using namespace kaleidra::platform;
        SwayEvents events(desktop_.socketPath());
        SwayKeyboard keyboard(desktop_.socketPath(), events);
        // A listen-only tap is expected to be refused; only a tap that receives the presses is
        // accepted.
        QVERIFY(!keyboard.createTap(TapOption::ListenOnly, {}));
        // Whatever keys sway binds, the presses are those of the triggers Kaleidra was given.
        keyboard.setTriggerKeys(
            {Qt::MetaModifier | Qt::Key_Tab, Qt::AltModifier | Qt::Key_QuoteLeft});
        QList<QKeyCombination> presses;
        const auto tap = keyboard.createTap(TapOption::Default, [&](const KeyEvent& e) {
            presses << e.combination();
            return TapDecision::Consume;
        });
        QVERIFY(tap);
        keyboard.enableTap(*tap, true);
        QVERIFY(events.start());
        auto type = [&](const QStringList& keys) {
            const pid_t wtype = desktop_.spawn(QStringList{QStringLiteral("wtype")} + keys);
            return wtype > 0 && desktop_.waitForExit(wtype, 5000);
        };
        // Typed as sway binds the keys, Alt with Tab and then with grave, yet each press must
        // arrive as the trigger set above.
        QVERIFY(type({"-M", "alt", "-k", "Tab", "-m", "alt"}));
        QVERIFY(type({"-M", "alt", "-M", "shift", "-k", "Tab", "-m", "shift", "-m", "alt"}));
        QVERIFY(type({"-M", "alt", "-k", "grave", "-m", "alt"}));
        // Three combinations typed, so three presses are expected, in the order they were typed.
        QVERIFY(desktop_.waitFor([&] { return presses.size() == 3; }));
        QCOMPARE(presses,
                 QList<QKeyCombination>({Qt::MetaModifier | Qt::Key_Tab,
                                         Qt::MetaModifier | Qt::ShiftModifier | Qt::Key_Tab,
                                         Qt::AltModifier | Qt::Key_QuoteLeft}));
        // Without a second trigger, the application's binding presses nothing.
        keyboard.setTriggerKeys({Qt::AltModifier | Qt::Key_Tab});
        // With one trigger, application-next has no combination to press, and an unknown command
        // presses nothing either.
        QVERIFY(!keyboard.pressFor(QStringLiteral("application-next")));
        QVERIFY(!keyboard.pressFor(QStringLiteral("sideways")));
        // The tap is removed before the check below, which asks sway directly about held keys.
        keyboard.removeTap(*tap);
        // The configuration binds Kaleidra's commands: sway holds no keys from it.
        QVERIFY(!keyboard.triggerHeldElsewhere());
    }

    // Each row is a configuration text and whether configurationBindsKaleidra should say it may
    // bind Kaleidra's commands.
    void configurationThatBindsKaleidra_data() {
        QTest::addColumn<QString>("config");
        QTest::addColumn<bool>("binds");
        QTest::newRow("none") << "bindsym Mod1+Tab focus next\n" << false;
        QTest::newRow("a binding")
            << "set $mod Mod4\nbindsym --no-repeat Mod1+Tab nop kaleidra next\n"
            << true;
        // A binding by key code counts as well as one by key name.
        QTest::newRow("by code") << "bindcode 64+23 nop kaleidra next" << true;
        QTest::newRow("commented out") << "# bindsym Mod1+Tab nop kaleidra next\n" << false;
        // "kaleidrax" must not match as a prefix of "kaleidra".
        QTest::newRow("another program's nop") << "bindsym Mod1+Tab nop kaleidrax next\n" << false;
        // An include is not followed, so it counts as possibly binding.
        QTest::newRow("an include may") << "include /etc/sway/config.d/*\n" << true;
        QTest::newRow("empty") << "" << false;
    }
    void configurationThatBindsKaleidra() {
        QFETCH(QString, config);
        QFETCH(bool, binds);
        QCOMPARE(SwayKeyboard::configurationBindsKaleidra(config), binds);
    }

    void bindingLinesFollowTheTriggers() {
        using namespace kaleidra::platform;
        SwayEvents events(desktop_.socketPath());
        SwayKeyboard keyboard(desktop_.socketPath(), events);
        keyboard.setTriggerKeys(
            {Qt::MetaModifier | Qt::Key_Tab, Qt::AltModifier | Qt::Key_QuoteLeft});
        // Meta becomes Mod4 and Alt becomes Mod1. Each trigger gives a forward line and a Shift
        // line that runs the reverse command. Key_QuoteLeft is written as sway's "grave", and the
        // second trigger runs the application commands.
        QCOMPARE(keyboard.bindingLines(),
                 QStringList({"bindsym --no-repeat Mod4+Tab nop kaleidra next",
                              "bindsym --no-repeat Mod4+Shift+Tab nop kaleidra previous",
                              "bindsym --no-repeat Mod1+grave nop kaleidra application-next",
                              "bindsym --no-repeat Mod1+Shift+grave nop kaleidra "
                              "application-previous"}));
    }

    void windowEventsArrive() {
        // A separate connection, because subscribing it ends its use for requests, while ipc_
        // stays free for requests.
        SwayIpc events(desktop_.socketPath());
        QStringList changes;
        // The callback also gets messages of other types, so it keeps only the window events.
        QVERIFY(events.subscribe({QStringLiteral("window")}, [&](const IpcMessage& m) {
            if (m.type == ipc::kWindowEvent)
                changes << m.payload.object().value(QLatin1String("change")).toString();
        }));
        const pid_t three = desktop_.startFoot(QStringLiteral("Three"));
        QVERIFY(desktop_.waitFor([&] { return changes.contains(QStringLiteral("new")); }, 10000));
        QVERIFY(desktop_.waitFor([&] { return changes.contains(QStringLiteral("focus")); }));
        // A subscribed connection answers no requests.
        QVERIFY(!events.request(ipc::kGetTree));
        // Stopping foot closes its window, which must arrive on the same subscription as the close
        // event.
        desktop_.stopChild(three);
        QVERIFY(desktop_.waitFor([&] { return changes.contains(QStringLiteral("close")); }));
    }
};

QTEST_GUILESS_MAIN(TestSwayIpc)
#include "tst_swayipc.moc"
