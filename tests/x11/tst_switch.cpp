#include "XDesktop.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xtest.h>

using kaleidra::test::XDesktop;

namespace {
constexpr xcb_keysym_t kAlt = 0xffe9, kShift = 0xffe1, kTab = 0xff09, kEscape = 0xff1b, kW = 0x77,
                       kA = 0x61, kGrave = 0x60, kReturn = 0xff0d;
}

/// The real Kaleidra on a real desktop: real keys in, the window manager's active window out.
class TestSwitch : public QObject {
    Q_OBJECT

    XDesktop desktop_;
    QTemporaryDir home_;
    pid_t app_ = 0;
    std::vector<XDesktop::Client> clients_; // oldest first

    bool activeIs(const XDesktop::Client& c, int ms = 5000) {
        return desktop_.waitFor([&] { return desktop_.activeWindow() == c.window; }, ms);
    }
    /// The managed window of this title, once there is one; 0 when none comes.
    xcb_window_t windowTitled(const QString& title) {
        xcb_window_t found = 0;
        desktop_.waitFor([&] {
            for (xcb_window_t w : desktop_.managedClients())
                if (desktop_.windowName(w) == title)
                    found = w;
            return found != 0;
        });
        return found;
    }
    /// Makes the window the active one, as a pager does (asked again while anything else
    /// still moves the focus); true once it is.
    bool activate(xcb_window_t w) {
        return desktop_.waitFor(
            [&] {
                if (desktop_.activeWindow() == w)
                    return true;
                desktop_.sendRootMessage(w, "_NET_ACTIVE_WINDOW", {2, 0, 0});
                QTest::qWait(step());
                return desktop_.activeWindow() == w;
            },
            10000);
    }
    /// Kaleidra anew, with these lines added to its settings file.
    bool restartWith(const QByteArray& settings) {
        if (app_ > 0) {
            ::kill(app_, SIGTERM);
            if (!desktop_.waitForExit(app_, 5000))
                return false;
        }
        // Kaleidra writes no settings until one changes: the folder may not be there yet.
        QDir().mkpath(home_.path() + "/config/Kaleidra");
        QFile conf(home_.path() + "/config/Kaleidra/Kaleidra.conf");
        if (!conf.open(QIODevice::Append))
            return false;
        conf.write("\n[General]\n" + settings + "\n");
        conf.close();
        app_ = desktop_.startKaleidra(QStringLiteral(KALEIDRA_APP), home_.path());
        QTest::qWait(qEnvironmentVariableIsSet("TSAN_OPTIONS") ||
                             qEnvironmentVariableIsSet("ASAN_OPTIONS")
                         ? 5000
                         : 1000);
        return app_ > 0;
    }
    /// How long a step of the app takes: sanitizer builds run several times slower.
    static int step() {
        return qEnvironmentVariableIsSet("TSAN_OPTIONS") ||
                       qEnvironmentVariableIsSet("ASAN_OPTIONS")
                   ? 600
                   : 150;
    }
    /// Alt held, `tabs` Tabs (Shift held when backwards), Alt released.
    void switchWith(int tabs, bool backwards = false) {
        desktop_.key(kAlt, true);
        if (backwards)
            desktop_.key(kShift, true);
        for (int i = 0; i < tabs; ++i) {
            desktop_.tap(kTab);
            QTest::qWait(step());
        }
        if (backwards)
            desktop_.key(kShift, false);
        QTest::qWait(step());
        desktop_.key(kAlt, false);
    }

