#include "SwayDesktop.h"
#include "platform/sway/SwayIpc.h"
#include "platform/sway/SwayTree.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>

using kaleidra::platform::sway::readWindows;
using kaleidra::platform::sway::SwayIpc;
using kaleidra::platform::sway::SwayWindow;
using kaleidra::test::SwayDesktop;

/// The real Kaleidra on a real headless sway: sway's bindings and real key events in, sway's
/// focus out.
class TestSwaySwitch : public QObject {
    Q_OBJECT

    SwayDesktop desktop_;
    QTemporaryDir home_;
    pid_t app_ = 0;
    std::map<QString, pid_t> foot_; // by title

    /// How long a step of the app takes: sanitizer builds run several times slower.
    static int step() {
        return qEnvironmentVariableIsSet("TSAN_OPTIONS") ||
                       qEnvironmentVariableIsSet("ASAN_OPTIONS")
                   ? 700
                   : 250;
    }
    /// How long a key is held down while the test looks at the overlay, as wtype's pause.
    static QString hold() { return QString::number(12 * step()); }
    std::vector<SwayWindow> windows() const {
        return readWindows(desktop_.socketPath()).value_or(std::vector<SwayWindow>{});
    }
    std::optional<SwayWindow> titled(const QString& title) const {
        for (const SwayWindow& w : windows())
            if (w.title == title)
                return w;
        return std::nullopt;
    }
    QString focused() const {
        for (const SwayWindow& w : windows())
            if (w.focused)
                return w.title;
        return {};
    }
    bool focusedIs(const QString& title, int ms = 5000) {
        return desktop_.waitFor([&] { return focused() == title; }, ms);
    }
    bool overlayShows() const { return titled(QStringLiteral("Kaleidra Switcher")).has_value(); }
    /// Types through a virtual keyboard (wtype's options); true once it is done.
    bool type(const QStringList& keys) {
        const pid_t wtype = desktop_.spawn(QStringList{QStringLiteral("wtype")} + keys);
        return wtype > 0 && desktop_.waitForExit(wtype, 20000);
    }
    /// Alt held, `tabs` Tabs (with Shift when backwards), `more` keys, Alt let go: the key
    /// itself, as a keyboard sends it.
    bool switchWith(int tabs, bool backwards = false, const QStringList& more = {}) {
        const QString pause = QString::number(step());
        QStringList keys{"-M", "alt", "-P", "Alt_L"};
        if (backwards)
            keys << "-M"
                 << "shift";
        for (int i = 0; i < tabs; ++i)
            keys << "-k"
                 << "Tab"
                 << "-s" << pause;
        if (backwards)
            keys << "-m"
                 << "shift";
        keys << more << "-s" << pause << "-p"
             << "Alt_L"
             << "-m"
             << "alt"
             << "-s" << pause;
        return type(keys);
    }
    /// Focuses a window through sway, as a click would.
    bool focus(const QString& title) {
        const auto w = titled(title);
        if (!w)
            return false;
        const pid_t msg = desktop_.spawn(
            {QStringLiteral("swaymsg"), QStringLiteral("[con_id=%1] focus").arg(w->id)});
        return msg > 0 && desktop_.waitForExit(msg, 5000) && focusedIs(title);
    }

private slots:
    void initTestCase() {
        QString error;
        QVERIFY2(desktop_.start(&error, {1280, 800},
                                QStringLiteral("bindsym --no-repeat Mod1+Tab nop kaleidra next\n"
                                               "bindsym --no-repeat Mod1+Shift+Tab nop kaleidra "
                                               "previous\n")),
                 qPrintable(error));
        for (const char* title : {"First", "Second", "Third"}) {
            foot_[title] = desktop_.startFoot(QString::fromLatin1(title));
            QVERIFY(foot_[title] > 0);
            QVERIFY(desktop_.waitFor([&] { return titled(title).has_value(); }, 10000));
        }
        QVERIFY(focusedIs(QStringLiteral("Third")));
        // A keyboard stays plugged in, as on any desktop: without one, a window has no
        // keyboard focus once each typing's own virtual keyboard goes.
        QVERIFY(desktop_.spawn({QStringLiteral("wtype"), QStringLiteral("-s"),
                                QStringLiteral("3600000")}) > 0);
        app_ = desktop_.startKaleidra(QStringLiteral(KALEIDRA_APP), home_.path());
        QVERIFY(app_ > 0);
        QTest::qWait(4 * step()); // its first list
    }

