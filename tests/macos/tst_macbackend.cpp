/*
 * Checks the parts of the macOS backend that need no Mac: the AppleScript sources built by the
 * scripts namespace, the reading of one tab line from a listing, ScriptedBrowserTabs deciding
 * which browsers get a script, the choice of a window by title, and the launch agent plist with
 * its install and removal. A recording Runner takes the place of the script executor and keeps
 * each source it is given, so tests can inspect what would be sent without running anything.
 * Data-driven slots pair a _data table with a body that fetches each row, and the launch agent
 * tests write into a QTemporaryDir instead of the real home.
 */
#include "platform/macos/AppleScripts.h"
#include "platform/macos/LaunchAgent.h"
#include "platform/macos/ScriptedBrowserTabs.h"
#include "platform/macos/WindowMatching.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace kaleidra::platform;
using namespace kaleidra::platform::macos;

namespace {
/// Records every script and answers each with no items.
struct Runner final : ScriptRunner {
    // Every source passed to run, in call order; tests read it to learn whether a script was sent
    // and what it said.
    QStringList scripts;
    ScriptAnswer run(const QString& source) override {
        scripts << source;
        return {std::nullopt, {}};
    }
};
} // namespace

/// The Mac backend's pieces that need no Mac: the scripts it sends, the launch agent it
/// writes, the window it picks by title.
class TestMacBackend : public QObject {
    Q_OBJECT

private slots:
    void listingScriptsVerbatim() {
        // The expected Safari listing, compared whole: each tab becomes one line of title, URL,
        // window number and tab number joined by |||, the format parseTabLine reads back, and the
        // try around each window skips one that fails without ending the loop.
        const QString safari = QStringLiteral(
            "tell application \"Safari\"\n"
            "    set tabList to {}\n"
            "    repeat with wIdx from 1 to (count of windows)\n"
            "        try\n"
            "            set w to window wIdx\n"
            "            set tList to tabs of w\n"
            "            repeat with tIdx from 1 to (count of tList)\n"
            "                set t to item tIdx of tList\n"
            "                set end of tabList to (name of t & \"|||\" & URL of t & \"|||\" & "
            "(wIdx as string) & \"|||\" & (tIdx as string))\n"
            "            end repeat\n"
            "        end try\n"
            "    end repeat\n"
            "    return tabList\n"
            "end tell");
        QCOMPARE(scripts::listTabs(QStringLiteral("Safari"), QStringLiteral("name")), safari);
        // The Chromium-family script differs only in the application name and in reading a tab's
        // title property instead of name, so it is derived from the Safari text by two
        // replacements.
        QString chrome = safari;
        chrome.replace(QStringLiteral("\"Safari\""), QStringLiteral("\"Google Chrome\""))
            .replace(QStringLiteral("(name of t"), QStringLiteral("(title of t"));
        QCOMPARE(scripts::listTabs(QStringLiteral("Google Chrome"), QStringLiteral("title")),
                 chrome);
        // Activation addresses the app by its bundle id rather than by its name.
        QCOMPARE(scripts::activateApplication(QStringLiteral("org.example.app")),
                 QStringLiteral("tell application id \"org.example.app\" to activate"));
    }

    void systemEventsCloseScriptVerbatim() {
        // Closing first clicks the close button of the first window whose name contains the title;
        // if that fails, the fallback clicks button 1 of the front window inside its own try, so a
        // second failure is swallowed too.
        QCOMPARE(
            scripts::closeWindowViaSystemEvents(QStringLiteral("TextEdit"),
                                                QStringLiteral("Notes")),
            QStringLiteral("tell application \"System Events\"\n    try\n        tell process "
                           "\"TextEdit\"\n            click (first button whose subrole is "
                           "\"AXCloseButton\") of (first window whose name contains \"Notes\")\n"
                           "        end tell\n    on error\n        try\n            tell process "
                           "\"TextEdit\"\n                click button 1 of (first window)\n"
                           "            end tell\n        end try\n    end try\nend tell"));
    }

