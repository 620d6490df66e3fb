#include "XDesktop.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>
#include <unistd.h>

using kaleidra::test::XDesktop;

namespace {
constexpr xcb_keysym_t kReturn = 0xff0d, kEscape = 0xff1b;

// Where things are in the Studio, in window coordinates: the sidebar is 270 wide, the top
// bar 48 high; the search bar starts 24 + 14 into the detail column and 20 below the bar.
constexpr int kSidebar = 270, kTopBar = 48;
QPoint searchField() { return {kSidebar + 24 + 150, kTopBar + 20 + 17}; }
QPoint sidebarRow(int row) { return {110, 83 + 16 + 36 * row}; }
// The Preferences page: cards 28 in from the column's edges, their content 16 in; the
// pickers are 30 high and their lists' rows 28, below 2 + 4 points of gap and padding.
constexpr int kPickerInset = 28 + 16, kPickerHeight = 30, kPickerRow = 28;
constexpr std::uint32_t kSolarGold = 0xffd600; // (1, 0.84, 0)
} // namespace

/// The real Kaleidra's Studio on a real desktop: opened by a second start, typed into,
/// clicked, and restarted.
class TestStudioEndToEnd : public QObject {
    Q_OBJECT

    XDesktop desktop_;
    QTemporaryDir home_;
    pid_t app_ = 0;
    std::vector<XDesktop::Client> clients_;
    xcb_window_t studio_ = 0;

    static bool slow() {
        return qEnvironmentVariableIsSet("TSAN_OPTIONS") ||
               qEnvironmentVariableIsSet("ASAN_OPTIONS");
    }
    static int step() { return slow() ? 900 : 250; }