    /// `kaleidra --COMMAND` to its end, as a window manager's key binding runs it; true when
    /// it reached the running Kaleidra.
    bool run(const char* command) {
        int status = -1;
        const pid_t pid =
            desktop_.spawn({QStringLiteral(KALEIDRA_APP), QString::fromLatin1(command)});
        return desktop_.waitForExit(pid, 10000, &status) && WIFEXITED(status) &&
               WEXITSTATUS(status) == 0;
    }
    /// Switches of so many Tabs each, checking that each lands on the window that many back
    /// in `recency` (most recent first, kept up to date); what landed elsewhere.
    QStringList switchesAlongRecency(const std::vector<xcb_window_t>& windows,
                                     std::vector<xcb_window_t>& recency,
                                     const std::vector<int>& tabs) {
        auto name = [&](xcb_window_t w) {
            const auto at = std::find(windows.begin(), windows.end(), w);
            return at == windows.end() ? QStringLiteral("another window")
                                       : QStringLiteral("%1 #%2")
                                             .arg(desktop_.windowName(w))
                                             .arg(at - windows.begin());
        };
        QStringList wrong;
        for (std::size_t i = 0; i < tabs.size(); ++i) {
            const xcb_window_t expected = recency[std::size_t(tabs[i])];
            switchWith(tabs[i]);
            desktop_.waitFor([&] { return desktop_.activeWindow() == expected; }, 3000);
            const xcb_window_t landed = desktop_.activeWindow();
            if (landed != expected)
                wrong << QStringLiteral("switch %1 (%2 Tabs): %3, not %4")
                             .arg(i + 1)
                             .arg(tabs[i])
                             .arg(name(landed), name(expected));
            // The order goes on from where the user is now.
            std::erase(recency, landed);
            recency.insert(recency.begin(), landed);
            QTest::qWait(3 * step());
        }
        return wrong;
    }

private slots:
    void initTestCase() {
        QString error;
        QVERIFY2(desktop_.start(&error), qPrintable(error));
        for (const char* title : {"First", "Second", "Third"}) {
            auto c = desktop_.startClient({"--title", title, "--log-keys"});
            QVERIFY(c);
            clients_.push_back(*c);
        }
        QVERIFY(activeIs(clients_[2]));
        app_ = desktop_.startKaleidra(QStringLiteral(KALEIDRA_APP), home_.path());
        QVERIFY(app_ > 0);
        // Its first refresh; generous, as sanitizer builds run several times slower.
        QTest::qWait(qEnvironmentVariableIsSet("TSAN_OPTIONS") ||
                             qEnvironmentVariableIsSet("ASAN_OPTIONS")
                         ? 5000
                         : 1000);
    }

    void cleanupTestCase() {
        if (app_ > 0) {
            ::kill(app_, SIGTERM);
            desktop_.waitForExit(app_, 5000);
        }
    }

    void altTabGoesToThePreviousWindow() {
        switchWith(1);
        QVERIFY(activeIs(clients_[1]));
    }

    void moreTabsGoFurther() {
        // MRU now: Second, Third, First. Alt+Tab, Tab lands on the third of them.
        QTest::qWait(2 * step());
        switchWith(2);
        QVERIFY(activeIs(clients_[0]));
    }

    void shiftTabGoesToTheLeastRecent() {
        // MRU now: First, Second, Third: back once is the least recent, Third.
        QTest::qWait(2 * step());
        switchWith(1, true);
        QVERIFY(activeIs(clients_[2]));
    }

    void escapeDismissesAndFocusStays() {
        QTest::qWait(2 * step());
        desktop_.key(kAlt, true);
        desktop_.tap(kTab);
        QTest::qWait(2 * step());
        desktop_.tap(kEscape);
        QTest::qWait(step());
        desktop_.key(kAlt, false);
        QTest::qWait(3 * step());
        QCOMPARE(desktop_.activeWindow(), clients_[2].window);
        QVERIFY(
            !desktop_.waitFor([&] { return desktop_.activeWindow() != clients_[2].window; }, 500));
        // The keyboard is free: a key typed now reaches the focused client.
        desktop_.readOutput(clients_[2]);
        desktop_.tap(kA);
        QVERIFY(
            desktop_.waitFor([&] { return desktop_.readOutput(clients_[2]).contains("key "); }));
    }

    void aQuickAltTabStillLandsOnThePreviousWindow() {
        QTest::qWait(2 * step());
        const auto order = desktop_.activeWindow();
        // Alt down, Tab, Alt up within a few milliseconds.
        desktop_.key(kAlt, true);
        desktop_.tap(kTab);
        desktop_.key(kAlt, false);
        QVERIFY(desktop_.waitFor([&] { return desktop_.activeWindow() != order; }));
    }