    // Each row pairs a raw value with what scripts::quoted must make of it: backslashes are
    // doubled before quotes are escaped, and line breaks become two-character escapes, so no value
    // can end its string literal or start a new script line.
    void hostileValuesStayInsideTheirString_data() {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("escaped");
        QTest::newRow("quote") << "say \"hi\""
                               << "say \\\"hi\\\"";
        // Traced: the value's backslash becomes two and the quote after it becomes
        // backslash-quote, giving three backslashes and a quote; without doubling first, the
        // value's own backslash would cancel the added one and the quote would close the string.
        QTest::newRow("backslash before a quote")
            << "a\\\" & (do shell script \"x\") & \""
            << "a\\\\\\\" & (do shell script \\\"x\\\") & \\\"";
        QTest::newRow("line break") << "one\nend tell\ndo shell script \"x\""
                                    << "one\\nend tell\\ndo shell script \\\"x\\\"";
        QTest::newRow("carriage return") << "a\rb"
                                         << "a\\rb";
        QTest::newRow("lone backslash at the end") << "path\\"
                                                   << "path\\\\";
    }

    void hostileValuesStayInsideTheirString() {
        QFETCH(QString, value);
        QFETCH(QString, escaped);
        QCOMPARE(scripts::quoted(value), escaped);
        // Every script keeps its line count, whatever the values hold.
        const QString base = scripts::closeWindowViaSystemEvents("P", "N");
        const QString hostile = scripts::closeWindowViaSystemEvents(value, value);
        QCOMPARE(hostile.count('\n'), base.count('\n'));
        QCOMPARE(scripts::selectTab(value, false, 1, 2, value).count('\n'),
                 scripts::selectTab("B", false, 1, 2, "u").count('\n'));
        // The activation script is a single line, so any raw line break that got through would
        // show as a nonzero count.
        QCOMPARE(scripts::activateApplication(value).count('\n'), 0);
    }

    void tabScriptsActOnlyOnTheTabTheCardShows() {
        // Window 2, tab 3 and the URL are what the card shows; the script must confirm that this
        // position still holds that URL before selecting it, and otherwise look for a tab t with
        // that URL.
        const QString select = scripts::selectTab(QStringLiteral("Google Chrome"), false, 2, 3,
                                                  QStringLiteral("https://example.com/a"));
        QVERIFY(select.startsWith("tell application \"Google Chrome\"\n    activate\n"));
        QVERIFY(select.contains("set targetURL to \"https://example.com/a\""));
        QVERIFY(select.contains("if URL of tab 3 of window 2 is targetURL then"));
        QVERIFY(select.contains("set active tab index to 3"));
        QVERIFY(select.contains("if URL of t is targetURL then"));
        // Called with true for Safari, the script selects by setting the current tab instead of an
        // active tab index.
        QVERIFY(scripts::selectTab("Safari", true, 1, 4, "u").contains("set current tab to tab 4"));
        // Closing also checks the position first and falls back to closing the tab t whose URL
        // matches, and it never brings the browser forward.
        const QString close = scripts::closeTab("Brave Browser", 1, 5, "https://x.org/");
        QVERIFY(close.contains("close tab 5 of window 1"));
        QVERIFY(close.contains("                close t\n"));
        QVERIFY(!close.contains("activate"));
    }

