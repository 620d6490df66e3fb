/*
 * Tests WindowListModel against a Mirror that updates its copy of each row only when the model
 * emits modelReset, rowsMoved or dataChanged. Any change the model makes without announcing it
 * therefore leaves a stale row, and staleRow reports it. The first test drives a WindowManager
 * through selection steps, a focus, an outside reordering, a removal, clamping and a filter,
 * checking the mirror after each step. It expects a focus to cause no reset and a removal to cause
 * at least one. The second test feeds names and titles that hold line breaks and control
 * characters, and checks that the text roles come out on one line.
 */
#include "CoreFixture.h"
#include "switcher/WindowListModel.h"

#include <QGuiApplication>
#include <QtTest>

using namespace kaleidra;
using namespace kaleidra::test;

namespace {
/// What a view built from the model's signals believes about each row, as the overlay's
/// delegates do: refreshed only when the model says so.
struct Mirror {
    // The four role values a delegate reads; the defaults stand only until the first read.
    struct Row {
        QString id;
        int relativeIndex = 0;
        bool shown = false;
        bool selected = false;
    };
    WindowListModel& model;
    QList<Row> rows;
    // Counts modelReset signals; the first test uses it to tell rows that were moved from a list
    // that was rebuilt.
    int resets = 0;

    explicit Mirror(WindowListModel& m) : model(m) {
        // Every row is read once before the connections are made, so the mirror starts from the
        // model as it is at construction.
        reload();
        QObject::connect(&model, &QAbstractItemModel::modelReset, [this] {
            ++resets;
            reload();
        });
        QObject::connect(
            &model, &QAbstractItemModel::rowsMoved,
            [this](const QModelIndex&, int first, int last, const QModelIndex&, int to) {
                // A failing QCOMPARE only returns from this lambda, but it still marks the test as
                // failed.
                QCOMPARE(first, last); // the model moves one row at a time
                // rowsMoved gives the destination as an index before the move. Moving row 2 down
                // with to=5 puts it at 4, so 4 is used; moving it up with to=0 uses 0 unchanged.
                rows.move(first, to > first ? to - 1 : to);
            });
        QObject::connect(
            &model, &QAbstractItemModel::dataChanged,
            [this](const QModelIndex& top, const QModelIndex& bottom, const QList<int>& roles) {
                // Every row in the changed range is read again, but only for the roles the signal
                // names.
                for (int r = top.row(); r <= bottom.row(); ++r)
                    read(r, roles);
            });
    }
    void reload() {
        // Default rows at the model's current count, then each row is read with an empty role
        // list, which means every role.
        rows = QList<Row>(model.rowCount());
        for (int r = 0; r < rows.size(); ++r)
            read(r, {});
    }
    void read(int r, const QList<int>& roles) {
        // An empty roles list, which dataChanged may send, counts as every role having changed.
        auto wants = [&](int role) { return roles.isEmpty() || roles.contains(role); };
        const QModelIndex i = model.index(r);
        if (wants(WindowListModel::IdRole))
            rows[r].id = i.data(WindowListModel::IdRole).toString();
        if (wants(WindowListModel::RelativeIndexRole))
            rows[r].relativeIndex = i.data(WindowListModel::RelativeIndexRole).toInt();
        if (wants(WindowListModel::IsShownRole))
            rows[r].shown = i.data(WindowListModel::IsShownRole).toBool();
        if (wants(WindowListModel::IsSelectedRole))
            rows[r].selected = i.data(WindowListModel::IsSelectedRole).toBool();
    }
    /// Every row drawn, or that should be, shows what the model holds now.
    QString staleRow() const {
        for (int r = 0; r < rows.size(); ++r) {
            const QModelIndex i = model.index(r);
            const bool shouldShow = i.data(WindowListModel::IsShownRole).toBool();
            // Rows that are neither drawn in the mirror nor meant to be drawn are skipped, so rows
            // outside what is shown may stay out of date without failing.
            if (!rows[r].shown && !shouldShow)
                continue;
            // Any one of the four values differing makes the row stale; the message gives the row
            // and the id the mirror holds.
            if (rows[r].id != i.data(WindowListModel::IdRole).toString() ||
                rows[r].shown != shouldShow ||
                rows[r].relativeIndex != i.data(WindowListModel::RelativeIndexRole).toInt() ||
                rows[r].selected != i.data(WindowListModel::IsSelectedRole).toBool())
                return QStringLiteral("row %1 (%2)").arg(r).arg(rows[r].id);
        }
        // An empty string means nothing is stale; the check macro treats empty as a pass.
        return {};
    }
};
} // namespace