    void tabHeldDownWithKeyRepeat() {
        // Thirty presses a second for ten seconds while Alt is held: no crash, no stuck grab.
        QTest::qWait(2 * step());
        desktop_.key(kAlt, true);
        for (int i = 0; i < 300; ++i) {
            desktop_.key(kTab, true);
            QTest::qWait(33);
        }
        desktop_.key(kTab, false);
        desktop_.key(kAlt, false);
        QTest::qWait(3 * step());
        QCOMPARE(::waitpid(app_, nullptr, WNOHANG), 0); // still running
        // The keyboard is free again.
        const auto active = std::find_if(clients_.begin(), clients_.end(), [&](const auto& c) {
            return c.window == desktop_.activeWindow();
        });
        QVERIFY(active != clients_.end());
        desktop_.readOutput(*active);
        desktop_.tap(kA);
        QVERIFY(desktop_.waitFor([&] { return desktop_.readOutput(*active).contains("key "); }));
    }

    void aWindowClosedWhileTheOverlayShowsIt() {
        QTest::qWait(2 * step());
        auto doomed = desktop_.startClient({"--title", "Short-lived"});
        QVERIFY(doomed);
        QTest::qWait(3 * step()); // listed by the refresh that activation starts
        desktop_.key(kAlt, true);
        desktop_.tap(kTab);
        QTest::qWait(3 * step());
        ::kill(doomed->pid, SIGKILL);
        desktop_.waitForExit(doomed->pid, 2000);
        desktop_.tap(kTab);
        QTest::qWait(step());
        desktop_.key(kAlt, false);
        QTest::qWait(3 * step());
        QCOMPARE(::waitpid(app_, nullptr, WNOHANG), 0); // still running
    }

    void aClickBesideTheCardsDismisses() {
        QTest::qWait(2 * step());
        const xcb_window_t before = desktop_.activeWindow();
        desktop_.key(kAlt, true);
        desktop_.tap(kTab);
        QTest::qWait(3 * step());
        // A click in the top-left corner: neither the information bar nor a card.
        xcb_connection_t* c = desktop_.connection();
        xcb_test_fake_input(c, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, desktop_.root(), 5, 5, 0);
        xcb_test_fake_input(c, XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, desktop_.root(), 0, 0, 0);
        xcb_test_fake_input(c, XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, desktop_.root(), 0, 0, 0);
        xcb_flush(c);
        QTest::qWait(3 * step());
        desktop_.key(kAlt, false); // the overlay is gone: the release focuses nothing
        QTest::qWait(3 * step());
        QCOMPARE(desktop_.activeWindow(), before);
    }

    void wClosesTheSelectedWindow() {
        // Make First the previous window and Third the current one, through the window
        // manager, whatever the earlier switches left.
        for (const auto& c : {clients_[0], clients_[2]}) {
            desktop_.sendRootMessage(c.window, "_NET_ACTIVE_WINDOW", {2, 0, 0});
            QVERIFY(activeIs(c));
            QTest::qWait(3 * step());
        }
        // Alt+Tab selects First; W closes it.
        desktop_.key(kAlt, true);
        desktop_.tap(kTab);
        QTest::qWait(3 * step());
        desktop_.tap(kW);
        QTest::qWait(2 * step());
        desktop_.key(kAlt, false);
        QVERIFY(desktop_.waitForExit(clients_[0].pid, 5000));
    }

    void sameTitledWindowsOfOneProcess() {
        // Red and blue: two windows of one process under one title. The previous switch may
        // still be settling its focus: let it, first.
        QTest::qWait(3 * step());
        auto red = desktop_.startClient(
            {"--title", "Twins", "--color", "ff0000", "--twin", "0000ff", "--log-keys"});
        QVERIFY(red);
        QByteArray out;
        QVERIFY(desktop_.waitFor([&] {
            out += desktop_.readOutput(*red);
            return out.contains("twin ") && out.endsWith('\n');
        }));
        const auto blue = static_cast<xcb_window_t>(
            out.mid(out.indexOf("twin ") + 5).split('\n').front().toULong());
        auto managed = [&](xcb_window_t w) {
            const auto list = desktop_.managedClients();
            return std::find(list.begin(), list.end(), w) != list.end();
        };
        QVERIFY(desktop_.waitFor([&] { return managed(blue); }));
        // Red, then blue: Alt+Tab goes back to red, the window itself, not its namesake.
        for (const xcb_window_t w : {red->window, blue}) {
            QVERIFY(activate(w));
            QTest::qWait(3 * step());
        }
        switchWith(1);
        QVERIFY2(activeIs(*red), qPrintable(QStringLiteral("active: %1 (%2), red %3, blue %4")
                                                .arg(desktop_.windowName(desktop_.activeWindow()))
                                                .arg(desktop_.activeWindow())
                                                .arg(red->window)
                                                .arg(blue)));
        QTest::qWait(3 * step());
        // Now blue is the previous window: W closes blue, and red stays.
        desktop_.key(kAlt, true);
        desktop_.tap(kTab);
        QTest::qWait(3 * step());
        desktop_.tap(kW);
        QTest::qWait(2 * step());
        desktop_.key(kAlt, false);
        QVERIFY(desktop_.waitFor([&] { return !managed(blue); }));
        QVERIFY(managed(red->window));
        ::kill(red->pid, SIGTERM);
        desktop_.waitForExit(red->pid, 5000);
    }