    // Title and address are trimmed, but a number with a space around it, text, a negative or a
    // value too large to fit all read as 1; a line with fewer than four parts does not parse at
    // all.
    void answerLines_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("parsed");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("address");
        QTest::addColumn<int>("window");
        QTest::addColumn<int>("tab");
        QTest::newRow("plain") << " Docs |||https://a.org/ ||| 2|||3" << true << "Docs"
                               << "https://a.org/" << 1 << 3; // " 2" does not read: 1
        QTest::newRow("three parts") << "Docs|||https://a.org|||1" << false << ""
                                     << "" << 0 << 0;
        QTest::newRow("window not a number") << "A|||u|||x|||2" << true << "A"
                                             << "u" << 1 << 2;
        QTest::newRow("negative index") << "A|||u|||-4|||-1" << true << "A"
                                        << "u" << 1 << 1;
        QTest::newRow("huge index") << "A|||u|||99999999999|||7" << true << "A"
                                    << "u" << 1 << 7;
        QTest::newRow("empty parts") << "|||||||||" << true << ""
                                     << "" << 1 << 1;
        // With more than four parts the last three are address, window and tab, and everything
        // before them, separators included, is the title.
        QTest::newRow("title holding |||") << "a|||b|||https://c.org|||1|||2" << true << "a|||b"
                                           << "https://c.org" << 1 << 2;
    }

    void answerLines() {
        QFETCH(QString, text);
        QFETCH(bool, parsed);
        const auto result = parseTabLine(text);
        QCOMPARE(result.has_value(), parsed);
        if (!parsed)
            return;
        QTEST(result->title, "title");
        QTEST(result->address, "address");
        QTEST(result->window, "window");
        QTEST(result->tab, "tab");
        // A 100000-character title is cut to 1024 characters; this check runs again for every
        // parsed row.
        const QString huge(100000, QChar('t'));
        QCOMPARE(parseTabLine(huge + "|||" + huge + "|||1|||1")->title.size(), 1024);
    }

    void tabsAreSelectedOnlyWhereTheBrowserHasScripting_data() {
        QTest::addColumn<QString>("browser");
        QTest::addColumn<QString>("expected"); // a line the script must hold; empty: none sent
        // Browsers with AppleScript tab support get a select script holding the named line;
        // Firefox and unknown names get none, and selectTab reports false for them.
        QTest::newRow("Safari") << "Safari"
                                << "        set current tab to tab 3";
        QTest::newRow("Google Chrome") << "Google Chrome"
                                       << "        set active tab index to 3";
        QTest::newRow("Brave Browser") << "Brave Browser"
                                       << "        set active tab index to 3";
        QTest::newRow("Chromium") << "Chromium"
                                  << "        set active tab index to 3";
        QTest::newRow("Firefox, which has no tab scripting") << "Firefox"
                                                             << "";
        QTest::newRow("unknown browser") << "Opera"
                                         << "";
    }

    void tabsAreSelectedOnlyWhereTheBrowserHasScripting() {
        QFETCH(QString, browser);
        QFETCH(QString, expected);
        Runner runner;
        ScriptedBrowserTabs tabs(runner);
        const bool asked =
            tabs.selectTab({browser, 2, 3, QStringLiteral("https://docs.example.org/"), "Docs"});
        QCOMPARE(asked, !expected.isEmpty());
        if (expected.isEmpty()) {
            QVERIFY(runner.scripts.isEmpty());
            // A browser without script support also gives a listing that is not ok, still without
            // running anything.
            QVERIFY(!tabs.listTabs(browser).ok());
            return;
        }
        QCOMPARE(runner.scripts.size(), 1);
        QVERIFY(
            runner.scripts[0].startsWith(QStringLiteral("tell application \"%1\"").arg(browser)));
        QVERIFY(runner.scripts[0].contains(expected));
        QVERIFY(runner.scripts[0].contains("if URL of tab 3 of window 2 is targetURL then"));
    }

    void windowsAreFoundByTitle_data() {
        QTest::addColumn<QStringList>("titles");
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("index"); // -1: none
        // Titles run from front to back: an exact match beats an earlier partial one, containment
        // counts either way, an empty title never matches, and with no match the front-most
        // window, index 0, is chosen; only an empty list gives none.
        const QStringList notes{"Notes", "Notes — draft"};
        QTest::newRow("the exact title, though a window holding it comes first")
            << QStringList{"Notes — draft", "Notes"} << "Notes" << 1;
        QTest::newRow("exact") << notes << "Notes — draft" << 1;
        QTest::newRow("a title that holds it")
            << QStringList{"x", "Notes (edited)"} << "Notes" << 1;
        QTest::newRow("a title it holds") << QStringList{"x", "Notes"} << "Notes (edited)" << 1;
        QTest::newRow("no match: the front-most") << QStringList{"x", "y"} << "Notes" << 0;
        QTest::newRow("an untitled window matches nothing")
            << QStringList{"", "Notes"} << "Notes — draft" << 1;
        QTest::newRow("no windows") << QStringList{} << "Notes" << -1;
    }

    void windowsAreFoundByTitle() {
        QFETCH(QStringList, titles);
        QFETCH(QString, title);
        QFETCH(int, index);
        const auto found = matchWindowByTitle(titles, title);
        // A missing result maps to -1, so one integer column covers both outcomes.
        QCOMPARE(found ? static_cast<int>(*found) : -1, index);
    }

    void launchAgentText() {
        const QStringList lines =
            launchagent::text(QStringLiteral("/Applications/Kaleidra.app")).split('\n');
        // Twenty elements because the text ends without a line feed; a trailing one would add an
        // empty last element.
        QCOMPARE(lines.size(), 20);
        QCOMPARE(lines[0], QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
        QCOMPARE(lines[1], QStringLiteral("<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                                          "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">"));
        QCOMPARE(lines[2], QStringLiteral("<plist version=\"1.0\">"));
        QCOMPARE(lines[3], QStringLiteral("<dict>"));
        QCOMPARE(lines[4], QStringLiteral("    <key>Label</key>"));
        QCOMPARE(lines[5], QStringLiteral("    <string>com.kaleidra.launcher</string>"));
        QCOMPARE(lines[8], QStringLiteral("        <string>/usr/bin/open</string>"));
        QCOMPARE(lines[10], QStringLiteral("        <string>/Applications/Kaleidra.app</string>"));
        QCOMPARE(lines[12], QStringLiteral("        <string>--background</string>"));
        QCOMPARE(lines[15], QStringLiteral("    <true/>"));
        QCOMPARE(lines[17], QStringLiteral("    <string>Interactive</string>"));
        QCOMPARE(lines[19], QStringLiteral("</plist>")); // and no line feed after it
        // The path is escaped for XML: the ampersand, the angle brackets and the double quote each
        // become an entity, so a path cannot break the plist.
        QCOMPARE(launchagent::text("/opt/A&B <\"x\">/k").split('\n')[10],
                 QStringLiteral("        <string>/opt/A&amp;B &lt;&quot;x&quot;&gt;/k</string>"));
    }

    void launchAgentIsWrittenAndRemoved() {
        QTemporaryDir home;
        // Library/LaunchAgents does not exist yet under the fresh home, so install must create it.
        const QString agents = home.path() + QStringLiteral("/Library/LaunchAgents");
        const QString file = agents + QStringLiteral("/com.kaleidra.launcher.plist");
        // install gives nullopt on success and an error message otherwise.
        QCOMPARE(launchagent::install(agents, QStringLiteral("/Applications/Kaleidra.app")),
                 std::nullopt);
        QFile written(file);
        QVERIFY(written.open(QIODevice::ReadOnly));
        // The file on disk holds exactly launchagent::text, encoded as UTF-8.
        QCOMPARE(QString::fromUtf8(written.readAll()),
                 launchagent::text(QStringLiteral("/Applications/Kaleidra.app")));
        // remove takes the same folder and deletes the plist by its fixed name; the second call
        // below finds nothing and must do nothing.
        launchagent::remove(agents);
        QVERIFY(!QFile::exists(file));
        launchagent::remove(agents); // none: nothing happens

        // A file where the folder should be: an error that names it, not a crash.
        QFile blocker(home.path() + QStringLiteral("/blocked"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        // The blocker file sits where install expects a folder, so creating the folder fails and
        // the message must contain that path.
        const auto error = launchagent::install(blocker.fileName(), QStringLiteral("/k"));
        QVERIFY(error && error->contains(blocker.fileName()));
    }
};

QTEST_GUILESS_MAIN(TestMacBackend)
#include "tst_macbackend.moc"