    void cleanupTestCase() {
        if (app_ > 0)
            desktop_.stopChild(app_);
        desktop_.stop();
    }

    void altTabGoesToThePreviousWindow() {
        QVERIFY(switchWith(1));
        QVERIFY(focusedIs(QStringLiteral("Second")));
        QVERIFY(!overlayShows());
    }

    void moreTabsGoFurther() {
        // Most recent first: Second, Third, First.
        QVERIFY(switchWith(2));
        QVERIFY(focusedIs(QStringLiteral("First")));
    }

    void shiftTabGoesToTheLeastRecent() {
        // First, Second, Third: back once is the least recent.
        QVERIFY(switchWith(1, true));
        QVERIFY(focusedIs(QStringLiteral("Third")));
    }

    void theOverlayIsNeverOneOfTheCards() {
        // Third, First, Second: three Tabs come round to where the switch began. Were the
        // overlay a card, they would end on it.
        QVERIFY(switchWith(3));
        QTest::qWait(2 * step());
        QCOMPARE(focused(), QStringLiteral("Third"));
    }

    void theOverlayFloatsOverTheOutputWithTheKeyboard() {
        // Opened and dismissed: gone once sway has unmapped it (a loaded machine takes a
        // moment).
        QVERIFY(type({"-M", "alt", "-P", "Alt_L", "-k", "Tab", "-s", QString::number(3 * step()),
                      "-k", "Escape", "-p", "Alt_L", "-m", "alt"}));
        QVERIFY(desktop_.waitFor([&] { return !overlayShows(); }));
        // Held open, as sway has it: floating, on every workspace, the whole output, focused.
        const pid_t held =
            desktop_.spawn({QStringLiteral("wtype"), "-M", "alt", "-P", "Alt_L", "-k", "Tab", "-s",
                            hold(), "-k", "Escape", "-p", "Alt_L", "-m", "alt"});
        QVERIFY(held > 0);
        QVERIFY(desktop_.waitFor([&] { return overlayShows(); }));
        QVERIFY(desktop_.waitFor([&] { return focused() == "Kaleidra Switcher"; }));
        const auto overlay = titled(QStringLiteral("Kaleidra Switcher"));
        QVERIFY(overlay && overlay->floating);
        QCOMPARE(overlay->rect, QRect(0, 0, 1280, 800));
        QVERIFY(desktop_.waitForExit(held, 20000));
        // Escape leaves the focus where it was.
        QVERIFY(desktop_.waitFor([&] { return !overlayShows(); }));
        QVERIFY(focusedIs(QStringLiteral("Third")));
    }

    void aWindowClosedMidSwitch() {
        // Third, First, Second: Alt+Tab selects First, which closes while the overlay shows.
        const pid_t closer =
            desktop_.spawn({QStringLiteral("wtype"), "-M", "alt", "-P", "Alt_L", "-k", "Tab", "-s",
                            hold(), "-p", "Alt_L", "-m", "alt", "-s", "300"});
        QVERIFY(closer > 0);
        QVERIFY(desktop_.waitFor([&] { return focused() == "Kaleidra Switcher"; }));
        desktop_.stopChild(foot_["First"]);
        QVERIFY(desktop_.waitForExit(closer, 20000));
        // The switch ends on a window still there; Kaleidra goes on.
        QVERIFY(desktop_.waitFor([&] { return !overlayShows(); }));
        QVERIFY(desktop_.waitFor([&] {
            const QString now = focused();
            return now == "Second" || now == "Third";
        }));
        QVERIFY(::kill(app_, 0) == 0);
        QVERIFY(!titled(QStringLiteral("First")));
    }

