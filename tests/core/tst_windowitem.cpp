/*
 * Checks WindowItem identity, the title fallback and domain extraction, plus the stored texts of
 * BrowserTabMode. window() and tab() build items through WindowItem::Fields. A window's id is its
 * pid and number joined by '-'; a tab's id adds its tab index and a hash of its title. Equality
 * and qHash compare the id alone.
 */
#include "windows/BrowserTabMode.h"
#include "windows/WindowItem.h"

#include <QtTest>

using namespace kaleidra;

namespace {
// The app name is fixed at "App", which an untitled window shows instead of its title.
WindowItem window(std::int32_t pid, std::uint32_t number, QString title = QStringLiteral("t")) {
    WindowItem::Fields f;
    f.ownerPID = pid;
    f.windowID = number;
    f.appName = QStringLiteral("App");
    f.windowTitle = std::move(title);
    return WindowItem(std::move(f));
}

// Every tab has the same pid 77, number 30005 and browser, so ids differ only by tab index and
// title.
WindowItem tab(QString title, std::optional<QString> url, std::optional<int> tabIndex = 3) {
    WindowItem::Fields f;
    f.ownerPID = 77;
    f.windowID = 30005;
    f.appName = QStringLiteral("Google Chrome");
    f.windowTitle = std::move(title);
    f.isTab = true;
    f.tabBrowser = QStringLiteral("Google Chrome");
    f.tabURL = std::move(url);
    f.tabWindowIndex = 1;
    f.tabIndex = tabIndex;
    return WindowItem(std::move(f));
}
} // namespace

class TestWindowItem : public QObject {
    Q_OBJECT

private slots:
    void windowIdIsPidAndNumber() {
        QCOMPARE(window(4711, 8123).id(), QStringLiteral("4711-8123"));
        // Identity is the id alone: other fields do not take part.
        QCOMPARE(window(4711, 8123, QStringLiteral("a")), window(4711, 8123, QStringLiteral("b")));
        QCOMPARE(qHash(window(1, 2, QStringLiteral("a"))),
                 qHash(window(1, 2, QStringLiteral("b"))));
        QVERIFY(!(window(4711, 8123) == window(4712, 8123)));
    }

    void tabIdCarriesIndexAndTitleHash() {
        const auto a = tab(QStringLiteral("Docs"), QStringLiteral("https://example.com"));
        // Allowing more than four parts keeps the check independent of whatever characters the
        // hash itself produces.
        QVERIFY(a.id().startsWith(QStringLiteral("77-30005-3-")));
        QCOMPARE(a.id().split('-').size() >= 4, true);
        // Stable within the run for the same title; another title is another tab.
        QCOMPARE(tab(QStringLiteral("Docs"), std::nullopt).id(), a.id());
        QVERIFY(tab(QStringLiteral("Docs 2"), std::nullopt).id() != a.id());
        // A missing tab index counts as 0.
        QVERIFY(tab(QStringLiteral("Docs"), std::nullopt, std::nullopt)
                    .id()
                    .startsWith(QStringLiteral("77-30005-0-")));
    }

    void emptyTitleShowsAppNameButHashesEmpty() {
        // The displayed title falls back to the app name, but the id hashes the empty title as
        // given.
        const auto untitled = tab(QString(), std::nullopt);
        QCOMPARE(untitled.windowTitle(), QStringLiteral("Google Chrome"));
        // The hash is of the title as given, so it differs from a tab titled with the app name.
        QVERIFY(untitled.id() != tab(QStringLiteral("Google Chrome"), std::nullopt).id());
        QCOMPARE(window(1, 2, QString()).windowTitle(), QStringLiteral("App"));
    }

    void domainName_data() {
        QTest::addColumn<std::optional<QString>>("url");
        QTest::addColumn<std::optional<QString>>("domain");
        auto s = [](const char* t) { return std::optional<QString>(QString::fromUtf8(t)); };
        const std::optional<QString> none;
        QTest::newRow("absent") << none << none;
        QTest::newRow("empty") << s("") << none;
        QTest::newRow("plain https") << s("https://github.com/kaleidra") << s("github.com");
        QTest::newRow("www dropped") << s("https://www.apple.com/mac/") << s("apple.com");
        QTest::newRow("no scheme gets https") << s("www.example.org/path?q=1") << s("example.org");
        QTest::newRow("only leading www") << s("http://wwwx.example.org") << s("wwwx.example.org");
        QTest::newRow("port kept out") << s("http://localhost:8080/x") << s("localhost");
        QTest::newRow("no host") << s("file:///tmp/notes.txt") << none;
        QTest::newRow("scheme only") << s("https://") << none;
        QTest::newRow("not a url") << s("two words") << none;
    }

    void domainName() {
        QFETCH(std::optional<QString>, url);
        QFETCH(std::optional<QString>, domain);
        QCOMPARE(tab(QStringLiteral("t"), url).domainName(), domain);
        // An ordinary window has no URL, so it never has a domain.
        QCOMPARE(window(1, 2).domainName(), std::optional<QString>());
    }

    // Each mode maps to a fixed per-browser tab cap: 4 recent, 1 active, 999 all, 0 off.
    void browserTabModeRawValues() {
        // The stored texts; only an exact match restores a mode.
        QCOMPARE(rawValue(BrowserTabMode::recentTabs),
                 QStringLiteral("Recent Tabs (Up to 4 per browser)"));
        QCOMPARE(rawValue(BrowserTabMode::activeTabOnly),
                 QStringLiteral("Active Tab Only (1 per browser)"));
        QCOMPARE(rawValue(BrowserTabMode::allTabs), QStringLiteral("All Open Tabs"));
        QCOMPARE(rawValue(BrowserTabMode::disabled), QStringLiteral("Off (App Windows Only)"));
        // Every mode in kAllBrowserTabModes must survive a round trip through its stored text. The
        // checks that follow show that a prefix or a case change restores no mode.
        for (auto mode : kAllBrowserTabModes)
            QCOMPARE(browserTabModeFromRawValue(rawValue(mode)), mode);
        QCOMPARE(browserTabModeFromRawValue(QStringLiteral("Recent Tabs")), std::nullopt);
        QCOMPARE(browserTabModeFromRawValue(QStringLiteral("all open tabs")), std::nullopt);
        QCOMPARE(browserTabModeFromRawValue(QString()), std::nullopt);
        QCOMPARE(maxTabsPerWindow(BrowserTabMode::recentTabs), 4);
        QCOMPARE(maxTabsPerWindow(BrowserTabMode::activeTabOnly), 1);
        QCOMPARE(maxTabsPerWindow(BrowserTabMode::allTabs), 999);
        QCOMPARE(maxTabsPerWindow(BrowserTabMode::disabled), 0);
    }
};

QTEST_GUILESS_MAIN(TestWindowItem)
#include "tst_windowitem.moc"