    /// A second start of Kaleidra, which hands over to the running one: the Studio comes up.
    bool openStudio() {
        const pid_t second = desktop_.spawn({QStringLiteral(KALEIDRA_APP)});
        int status = -1;
        if (!desktop_.waitForExit(second, 20000, &status) || status != 0)
            return false;
        const bool shown = desktop_.waitFor(
            [&] {
                return desktop_.windowName(desktop_.activeWindow()) == QLatin1String("Kaleidra");
            },
            slow() ? 20000 : 5000);
        studio_ = desktop_.activeWindow();
        QTest::qWait(step());
        return shown;
    }
    void clickIn(QPoint at) {
        const auto rect = desktop_.windowRect(studio_);
        QVERIFY(rect);
        desktop_.click(rect->x + at.x(), rect->y + at.y());
        QTest::qWait(step());
    }
    void type(const char* text) {
        for (const char* c = text; *c; ++c)
            desktop_.tap(static_cast<xcb_keysym_t>(*c));
        QTest::qWait(step());
    }
    /// The Studio's pixels and its size.
    std::vector<std::uint32_t> grabStudio(XDesktop::Rect* rect) {
        const auto r = desktop_.windowRect(studio_);
        if (!r)
            return {};
        *rect = *r;
        return desktop_.grab(*r);
    }
    QString settings() const {
        QFile file(home_.path() + QStringLiteral("/config/Kaleidra/Kaleidra.conf"));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
    /// Where pixels of exactly this colour are, and how many.
    static std::pair<QPoint, int> find(const std::vector<std::uint32_t>& pixels, int width,
                                       std::uint32_t colour) {
        long sx = 0, sy = 0;
        int n = 0;
        for (std::size_t i = 0; i < pixels.size(); ++i)
            if (pixels[i] == colour) {
                sx += static_cast<long>(i % static_cast<std::size_t>(width));
                sy += static_cast<long>(i / static_cast<std::size_t>(width));
                ++n;
            }
        return {n ? QPoint(int(sx / n), int(sy / n)) : QPoint(), n};
    }
    /// The vertical extents of the pop-up pickers at the right edge of the Preferences'
    /// first card: runs of one colour 3 points inside their edge that differ from the card
    /// beside them.
    static std::vector<std::pair<int, int>> pickers(const std::vector<std::uint32_t>& pixels,
                                                    const XDesktop::Rect& rect) {
        const int inside = rect.width - kPickerInset - 3;
        const int outside = rect.width - kPickerInset + 6;
        auto at = [&](int x, int y) {
            return pixels[std::size_t(y) * std::size_t(rect.width) + std::size_t(x)];
        };
        std::vector<std::pair<int, int>> runs;
        int start = 0;
        for (int y = 1; y <= rect.height; ++y) {
            if (y < rect.height && at(inside, y) == at(inside, start))
                continue;
            const int length = y - start;
            if (length >= kPickerHeight - 12 && length <= kPickerHeight &&
                at(inside, start + length / 2) != at(outside, start + length / 2))
                runs.emplace_back(start, y);
            start = y;
        }
        return runs;
    }

private slots:
    void initTestCase() {
        QString error;
        QVERIFY2(desktop_.start(&error), qPrintable(error));
        for (const char* title : {"First", "Zebra crossing", "Third"}) {
            auto c = desktop_.startClient({"--title", title});
            QVERIFY(c);
            clients_.push_back(*c);
        }
        app_ = desktop_.startKaleidra(QStringLiteral(KALEIDRA_APP), home_.path());
        QVERIFY(app_ > 0);
        QTest::qWait(slow() ? 5000 : 1000);
    }

    void cleanupTestCase() {
        if (app_ > 0) {
            ::kill(app_, SIGTERM);
            desktop_.waitForExit(app_, 5000);
        }
    }

    void theTrayIconComesWhenATrayStartsLater() {
        // Kaleidra started on a desktop without a tray; then a panel with a tray comes up
        // (as when Kaleidra starts before the panel at login): the icon goes into it.
        auto embeddedIcons = [&] {
            // XEmbed clients whose parent is no longer the root: in a tray.
            xcb_connection_t* c = desktop_.connection();
            const xcb_atom_t info = desktop_.atom("_XEMBED_INFO");
            int embedded = 0;
            std::vector<xcb_window_t> todo{desktop_.root()};
            while (!todo.empty()) {
                const xcb_window_t w = todo.back();
                todo.pop_back();
                auto* tree = xcb_query_tree_reply(c, xcb_query_tree(c, w), nullptr);
                if (!tree)
                    continue;
                const xcb_window_t* kids = xcb_query_tree_children(tree);
                for (int i = 0; i < xcb_query_tree_children_length(tree); ++i) {
                    todo.push_back(kids[i]);
                    auto* p = xcb_get_property_reply(
                        c, xcb_get_property(c, 0, kids[i], info, XCB_ATOM_ANY, 0, 2), nullptr);
                    if (p && p->type != XCB_NONE && w != desktop_.root())
                        ++embedded;
                    std::free(p);
                }
                std::free(tree);
            }
            return embedded;
        };
        QCOMPARE(embeddedIcons(), 0);
        const pid_t tray = desktop_.spawn(
            {QStringLiteral("trayer"), QStringLiteral("--edge"), QStringLiteral("bottom")});
        QVERIFY(tray > 0);
        QVERIFY(desktop_.waitFor([&] { return embeddedIcons() == 1; }, slow() ? 30000 : 10000));
        ::kill(tray, SIGTERM);
        desktop_.waitForExit(tray, 5000);
    }

    void keysInTheSearchFieldStayThere() {
        QVERIFY(openStudio());
        clickIn(searchField());
        type("zebra");
        // Return in the field is the field's: nothing is focused.
        desktop_.tap(kReturn);
        QTest::qWait(2 * step());
        QCOMPARE(desktop_.activeWindow(), studio_);
        // Escape leaves the field; Return now focuses the one window that matches.
        desktop_.tap(kEscape);
        QTest::qWait(step());
        QCOMPARE(desktop_.activeWindow(), studio_);
        desktop_.tap(kReturn);
        QVERIFY(desktop_.waitFor([&] { return desktop_.activeWindow() == clients_[1].window; },
                                 slow() ? 10000 : 3000));
    }

    void preferencesOutliveARestart() {
        QVERIFY(openStudio());
        clickIn(sidebarRow(3));
        XDesktop::Rect rect;
        auto pixels = grabStudio(&rect);
        QVERIFY(!pixels.empty());

        // The Solar Gold chip, found by its colour dot.
        const auto [gold, before] = find(pixels, rect.width, kSolarGold);
        QVERIFY2(before > 20, "no Solar Gold chip on the page");
        clickIn(gold);

        // The browser-tab picker is the third picker at the card's edge; its third entry.
        const auto runs = pickers(pixels, rect);
        QVERIFY2(runs.size() >= 3, qPrintable(QStringLiteral("%1 pickers found").arg(runs.size())));
        const int top = runs[2].first - 3;
        const int x = rect.width - kPickerInset - 130;
        // Its list opens below it: wait for it to show before choosing from it.
        const QPoint entry(x, top + kPickerHeight + 2 + 4 + 2 * kPickerRow + kPickerRow / 2);
        const auto under = [&] {
            XDesktop::Rect r;
            const auto all = grabStudio(&r);
            const auto at = std::size_t(entry.y()) * std::size_t(r.width) + std::size_t(entry.x());
            return at < all.size() ? all[at] : 0u;
        };
        const std::uint32_t closed = under();
        clickIn({x, top + kPickerHeight / 2});
        QVERIFY(desktop_.waitFor([&] { return under() != closed; }, 10 * step()));
        clickIn(entry);
        QTRY_VERIFY_WITH_TIMEOUT(settings().contains(QLatin1String("neon_theme=sunsetGold")), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(settings().contains(QLatin1String("browser_tab_mode=allTabs")),
                                 5000);

        // A restart reads both back (the mode is written back at once; a failed read would
        // have stored the default), and the page shows the gold chip chosen.
        ::kill(app_, SIGTERM);
        QVERIFY(desktop_.waitForExit(app_, 10000));
        app_ = desktop_.startKaleidra(QStringLiteral(KALEIDRA_APP), home_.path());
        QVERIFY(app_ > 0);
        QTest::qWait(slow() ? 5000 : 1000);
        QVERIFY(settings().contains(QLatin1String("browser_tab_mode=allTabs")));
        QVERIFY(settings().contains(QLatin1String("neon_theme=sunsetGold")));
        QVERIFY(openStudio());
        clickIn(sidebarRow(3));
        pixels = grabStudio(&rect);
        const auto [_, after] = find(pixels, rect.width, kSolarGold);
        // The chosen chip is outlined in its colour: many more gold points than the dot.
        QVERIFY2(after > before + 40, qPrintable(QStringLiteral("%1 → %2").arg(before).arg(after)));
    }

    void startedTogetherOneSurvives() {
        // However many start at the same moment, one Kaleidra holds the keys and shows the
        // overlay; the others hand over to it and end.
        ::kill(app_, SIGTERM);
        QVERIFY(desktop_.waitForExit(app_, 10000));
        app_ = 0;
        for (const int n : {2, 5}) {
            std::vector<pid_t> started;
            for (int i = 0; i < n; ++i)
                started.push_back(desktop_.spawn({QStringLiteral(KALEIDRA_APP)}));
            std::vector<pid_t> running = started;
            desktop_.waitFor(
                [&] {
                    std::erase_if(running, [&](pid_t p) { return desktop_.waitForExit(p, 0); });
                    return running.size() <= 1;
                },
                slow() ? 60000 : 20000);
            QTest::qWait(2 * step()); // nothing else ends late
            std::erase_if(running, [&](pid_t p) { return desktop_.waitForExit(p, 0); });
            QCOMPARE(int(running.size()), 1);
            app_ = running.front();
            if (n == 2) {
                ::kill(app_, SIGKILL); // a crash: its lock goes with it
                QVERIFY(desktop_.waitForExit(app_, 5000));
                app_ = 0;
            }
        }
    }
};

QTEST_GUILESS_MAIN(TestStudioEndToEnd)
#include "tst_studio_e2e.moc"
