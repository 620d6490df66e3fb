#include "CoreFixture.h"
#include "windows/BrowserTabs.h"
#include "windows/Scripts.h"

#include <QtTest>
#include <condition_variable>

using namespace kaleidra;
using namespace kaleidra::platform;
using kaleidra::test::CoreFixture;
using kaleidra::test::FakePlatform;

namespace {
/// Browsers that answer their listing script with these lines.
struct Browsers {
    std::map<QString, std::vector<std::optional<QString>>> answers;
    std::map<QString, QString> errors;

    std::function<ScriptAnswer(const QString&)> handler() {
        return [this](const QString& script) -> ScriptAnswer {
            for (const auto& [name, error] : errors)
                if (script.startsWith(QStringLiteral("tell application \"%1\"").arg(name)))
                    return {error, {}};
            for (const auto& [name, lines] : answers)
                if (script.startsWith(QStringLiteral("tell application \"%1\"").arg(name)))
                    return {std::nullopt, lines};
            return {QStringLiteral("not running"), {}};
        };
    }
};

void runBrowser(FakePlatform& fake, std::int32_t pid, const QString& name, const QString& bundle) {
    QImage icon(8, 8, QImage::Format_ARGB32_Premultiplied);
    icon.fill(Qt::yellow);
    fake.addApplication({pid, name, bundle, {}, ActivationPolicy::Regular, icon});
}

std::optional<QString> line(const char* text) { return QString::fromUtf8(text); }

QStringList titles(const std::vector<WindowItem>& items) {
    QStringList list;
    for (const auto& i : items)
        list << i.windowTitle();
    return list;
}
} // namespace

class TestBrowserTabs : public QObject {
    Q_OBJECT

private slots:
    void listingScriptsVerbatim() {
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
        QString chrome = safari;
        chrome.replace(QStringLiteral("\"Safari\""), QStringLiteral("\"Google Chrome\""))
            .replace(QStringLiteral("(name of t"), QStringLiteral("(title of t"));
        QCOMPARE(scripts::listTabs(QStringLiteral("Google Chrome"), QStringLiteral("title")),
                 chrome);
        QCOMPARE(scripts::activateApplication(QStringLiteral("org.example.app")),
                 QStringLiteral("tell application id \"org.example.app\" to activate"));
    }

    void systemEventsCloseScriptVerbatim() {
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

    void hostileValuesStayInsideTheirString_data() {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("escaped");
        QTest::newRow("quote") << "say \"hi\""
                               << "say \\\"hi\\\"";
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
        QCOMPARE(scripts::activateApplication(value).count('\n'), 0);
    }

    void tabScriptsActOnlyOnTheTabTheCardShows() {
        const QString select = scripts::selectTab(QStringLiteral("Google Chrome"), false, 2, 3,
                                                  QStringLiteral("https://example.com/a"));
        QVERIFY(select.startsWith("tell application \"Google Chrome\"\n    activate\n"));
        QVERIFY(select.contains("set targetURL to \"https://example.com/a\""));
        QVERIFY(select.contains("if URL of tab 3 of window 2 is targetURL then"));
        QVERIFY(select.contains("set active tab index to 3"));
        QVERIFY(select.contains("if URL of t is targetURL then"));
        QVERIFY(scripts::selectTab("Safari", true, 1, 4, "u").contains("set current tab to tab 4"));
        const QString close = scripts::closeTab("Brave Browser", 1, 5, "https://x.org/");
        QVERIFY(close.contains("close tab 5 of window 1"));
        QVERIFY(close.contains("                close t\n"));
        QVERIFY(!close.contains("activate"));
    }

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
        const QString huge(100000, QChar('t'));
        QCOMPARE(parseTabLine(huge + "|||" + huge + "|||1|||1")->title.size(), 1024);
    }