class TestWindowListModel : public QObject {
    Q_OBJECT

private slots:
    void drawnRowsFollowEveryChange() {
        CoreFixture core;
        // Thirty windows: process n, application "Appn", window number n, title "wn".
        for (int n = 1; n <= 30; ++n)
            core.fake.addAppWindow(n, QStringLiteral("App%1").arg(n), static_cast<std::uint32_t>(n),
                                   QStringLiteral("w%1").arg(n));
        auto& manager = core.start();
        WindowListModel model(manager);
        // Reach is set before the mirror is built, so the mirror's first read already reflects it.
        model.setReach(4);
        Mirror mirror(model);
// Reports the step's name together with the stale row; do/while makes the macro a single
// statement.
#define check(step)                                                                                \
    do {                                                                                           \
        const QString stale = mirror.staleRow();                                                   \
        QVERIFY2(stale.isEmpty(), qPrintable(QStringLiteral("%1: %2").arg(step, stale)));          \
    } while (false)
        // Steps, a wrap to the end, a jump to the middle, back by one.
        for (int index : {1, 2, 3, 29, 0, 15, 16, 14, 7}) {
            manager.setSelectedIndex(index);
            check("selection");
        }
        manager.selectNext();
        check("next");
        manager.selectPrevious();
        check("previous");
        // A far card brought to the front: rows move instead of being rebuilt.
        manager.setSelectedIndex(20);
        manager.focusWindow(manager.windows().at(25));
        core.fake.drain();
        check("focus");
        // No reset means the focus was announced as row moves, which the mirror applied one at a
        // time.
        QCOMPARE(mirror.resets, 0);
        // Another order from the desktop: several windows raised behind the switcher's back.
        for (std::uint32_t number : {3u, 17u, 9u, 28u})
            core.fake.raiseWindow(number);
        core.fake.postApplicationActivated(28);
        core.fake.drain();
        core.refresh();
        check("refresh");
        manager.setSelectedIndex(27);
        check("after the refresh");
        // A window gone: a new list, rebuilt.
        core.fake.removeWindow(12);
        core.refresh();
        check("removal");
        QVERIFY(mirror.resets > 0);
        // Past the end (drawn clamped) and an empty search.
        manager.setSelectedIndex(400);
        check("past the end");
        model.setFilterText(QStringLiteral("App1"));
        check("filter");
        manager.setSelectedIndex(3);
        check("filtered selection");
#undef check
    }

    // Each control or break character becomes exactly one space, so the length stays the same.
    // "a\nb\n\n" (5 characters) becomes "a b  " (5), and carriage return, line feed, tab and
    // escape become four spaces, leaving the "[31m" that followed the escape.
    void outsideTextShowsOnOneLine_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::newRow("line feeds") << "a\nb\n\n"
                                    << "a b  ";
        QTest::newRow("carriage return, tab, escape") << "a\r\n\tb\x1b[31m"
                                                      << "a   b [31m";
        QTest::newRow("Unicode line and paragraph breaks, NEL")
            << QStringLiteral("a\u2028b\u2029c\u0085d") << "a b c d";
        QTest::newRow("ordinary text is untouched") << QStringLiteral("Zürich — ❤ 東京 <b>x</b>")
                                                    << QStringLiteral("Zürich — ❤ 東京 <b>x</b>");
    }

    void outsideTextShowsOnOneLine() {
        // A window's name and title, as the views get them (a tab's browser and address go
        // the same way).
        QFETCH(QString, text);
        QFETCH(QString, shown);
        CoreFixture core;
        // Both the application name and the window title are set to the raw text.
        core.fake.addAppWindow(1, text, 1, text);
        auto& manager = core.start();
        WindowListModel model(manager);
        QVERIFY(model.rowCount() >= 1);
        for (int row = 0; row < model.rowCount(); ++row)
            for (int role : {WindowListModel::AppNameRole, WindowListModel::WindowTitleRole}) {
                const QString value = model.index(row).data(role).toString();
                // The class covers C0 controls, DEL, C1 controls (NEL, U+0085, among them) and the
                // two Unicode separators; none may remain in either role on any row.
                QVERIFY2(!value.contains(QRegularExpression(
                             QStringLiteral("[\\x00-\\x1f\\x7f-\\x9f\\x{2028}\\x{2029}]"))),
                         qPrintable(value));
            }
        QCOMPARE(model.index(0).data(WindowListModel::WindowTitleRole).toString(), shown);
        // The application name keeps the length of the raw text, which shows that characters are
        // replaced and not removed.
        QCOMPARE(model.selectedItem().value(QStringLiteral("appName")).toString().size(),
                 text.size());
    }
};

QTEST_MAIN(TestWindowListModel)
#include "tst_windowlistmodel.moc"
