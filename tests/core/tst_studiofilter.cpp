/*
 * Tests the Studio's window search and the gallery column count. filter runs filteredWindows over
 * five fixed items: three plain windows and two browser tabs, one with an address and one without.
 * Its rows show that a search is trimmed, ignores case including accented letters, and matches a
 * substring of the application name, title or tab address. Results keep the input order.
 * galleryColumns checks galleryColumnCount at the width where one more column fits, and with
 * degenerate widths.
 */
#include "studio/StudioFilter.h"

#include <QtTest>
#include <cmath>
#include <limits>

using namespace kaleidra;

namespace {
// Builds a plain window whose owner process number is taken from its id.
WindowItem window(std::uint32_t id, const QString& app, const QString& title) {
    WindowItem::Fields f;
    f.windowID = id;
    f.ownerPID = static_cast<std::int32_t>(id);
    f.appName = app;
    f.windowTitle = title;
    return WindowItem(f);
}

// Builds a browser tab in browser window 1, with owner process 80 and a tab index equal to its id.
WindowItem tab(std::uint32_t id, const QString& title, const std::optional<QString>& url) {
    WindowItem::Fields f;
    f.windowID = id;
    f.ownerPID = 80;
    f.appName = QStringLiteral("Google Chrome");
    f.windowTitle = title;
    f.isTab = true;
    f.tabBrowser = QStringLiteral("Google Chrome");
    f.tabURL = url;
    f.tabWindowIndex = 1;
    f.tabIndex = static_cast<int>(id);
    return WindowItem(f);
}

// Item 3 can match "safari" only through its address. Item 4 has no address, so only its title can
// match.
const QList<WindowItem> kDesktop{
    window(1, QStringLiteral("Safari"), QStringLiteral("Start Page")),
    window(2, QStringLiteral("Terminal"), QStringLiteral("make — 80×24")),
    tab(3, QStringLiteral("Compare browsers"), QStringLiteral("https://example.org/Safari-vs-x")),
    tab(4, QStringLiteral("Blank"), std::nullopt),
    window(5, QStringLiteral("Notes"), QStringLiteral("Ünïcödé Ideas")),
};
} // namespace

class TestStudioFilter : public QObject {
    Q_OBJECT

private slots:
    void filter_data() {
        QTest::addColumn<QString>("search");
        QTest::addColumn<QList<std::uint32_t>>("ids");
        const QList<std::uint32_t> all{1, 2, 3, 4, 5};
        // Empty or whitespace-only searches keep every item, in the original order.
        QTest::newRow("empty") << "" << all;
        QTest::newRow("spaces only") << "   " << all;
        QTest::newRow("newlines and tabs only") << "\n\t \n" << all;
        QTest::newRow("application name or address") << "safari" << QList<std::uint32_t>{1, 3};
        QTest::newRow("trimmed and any case") << "  SaFaRi\n" << QList<std::uint32_t>{1, 3};
        QTest::newRow("title") << "start" << QList<std::uint32_t>{1};
        QTest::newRow("inner spaces kept") << "start page" << QList<std::uint32_t>{1};
        // Matching is by substring with inner spaces kept, so removing the space finds nothing.
        QTest::newRow("inner spaces must match") << "startpage" << QList<std::uint32_t>{};
        QTest::newRow("a tab without address") << "blank" << QList<std::uint32_t>{4};
        // The upper-case accented search still finds the mixed-case title, so case is ignored
        // beyond ASCII too.
        QTest::newRow("non-ASCII, lower-cased") << "ÜNÏCÖDÉ" << QList<std::uint32_t>{5};
        QTest::newRow("a symbol in a title") << "×" << QList<std::uint32_t>{2};
        QTest::newRow("nothing") << "zzz" << QList<std::uint32_t>{};
    }

    void filter() {
        QFETCH(QString, search);
        QFETCH(QList<std::uint32_t>, ids);
        QList<std::uint32_t> got;
        // Ids are collected in the returned order, so the comparison checks ordering as well as
        // membership.
        for (const auto& item : filteredWindows(kDesktop, search))
            got << item.windowID();
        QCOMPARE(got, ids);
    }

    void galleryColumns_data() {
        QTest::addColumn<double>("width");
        QTest::addColumn<int>("columns");
        // Worked thresholds: two columns need 2×320 + 16 = 656, and three need 3×320 + 2×16 = 992.
        // So 655 gives 1 and 991 gives 2.
        QTest::newRow("655") << 655.0 << 1;
        QTest::newRow("656") << 656.0 << 2;
        QTest::newRow("991") << 991.0 << 2;
        QTest::newRow("992") << 992.0 << 3;
        // Widths too narrow for any column, zero, negative, NaN and infinity all give one column,
        // never zero.
        QTest::newRow("narrower than a column") << 100.0 << 1;
        QTest::newRow("zero") << 0.0 << 1;
        QTest::newRow("negative") << -50.0 << 1;
        QTest::newRow("not a number") << std::nan("") << 1;
        QTest::newRow("infinite") << std::numeric_limits<double>::infinity() << 1;
    }

    void galleryColumns() {
        QFETCH(double, width);
        QFETCH(int, columns);
        QCOMPARE(galleryColumnCount(width), columns);
        // The count is the largest n with n × 320 + (n − 1) × 16 ≤ width.
        if (std::isfinite(width) && columns > 1) {
            // The bound check is skipped for one column, which is returned even when no column
            // fits, and for non-finite widths.
            QVERIFY(columns * 320 + (columns - 1) * 16 <= width);
            QVERIFY((columns + 1) * 320 + columns * 16 > width);
        }
    }
};

QTEST_APPLESS_MAIN(TestStudioFilter)
#include "tst_studiofilter.moc"