    void scanLimitsAndPlaceholders() {
        FakePlatform fake;
        Browsers b;
        runBrowser(fake, 70, "Safari", "com.apple.Safari");
        runBrowser(fake, 80, "Google Chrome", "com.google.Chrome");
        runBrowser(fake, 90, "Chromium", "org.chromium.Chromium");
        b.answers["Safari"] = {line("Untitled|||u|||1|||1"), line("Start Page|||u|||1|||2"),
                               line("New Tab|||https://s.org|||1|||3")};
        // Two Chrome windows with six tabs each; window 2 opens with a "New Tab".
        for (int w = 1; w <= 2; ++w)
            for (int t = 1; t <= 6; ++t)
                b.answers["Google Chrome"].push_back(
                    QStringLiteral("%1|||https://c.org/%2/%3|||%2|||%3")
                        .arg(w == 2 && t == 1 ? "New Tab" : QStringLiteral("C%1.%2").arg(w).arg(t))
                        .arg(w)
                        .arg(t));
        b.answers["Chromium"] = {line("Linux news|||https://lwn.net|||1|||1"), std::nullopt,
                                 line("broken line")};
        fake.setScriptHandler(b.handler());
        auto platform = fake.platform();
        auto noIcon = [] { return std::optional<QImage>(); };

        auto recent = extractBrowserTabs(platform, BrowserTabMode::recentTabs, noIcon).tabs;
        QCOMPARE(titles(recent), QStringList({"New Tab", "C1.1", "C1.2", "C1.3", "C1.4", "C2.2",
                                              "C2.3", "C2.4", "C2.5", "Linux news"}));
        // Synthetic numbers count every tab collected before, over all browsers.
        QCOMPARE(recent[0].windowID(), 20000u);
        QCOMPARE(recent[1].windowID(), 30001u);
        QCOMPARE(recent[9].windowID(), 50009u);
        QCOMPARE(recent[9].ownerPID(), 90);
        QCOMPARE(recent[9].tabBrowser(), QStringLiteral("Chromium"));
        QCOMPARE(recent[1].icon()->pixelColor(0, 0), QColor(Qt::yellow));
        QCOMPARE(recent[1].tabURL(), QStringLiteral("https://c.org/1/1"));
        QVERIFY(recent[1].isTab() && !recent[1].screenshot());

        auto active = extractBrowserTabs(platform, BrowserTabMode::activeTabOnly, noIcon).tabs;
        QCOMPARE(titles(active), QStringList({"New Tab", "C1.1", "C2.2", "Linux news"}));
        QCOMPARE(extractBrowserTabs(platform, BrowserTabMode::allTabs, noIcon).tabs.size(), 13u);
        QVERIFY(extractBrowserTabs(platform, BrowserTabMode::disabled, noIcon).tabs.empty());
    }

    void aFailingBrowserContributesNothing() {
        FakePlatform fake;
        Browsers b;
        runBrowser(fake, 70, "Safari", "com.apple.Safari");
        runBrowser(fake, 80, "Google Chrome", "com.google.Chrome");
        b.errors["Safari"] = QStringLiteral("Safari got an error");
        b.answers["Google Chrome"] = {line("Mail|||https://m.org|||1|||1")};
        fake.setScriptHandler(b.handler());
        auto scan = extractBrowserTabs(fake.platform(), BrowserTabMode::recentTabs,
                                       [] { return std::optional<QImage>(); });
        QCOMPARE(titles(scan.tabs), QStringList({"Mail"}));
        QCOMPARE(scan.tabs[0].windowID(), 30000u);
        // Browsers that do not run are never asked, and have no tabs; the one that failed
        // is not settled: its tabs are unknown.
        QCOMPARE(fake.scriptsRun().size(), 2);
        QCOMPARE(scan.settledBrowsers,
                 QStringList({"Google Chrome", "Brave Browser", "Chromium", "Firefox"}));
    }

    void aBrowserThatNeverAnswersDoesNotHoldTheScan() {
        FakePlatform fake;
        runBrowser(fake, 70, "Safari", "com.apple.Safari");
        runBrowser(fake, 80, "Google Chrome", "com.google.Chrome");
        std::mutex m;
        std::condition_variable cv;
        bool release = false;
        fake.setScriptHandler([&](const QString& script) -> ScriptAnswer {
            if (script.contains("Safari")) {
                std::unique_lock lock(m);
                cv.wait(lock, [&] { return release; });
                return {QStringLiteral("late"), {}};
            }
            return {std::nullopt, {line("Mail|||https://m.org|||1|||1")}};
        });
        auto tabs = extractBrowserTabs(
                        fake.platform(), BrowserTabMode::recentTabs,
                        [] { return std::optional<QImage>(); }, 0.2)
                        .tabs;
        QCOMPARE(titles(tabs), QStringList({"Mail"}));
        {
            std::lock_guard lock(m);
            release = true;
        }
        cv.notify_all();
        QTest::qWait(50); // let the abandoned call return before the fake goes
    }

    void mergePlacesTheFrontBrowsersTabs_data() {
        QTest::addColumn<QString>("front");
        QTest::addColumn<QStringList>("order");
        QTest::newRow("Safari in front")
            << "Safari" << QStringList{"Finder", "Safari", "s1", "s2", "Mail", "c1"};
        QTest::newRow("Finder in front")
            << "Finder" << QStringList{"Finder", "Safari", "Mail", "s1", "s2", "c1"};
        QTest::newRow("nothing in front")
            << "" << QStringList{"Finder", "Safari", "Mail", "s1", "s2", "c1"};
        QTest::newRow("browser without a window")
            << "Google Chrome" << QStringList{"c1", "Finder", "Safari", "Mail", "s1", "s2"};
    }