    void theCommandLineDrivesTheSwitcher() {
        // Bound to keys in sway (bindsym … exec kaleidra --next), or typed in a shell.
        QVERIFY(focus(QStringLiteral("Third")));
        auto run = [&](const char* option) {
            const pid_t p =
                desktop_.spawn({QStringLiteral(KALEIDRA_APP), QString::fromLatin1(option)});
            int status = -1;
            return p > 0 && desktop_.waitForExit(p, 10000, &status) && WIFEXITED(status) &&
                   WEXITSTATUS(status) == 0;
        };
        QVERIFY(run("--next"));
        QVERIFY(desktop_.waitFor([&] { return overlayShows(); }));
        QVERIFY(run("--commit"));
        QVERIFY(desktop_.waitFor([&] { return !overlayShows(); }));
        QVERIFY(focusedIs(QStringLiteral("Second")));
    }

    void aQuickAltTabLetGoBeforeTheOverlayShows() {
        // At once after the last switch ended. Alt's release goes to the window the overlay is
        // about to replace: the overlay finds it let go when the focus comes.
        QVERIFY(type({"-M", "alt", "-P", "Alt_L", "-k", "Tab", "-p", "Alt_L", "-m", "alt"}));
        QVERIFY2(focusedIs(QStringLiteral("Third")), qPrintable(focused()));
        QVERIFY(desktop_.waitFor([&] { return !overlayShows(); }));
    }

    void theOverlayOpensOnTheFocusedOutput() {
        // A second output, right of the first, and the focus there (as the pointer takes it).
        SwayIpc ipc(desktop_.socketPath());
        QVERIFY(ipc.runCommand(QStringLiteral("create_output")));
        QRect second;
        QVERIFY(desktop_.waitFor([&] {
            const auto outputs = ipc.request(kaleidra::platform::sway::ipc::kGetOutputs);
            for (const QJsonValue& o : outputs ? outputs->array() : QJsonArray())
                if (o[QLatin1String("name")].toString() != QLatin1String("HEADLESS-1")) {
                    const QJsonObject r = o[QLatin1String("rect")].toObject();
                    second = QRect(r[QLatin1String("x")].toInt(), r[QLatin1String("y")].toInt(),
                                   r[QLatin1String("width")].toInt(),
                                   r[QLatin1String("height")].toInt());
                }
            return !second.isEmpty();
        }));
        QVERIFY(ipc.runCommand(QStringLiteral("focus output right")));
        const pid_t held =
            desktop_.spawn({QStringLiteral("wtype"), "-M", "alt", "-P", "Alt_L", "-k", "Tab", "-s",
                            hold(), "-k", "Escape", "-p", "Alt_L", "-m", "alt"});
        QVERIFY(held > 0);
        QRect shown;
        const bool there = desktop_.waitFor([&] {
            const auto overlay = titled(QStringLiteral("Kaleidra Switcher"));
            shown = overlay ? overlay->rect : QRect();
            return shown == second;
        });
        QVERIFY2(there, qPrintable(QStringLiteral("%1,%2 %3x%4 on %5,%6 %7x%8")
                                       .arg(shown.x())
                                       .arg(shown.y())
                                       .arg(shown.width())
                                       .arg(shown.height())
                                       .arg(second.x())
                                       .arg(second.y())
                                       .arg(second.width())
                                       .arg(second.height())));
        QVERIFY(desktop_.waitForExit(held, 20000));
        QVERIFY(desktop_.waitFor([&] { return !overlayShows(); }));
    }
};

QTEST_GUILESS_MAIN(TestSwaySwitch)
#include "tst_swayswitch.moc"