    void recencyHoldsAmongNamesakes() {
        // Three windows of one process under one title beside three others: twenty switches
        // of one to three Tabs, each landing on the window that many back in the order of use.
        QTest::qWait(3 * step());
        auto trio = desktop_.startClient(
            {"--title", "Trio", "--color", "ff0000", "--twin", "00ff00", "--twin", "0000ff"});
        QVERIFY(trio);
        QByteArray out;
        QVERIFY(desktop_.waitFor([&] {
            out += desktop_.readOutput(*trio);
            return out.count("twin ") == 2 && out.endsWith('\n');
        }));
        std::vector<xcb_window_t> windows{trio->window};
        for (const QByteArray& line : out.split('\n'))
            if (line.startsWith("twin "))
                windows.push_back(static_cast<xcb_window_t>(line.mid(5).toULong()));
        std::vector<XDesktop::Client> others;
        for (const char* title : {"Other A", "Other B", "Other C"}) {
            auto c = desktop_.startClient({"--title", title});
            QVERIFY(c);
            others.push_back(*c);
            windows.push_back(c->window);
        }
        auto end = qScopeGuard([&] {
            for (const auto& c : others)
                ::kill(c.pid, SIGTERM);
            ::kill(trio->pid, SIGTERM);
            for (const auto& c : others)
                desktop_.waitForExit(c.pid, 5000);
            desktop_.waitForExit(trio->pid, 5000);
        });
        // The order of use, most recent first: interleaved, each made active in turn.
        std::vector<xcb_window_t> recency;
        for (std::size_t i : {0u, 3u, 1u, 4u, 2u, 5u}) {
            QVERIFY(activate(windows[i]));
            QTest::qWait(3 * step());
            recency.insert(recency.begin(), windows[i]);
        }
        const QStringList wrong = switchesAlongRecency(
            windows, recency, {1, 2, 3, 1, 3, 2, 2, 1, 3, 3, 1, 2, 1, 1, 3, 2, 3, 1, 2, 2});
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QStringLiteral("; "))));
    }

    void theListFollowsWindowsOpeningAndClosing() {
        // A user opens windows and closes them between switches; each Alt+Tab goes back to
        // the window they were in before the current one.
        QTest::qWait(3 * step());
        const xcb_window_t start = desktop_.activeWindow();
        QVERIFY(start != 0);
        std::vector<XDesktop::Client> opened;
        for (const char* title : {"Opened 1", "Opened 2"}) {
            const xcb_window_t before = desktop_.activeWindow();
            auto c = desktop_.startClient({"--title", title});
            QVERIFY(c);
            opened.push_back(*c);
            QVERIFY(activeIs(*c)); // a new window takes the focus
            QTest::qWait(3 * step());
            switchWith(1);
            QVERIFY(desktop_.waitFor([&] { return desktop_.activeWindow() == before; }));
            QTest::qWait(3 * step());
        }
        // Recency now: start, Opened 2, Opened 1. Opened 2 closes: Alt+Tab goes to Opened 1.
        QCOMPARE(desktop_.activeWindow(), start);
        ::kill(opened[1].pid, SIGTERM);
        QVERIFY(desktop_.waitForExit(opened[1].pid, 5000));
        QTest::qWait(3 * step());
        switchWith(1);
        QVERIFY(activeIs(opened[0]));
        ::kill(opened[0].pid, SIGTERM);
        desktop_.waitForExit(opened[0].pid, 5000);
    }

    void aShellDrivesTheSwitcher() {
        // What a window manager's key bindings run: a second kaleidra with a command, which
        // hands it to the running one and ends. No key is held.
        QTest::qWait(3 * step());
        const xcb_window_t start = desktop_.activeWindow();
        QVERIFY(run("--next"));
        QTest::qWait(2 * step());
        QVERIFY(run("--dismiss"));
        QTest::qWait(3 * step());
        QCOMPARE(desktop_.activeWindow(), start);
        // Next, next, previous and commit: the window that was in front before this one.
        for (const char* command : {"--next", "--next", "--previous", "--commit"}) {
            QVERIFY2(run(command), command);
            QTest::qWait(2 * step());
        }
        QVERIFY(desktop_.waitFor([&] { return desktop_.activeWindow() != start; }));
        const xcb_window_t second = desktop_.activeWindow();
        // Opened from a shell, the overlay holds the keyboard: Tab and Escape are its own.
        QVERIFY(run("--show"));
        QTest::qWait(2 * step());
        desktop_.tap(kTab);
        QTest::qWait(step());
        desktop_.tap(kEscape);
        QTest::qWait(3 * step());
        QCOMPARE(desktop_.activeWindow(), second);
        QVERIFY(run("--show"));
        QVERIFY(run("--commit"));
        QVERIFY(desktop_.waitFor([&] { return desktop_.activeWindow() == start; }));
    }

    void aCommandsOverlayKeepsTheKeyboard() {
        // Opened from a shell with no key held, the overlay holds the keyboard for as long as
        // it shows: typing never reaches the window below, Escape dismisses, Return commits,
        // a click beside the cards dismisses.
        auto keysReach = [&](const XDesktop::Client& c) {
            desktop_.readOutput(c);
            desktop_.tap(kA);
            return desktop_.waitFor([&] { return desktop_.readOutput(c).contains("key "); },
                                    4 * step());
        };
        QTest::qWait(3 * step());
        const auto front = std::find_if(clients_.begin(), clients_.end(), [&](const auto& c) {
            return c.window == desktop_.activeWindow();
        });
        QVERIFY(front != clients_.end());
        const XDesktop::Client below = *front;
        QVERIFY(keysReach(below));

        QVERIFY(run("--show"));
        QTest::qWait(2000); // long past the opening
        QVERIFY(!keysReach(below));
        desktop_.tap(kEscape);
        QTest::qWait(3 * step());
        QCOMPARE(desktop_.activeWindow(), below.window);
        QVERIFY(keysReach(below));

        QVERIFY(run("--show"));
        QTest::qWait(2000);
        desktop_.click(3, 797); // a corner, beside every card
        QTest::qWait(3 * step());
        QCOMPARE(desktop_.activeWindow(), below.window);
        QVERIFY(keysReach(below));

        QVERIFY(run("--show"));
        QTest::qWait(2000);
        desktop_.tap(kReturn);
        QVERIFY(desktop_.waitFor([&] { return desktop_.activeWindow() != below.window; }));
        QTest::qWait(3 * step());
    }

    void typingPicksTheWindow() {
        // Recency: Third, Second, Typed. Alt+Tab would land on Second; typed, "typ" picks the
        // window that matches, and the next switch has no filter left.
        QTest::qWait(3 * step());
        auto typed = desktop_.startClient({"--title", "Typed"});
        QVERIFY(typed);
        for (const auto& c : {*typed, clients_[1], clients_[2]}) {
            QVERIFY(activate(c.window));
            QTest::qWait(2 * step());
        }
        desktop_.key(kAlt, true);
        desktop_.tap(kTab);
        QTest::qWait(2 * step());
        for (xcb_keysym_t letter : {0x74u, 0x79u, 0x70u}) {
            desktop_.tap(letter);
            QTest::qWait(step());
        }
        desktop_.key(kAlt, false);
        QVERIFY2(activeIs(*typed), qPrintable(desktop_.windowName(desktop_.activeWindow())));
        QTest::qWait(3 * step());
        switchWith(1);
        QVERIFY(activeIs(clients_[2]));
        ::kill(typed->pid, SIGTERM);
        desktop_.waitForExit(typed->pid, 5000);
    }

    void theApplicationsTriggerStaysInTheApplication() {
        // Two xterms with a window of another application used between them: Alt+` goes to
        // the other xterm, where Alt+Tab would go to that window.
        QTest::qWait(3 * step());
        std::vector<pid_t> xterms;
        std::vector<xcb_window_t> windows;
        for (const char* title : {"XTerm one", "XTerm two"}) {
            xterms.push_back(desktop_.spawn({"xterm", "-T", title, "-e", "sleep", "60"}));
            QVERIFY(xterms.back() > 0);
            windows.push_back(windowTitled(QString::fromLatin1(title)));
            QVERIFY(windows.back() != 0);
            QVERIFY(activate(windows.back()));
            QTest::qWait(3 * step());
            if (windows.size() == 1) {
                QVERIFY(activate(clients_[1].window)); // First is gone: W closed it
                QTest::qWait(3 * step());
            }
        }
        desktop_.key(kAlt, true);
        desktop_.tap(kGrave);
        QTest::qWait(2 * step());
        desktop_.key(kAlt, false);
        QVERIFY2(desktop_.waitFor([&] { return desktop_.activeWindow() == windows[0]; }),
                 qPrintable(desktop_.windowName(desktop_.activeWindow())));
        for (pid_t xterm : xterms) {
            ::kill(xterm, SIGTERM);
            desktop_.waitForExit(xterm, 5000);
        }
    }

    void onlyTheCurrentDesktopsWindows() {
        // With the filter on, a window moved to the other desktop is never switched to:
        // Alt+Tab goes past it to the window before it.
        QVERIFY(restartWith("com.kaleidra.only_current_desktop=true"));
        auto fourth = desktop_.startClient({"--title", "Fourth"});
        QVERIFY(fourth);
        for (const auto& c : {*fourth, clients_[1], clients_[2]}) {
            QVERIFY(activate(c.window));
            QTest::qWait(2 * step());
        }
        // Recency: Third, Second, Fourth. Second goes to the other desktop.
        desktop_.sendRootMessage(clients_[1].window, "_NET_WM_DESKTOP", {1, 2});
        QTest::qWait(4 * step());
        QVERIFY(activeIs(clients_[2]));
        switchWith(1);
        QVERIFY2(activeIs(*fourth), qPrintable(desktop_.windowName(desktop_.activeWindow())));
        desktop_.sendRootMessage(clients_[1].window, "_NET_WM_DESKTOP", {0, 2});
        ::kill(fourth->pid, SIGTERM);
        desktop_.waitForExit(fourth->pid, 5000);
    }

    void anApplicationLeftOutIsNeverListed() {
        // Last: it ends the running Kaleidra. An xterm beside the test's own clients, and
        // XTerm left out in the settings file as the Preferences write it.
        const pid_t xterm = desktop_.spawn({"xterm", "-T", "Left out", "-e", "sleep", "60"});
        QVERIFY(xterm > 0);
        QVERIFY(desktop_.waitFor([&] {
            for (xcb_window_t w : desktop_.managedClients())
                if (desktop_.windowName(w) == QLatin1String("Left out"))
                    return true;
            return false;
        }));
        ::kill(app_, SIGTERM);
        QVERIFY(desktop_.waitForExit(app_, 5000));
        app_ = 0;
        QDir().mkpath(home_.path() + "/config/Kaleidra");
        QFile conf(home_.path() + "/config/Kaleidra/Kaleidra.conf");
        QVERIFY(conf.open(QIODevice::Append));
        conf.write("\n[General]\ncom.kaleidra.hidden_applications=xterm\n");
        conf.close();
        auto listing = [&] {
            int out = -1;
            const pid_t once = desktop_.spawn({QStringLiteral(KALEIDRA_APP), "--once"}, &out);
            QByteArray text;
            char buffer[4096];
            for (ssize_t n; (n = ::read(out, buffer, sizeof buffer)) > 0;)
                text.append(buffer, n);
            ::close(out);
            desktop_.waitForExit(once, 10000);
            return QString::fromUtf8(text);
        };
        const QString listed = listing();
        QVERIFY2(listed.contains("kaleidra-testclient") && !listed.contains("Left out"),
                 qPrintable(listed));
        ::kill(xterm, SIGTERM);
        desktop_.waitForExit(xterm, 5000);
    }
};

QTEST_GUILESS_MAIN(TestSwitch)
#include "tst_switch.moc"