    void mergePlacesTheFrontBrowsersTabs() {
        QFETCH(QString, front);
        QFETCH(QStringList, order);
        auto item = [](QString app, QString title, bool tab, std::uint32_t id) {
            WindowItem::Fields f;
            f.windowID = id;
            f.ownerPID = static_cast<int>(id);
            f.appName = app;
            f.windowTitle = title;
            f.isTab = tab;
            if (tab)
                f.tabBrowser = app;
            return WindowItem(f);
        };
        const QList<WindowItem> windows{
            item("Finder", "Finder", false, 1), item("Safari", "Safari", false, 2),
            item("Old", "old tab", true, 3), item("Mail", "Mail", false, 4)};
        const std::vector<WindowItem> tabs{item("Safari", "s1", true, 20000),
                                           item("Safari", "s2", true, 20001),
                                           item("Google Chrome", "c1", true, 30002)};
        QStringList got;
        for (const auto& i : mergeTabs(windows, tabs, front))
            got << i.windowTitle();
        QCOMPARE(got, order);
    }

    void managerScansAtMostEvery15Seconds() {
        CoreFixture core;
        runBrowser(core.fake, 80, "Google Chrome", "com.google.Chrome");
        core.fake.addAppWindow(80, "Google Chrome", 8, "Chrome window");
        core.fake.addAppWindow(10, "Finder", 1, "Finder");
        Browsers b;
        b.answers["Google Chrome"] = {line("Docs|||https://d.org|||1|||1")};
        core.fake.setScriptHandler(b.handler());
        core.fake.setFrontmostApplication(80);
        auto& manager = core.start();
        QCOMPARE(core.titles(), QStringList({"Finder", "Chrome window", "Docs"}));
        QCOMPARE(core.fake.scriptsRun().size(), 1);

        // Within 15 s a mode change refreshes but does not scan; after, it scans.
        manager.setBrowserTabMode(BrowserTabMode::allTabs);
        core.fake.drain();
        core.fake.advanceClock(10);
        core.refresh();
        QCOMPARE(core.fake.scriptsRun().size(), 1);
        core.fake.advanceClock(5.5);
        core.refresh();
        QCOMPARE(core.fake.scriptsRun().size(), 2);

        // Off: no scan any more, and the listed tabs go at once.
        manager.setBrowserTabMode(BrowserTabMode::disabled);
        QCOMPARE(core.titles(), QStringList({"Finder", "Chrome window"}));
        core.fake.advanceClock(16);
        core.refresh();
        QCOMPARE(core.fake.scriptsRun().size(), 2);
        QCOMPARE(core.titles(), QStringList({"Finder", "Chrome window"}));
    }

    void tabsLeaveWithTheirBrowser() {
        CoreFixture core;
        runBrowser(core.fake, 80, "Google Chrome", "com.google.Chrome");
        runBrowser(core.fake, 90, "Chromium", "org.chromium.Chromium");
        core.fake.addAppWindow(80, "Google Chrome", 8, "Chrome window");
        core.fake.addAppWindow(90, "Chromium", 9, "Chromium window");
        core.fake.addAppWindow(10, "Finder", 1, "Finder");
        Browsers b;
        b.answers["Google Chrome"] = {line("Docs|||https://d.org|||1|||1")};
        b.answers["Chromium"] = {line("News|||https://n.org|||1|||1")};
        core.fake.setScriptHandler(b.handler());
        auto& manager = core.start();
        QCOMPARE(core.titles(),
                 QStringList({"Finder", "Chromium window", "Chrome window", "Docs", "News"}));

        // A browser whose tab list comes back empty has no tabs; one that fails to answer
        // keeps what it had.
        b.answers["Google Chrome"] = {};
        b.errors["Chromium"] = QStringLiteral("busy");
        core.fake.advanceClock(16);
        core.refresh();
        QCOMPARE(core.titles(),
                 QStringList({"Finder", "Chromium window", "Chrome window", "News"}));

        // A scan that ends while the overlay shows waits until it hides.
        bool overlay = true;
        manager.setOverlayVisibleQuery([&] { return overlay; });
        b.errors.clear();
        b.answers["Google Chrome"] = {line("Mail|||https://m.org|||1|||1")};
        core.fake.advanceClock(16);
        core.refresh();
        QCOMPARE(core.titles().last(), QStringLiteral("News"));
        overlay = false;
        core.refresh();
        QCOMPARE(core.titles(),
                 QStringList({"Finder", "Chromium window", "Chrome window", "Mail", "News"}));

        // A browser that has quit: its tabs go with its windows, and no scan brings them back.
        core.fake.removeWindow(9);
        core.fake.removeApplication(90);
        core.refresh();
        QCOMPARE(core.titles(), QStringList({"Finder", "Chrome window", "Mail"}));
        core.fake.advanceClock(16);
        core.refresh();
        QCOMPARE(core.titles(), QStringList({"Finder", "Chrome window", "Mail"}));
    }
};

QTEST_GUILESS_MAIN(TestBrowserTabs)
#include "tst_browsertabs.moc"
