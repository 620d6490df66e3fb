/*
 * Tests the switcher arrangements. It checks their names and raw-value parsing, and compares the
 * placement record that transform gives for a style, relative index and window count against rows
 * worked out in advance. It also sweeps every style for finite, bounded records, checks that
 * cardMatrix projects card corners to known points, and measures how much of each side card stays
 * visible. fields flattens a CardTransform into a ten-value Record, which compareRecord compares
 * field by field. visibleShares projects nine card faces with cardMatrix and subtracts from each
 * face every face drawn above it.
 */
#include "switcher/CardProjection.h"
#include "switcher/SwitcherStyle.h"

#include <QPainterPath>
#include <QtTest>
#include <cmath>

using namespace kaleidra;

// Lets SwitcherStyle be a test data column read with QFETCH.
Q_DECLARE_METATYPE(kaleidra::SwitcherStyle)

/// The ten fields of a placement, in record order.
using Record = std::array<double, 10>;
// Registered so that records_data can wrap a Record in a QVariant column.
Q_DECLARE_METATYPE(Record)

namespace {

// The order must match the rows: translation x, y, z; rotation Y, X, Z; scale; opacity; zIndex;
// blur. Index 6 is therefore scale and 7 is opacity.
Record fields(const CardTransform& t) {
    return {t.translationX(), t.translationY(), t.translationZ(), t.rotationY(), t.rotationX(),
            t.rotationZ(),    t.scale(),        t.opacity(),      t.zIndex(),    t.blurRadius()};
}

// Four decimals, matching the precision of the rows, for failure messages only.
QString describe(const Record& r) {
    QStringList parts;
    for (double v : r)
        parts << QString::number(v, 'f', 4);
    return parts.join(QStringLiteral(", "));
}

// Each field is checked on its own, with a tolerance below the rows' fourth decimal. A failure
// reports the field index and both full records.
void compareRecord(const CardTransform& actual, const Record& expected) {
    const Record got = fields(actual);
    for (std::size_t i = 0; i < got.size(); ++i) {
        const bool same = std::abs(got[i] - expected[i]) < 0.00005;
        QVERIFY2(same, qPrintable(QStringLiteral("field %1: got [%2], expected [%3]")
                                      .arg(i)
                                      .arg(describe(got), describe(expected))));
    }
}
/// The area of a region drawn by a painter path.
double area(const QPainterPath& path) {
    // Shoelace formula: each polygon's signed doubled area is summed edge by edge and halved as an
    // absolute value. For a 10×10 square from the origin the terms are 0, 100, 100, 0, so the area
    // is 200 / 2 = 100.
    double sum = 0;
    for (const QPolygonF& polygon : path.toFillPolygons()) {
        double twice = 0;
        for (qsizetype i = 0; i < polygon.size(); ++i) {
            // The modulo joins the last vertex back to the first. If a polygon already repeats its
            // first point, that extra term is zero.
            const QPointF a = polygon.at(i), b = polygon.at((i + 1) % polygon.size());
            twice += a.x() * b.y() - b.x() * a.y();
        }
        sum += std::abs(twice) / 2;
    }
    return sum;
}

/// The visible share, in percent, of each card's face (580 x 416 of a 580 x 426 card) for
/// relative indexes -4 … 4 of nine windows, as drawn: a card is covered by every card with a
/// higher drawing order, and among equal orders by the later one in the list.
std::array<double, 9> visibleShares(SwitcherStyle style) {
    // The card is 426 tall, but only its top 580×416 face is counted, as the helper's comment
    // says.
    const QSizeF card(580, 426);
    std::array<QPainterPath, 9> faces;
    std::array<double, 9> order{};
    // Relative index rel is kept at array slot rel + 4, so −4 … 4 maps to 0 … 8.
    for (int rel = -4; rel <= 4; ++rel) {
        const auto t = transform(style, rel, 9);
        const QMatrix4x4 m = cardMatrix(t.translationX(), t.translationY(), t.scale(),
                                        t.rotationY(), t.rotationZ(), card);
        QPolygonF face;
        for (QPointF corner : {QPointF(0, 0), QPointF(580, 0), QPointF(580, 416), QPointF(0, 416)})
            face << m.map(corner);
        // Repeating the first corner closes the face before it becomes a path.
        face << face.first();
        faces.at(rel + 4).addPolygon(face);
        order.at(rel + 4) = t.zIndex();
    }
    std::array<double, 9> shares{};
    for (std::size_t i = 0; i < faces.size(); ++i) {
        QPainterPath seen = faces.at(i);
        for (std::size_t j = 0; j < faces.size(); ++j)
            if (order.at(j) > order.at(i) || (order.at(j) == order.at(i) && j > i))
                seen = seen.subtracted(faces.at(j));
        // The share is the percent of the face's full projected area that is left after
        // subtraction.
        shares.at(i) = 100 * area(seen) / area(faces.at(i));
    }
    return shares;
}
} // namespace

class TestSwitcherStyle : public QObject {
    Q_OBJECT

private slots:
    void names() {
        // Twelve arrangements in all; the loop below checks that each raw value parses back to its
        // own style.
        QCOMPARE(kAllSwitcherStyles.size(), 12u);
        QCOMPARE(rawValue(SwitcherStyle::vortex3D), QStringLiteral("Vortex 3D"));
        QCOMPARE(rawValue(SwitcherStyle::gravityWell), QStringLiteral("Gravity Well"));
        QCOMPARE(iconName(SwitcherStyle::aeroCascade),
                 QStringLiteral("square.stack.3d.forward.dottedline"));
        QCOMPARE(description(SwitcherStyle::sphere360),
                 QString::fromUtf8("360\xc2\xb0 celestial sphere orbit with inward card tilt"));
        QCOMPARE(description(SwitcherStyle::aeroCascade),
                 QString::fromUtf8("Extreme Aero cascade with deep 45\xc2\xb0 perspective yaw"));
        for (auto style : kAllSwitcherStyles)
            QCOMPARE(switcherStyleFromRawValue(rawValue(style)), style);
        // Only the display names are raw values.
        QCOMPARE(switcherStyleFromRawValue(QStringLiteral("vortex3D")), std::nullopt);
        QCOMPARE(switcherStyleFromRawValue(QStringLiteral("vortex 3d")), std::nullopt);
        QCOMPARE(switcherStyleFromRawValue(QStringLiteral("Vortex 3D ")), std::nullopt);
    }

    void records_data() {
        QTest::addColumn<SwitcherStyle>("style");
        QTest::addColumn<int>("relativeIndex");
        QTest::addColumn<int>("totalCount");
        QTest::addColumn<QVariant>("record");
        // The record goes in as a QVariant, since the column is declared as QVariant rather than
        // Record.
        auto row = [](const char* name, SwitcherStyle style, int rel, int total, Record r) {
            QTest::newRow(name) << style << rel << total << QVariant::fromValue(r);
        };
        using S = SwitcherStyle;
        // The worked records.
        row("vortex3D -1", S::vortex3D, -1, 5,
            {-143.1157, -13.0014, -30, 38, -6.815, -12, 0.89, 0.84, 92, 1.2});
        row("orbitFlow 2", S::orbitFlow, 2, 5, {400, 32, -50, -46, 3, 3, 0.84, 0.72, 88, 2});
        row("cylinderSpin 1", S::cylinderSpin, 1, 5,
            {415.6922, 8.6603, -25, -48, 4.3301, 0, 0.92, 0.86, 92, 0.9});
        row("sphere360 2 of 9", S::sphere360, 2, 9,
            {512.1, 2.0838, -37.1858, -76, 6, 0, 0.86, 0.72, 84, 1.6});
        row("aeroCascade -2", S::aeroCascade, -2, 5, {-270, 68, -50, -42, 5, -2, 0.84, 0.7, 48, 2});
        row("curvedTheater 2", S::curvedTheater, 2, 5,
            {560, 0, -90, -27, 0, 0, 0.87, 0.76, 90, 1.6});
        row("matrixHUD 3", S::matrixHUD, 3, 5, {0, 220, -35, 0, 10, 0, 0.88, 0.78, 80, 0.8});
        row("quantumHelix 1", S::quantumHelix, 1, 5,
            {114.9912, 85.6909, -26.798, -15.7563, 6.2722, 4, 0.91, 0.86, 187.6262, 0.9});
        row("deckFan -1", S::deckFan, -1, 5, {-120, 12, -25, 4, 2, 7.5, 0.935, 0.88, 95, 0.8});
        row("warpTunnel 2", S::warpTunnel, 2, 5,
            {70, 16.8866, -150, -6, 4, 16, 0.72, 0.64, 76, 2.6});
        row("gravityWell 3", S::gravityWell, 3, 5,
            {630, 218.2384, -162.9438, -36, -9, 6, 0.73, 0.58, 79, 2.7});
        // The selected card of every style.
        row("selected vortex3D", S::vortex3D, 0, 5, {0, 0, 40, 0, 0, 0, 1.16, 1, 200, 0});
        row("selected orbitFlow", S::orbitFlow, 0, 5, {0, -8, 40, 0, 0, 0, 1.14, 1, 100, 0});
        row("selected cylinderSpin", S::cylinderSpin, 0, 5, {0, 0, 0, 0, 0, 0, 1, 1, 100, 0});
        row("selected sphere360", S::sphere360, 0, 5, {0, 12, 0, 0, 6, 0, 1, 1, 100, 0});
        row("selected aeroCascade", S::aeroCascade, 0, 5, {0, 0, 30, -28, 4, -2, 1.12, 1, 100, 0});
        row("selected curvedTheater", S::curvedTheater, 0, 5, {0, 0, 0, 0, 0, 0, 1, 1, 100, 0});
        row("selected matrixHUD", S::matrixHUD, 0, 5, {0, 0, 60, 0, 6, 0, 1.18, 1, 250, 0});
        row("selected linearStream", S::linearStream, 0, 5, {0, 0, 20, 0, 0, 0, 1.14, 1, 100, 0});
        row("selected quantumHelix", S::quantumHelix, 0, 5, {0, 0, 50, 0, 0, 0, 1.15, 1, 220, 0});
        row("selected deckFan", S::deckFan, 0, 5, {0, -18, 45, 0, 0, 0, 1.15, 1, 200, 0});
        row("selected warpTunnel", S::warpTunnel, 0, 5, {0, 0, 60, 0, 0, 0, 1.2, 1, 300, 0});
        row("selected gravityWell", S::gravityWell, 0, 5, {0, -22, 50, 0, 12, 0, 1.18, 1, 220, 0});
        // Edges: floors and clamps.
        row("aeroCascade -1 behind", S::aeroCascade, -1, 5,
            {-135, 34, -25, -42, 5, -2, 0.92, 0.85, 49, 1});
        row("aeroCascade +1 in front", S::aeroCascade, 1, 5,
            {135, -34, -25, -42, 5, -2, 0.92, 0.85, 99, 1});
        // Index 4 of 5 places this card on a path given by sin and cos of 1.76. The depth, scale
        // and opacity fields are at the values named as floors.
        row("vortex3D +4 at the depth floor", S::vortex3D, 4, 5,
            {std::sin(1.76) * 360 * 1.6, (std::cos(1.76) - 1) * 360 * 0.65, -100, -55,
             std::sin(1.76) * 16, 48, 0.56, 0.36, 68, 4});
        row("linearStream opacity floor", S::linearStream, 6, 9,
            {1560, 0, 0, 0, 0, 0, 0.9, 0.38, 94, 3.5});
        row("warpTunnel scale floor", S::warpTunnel, -6, 9,
            {-210, std::sin(-7.2) * 25, -450, 18, -12, -48, 0.35, 0.2, 28, 5});
        // The rows show a grid with 330 per column and −220 per row. Column 2, row −2 gives (660,
        // 440), and the mirrored index gives (−660, −440).
        row("matrixHUD +5: column 2, row -2", S::matrixHUD, 5, 9,
            {660, 440, -110, -12, 14, 4, 0.88, 0.4, 40, 3});
        row("matrixHUD +6: column 1, row -2", S::matrixHUD, 6, 9,
            {330, 440, -90, -6, 14, 2, 0.88, 0.44, 50, 2.4});
        row("matrixHUD -5: column -2, row 2", S::matrixHUD, -5, 9,
            {-660, -440, -110, 12, -2, -4, 0.88, 0.4, 40, 3});
        row("matrixHUD -6: column -1, row 2", S::matrixHUD, -6, 9,
            {-330, -440, -90, 6, -2, -2, 0.88, 0.44, 50, 2.4});
        // An empty or negative count is one card: the drum has 6 slots, the sphere 7.
        row("cylinderSpin with no count", S::cylinderSpin, 1, 0,
            {std::sin(6.283185307179586 / 6) * 480, std::sin(6.283185307179586 / 6) * 10,
             (std::cos(6.283185307179586 / 6) - 1) * 50, -48, std::sin(6.283185307179586 / 6) * 5,
             0, 0.92, 0.86, 92, 0.9});
        row("sphere360 with a negative count", S::sphere360, 1, -3,
            {std::sin(6.283185307179586 / 7) * 520, std::cos(6.283185307179586 / 7) * 12,
             (std::cos(6.283185307179586 / 7) - 1) * 45, -(360.0 / 7) * 0.95, 6, 0, 0.93, 0.86, 92,
             0.8});
        // Twenty windows: the drum stays at 14 slots, the sphere takes 20.
        row("cylinderSpin 20 uses 14 slots", S::cylinderSpin, 1, 20,
            {std::sin(6.283185307179586 / 14) * 480, std::sin(6.283185307179586 / 14) * 10,
             (std::cos(6.283185307179586 / 14) - 1) * 50, -(360.0 / 14) * 0.8,
             std::sin(6.283185307179586 / 14) * 5, 0, 0.92, 0.86, 92, 0.9});
        row("sphere360 20 uses 20 slots", S::sphere360, 1, 20,
            {std::sin(6.283185307179586 / 20) * 520, std::cos(6.283185307179586 / 20) * 12,
             (std::cos(6.283185307179586 / 20) - 1) * 45, -18 * 0.95, 6, 0, 0.93, 0.86, 92, 0.8});
    }

    void records() {
        QFETCH(SwitcherStyle, style);
        QFETCH(int, relativeIndex);
        QFETCH(int, totalCount);
        QFETCH(QVariant, record);
        // Unwraps the row's Record from its QVariant and compares the live transform field by
        // field.
        compareRecord(transform(style, relativeIndex, totalCount), record.value<Record>());
    }

    // Sweeps every style over counts 0, 1, 5 and 20 and relative indexes −6 … 6, including indexes
    // beyond the count.
    void everyStyleGivesSaneRecords() {
        for (auto style : kAllSwitcherStyles)
            for (int total : {0, 1, 5, 20})
                for (int rel = -6; rel <= 6; ++rel) {
                    const auto r = fields(transform(style, rel, total));
                    const auto where =
                        QStringLiteral("%1 rel %2 of %3").arg(rawValue(style)).arg(rel).arg(total);
                    for (double v : r)
                        QVERIFY2(std::isfinite(v), qPrintable(where));
                    // Opacity, record index 7, must lie in 0 … 1, and scale, index 6, must be
                    // positive.
                    QVERIFY2(r[7] >= 0 && r[7] <= 1, qPrintable(where));
                    QVERIFY2(r[6] > 0, qPrintable(where));
                    // Same arguments, same record.
                    QVERIFY(transform(style, rel, total) == transform(style, rel, total));
                }
    }

    // The card's placement as drawn: corners of a 580 x 426 card (face and reflection)
    // projected by hand: offset; then about the card's centre where the offset put it, the
    // scale, the turn about the vertical axis seen from max(580, 426) / 0.45 away, the plane
    // rotation.
    void projectedCorners_data() {
        using Placement = std::array<double, 5>; // tx, ty, scale, rotationY, rotationZ
        using Corners = std::array<QPointF, 4>;  // top left, top right, bottom right, bottom left
        QTest::addColumn<Placement>("placement");
        QTest::addColumn<Corners>("corners");
        QTest::newRow("identity") << Placement{0, 0, 1, 0, 0}
                                  << Corners{QPointF(0, 0), QPointF(580, 0), QPointF(580, 426),
                                             QPointF(0, 426)};
        // Worked: scale 0.5 about the centre (290, 213) gives 145 … 435 by 106.5 … 319.5. The
        // offset (100, −20) then gives 245 … 535 by 86.5 … 299.5.
        QTest::newRow("offset and scale") << Placement{100, -20, 0.5, 0, 0}
                                          << Corners{QPointF(245.0, 86.5), QPointF(535.0, 86.5),
                                                     QPointF(535.0, 299.5), QPointF(245.0, 299.5)};
        // Right of the centre and turned by a positive angle about its own centre: the left
        // edge goes away and comes out smaller, the right one nearer and larger.
        QTest::newRow("turned right") << Placement{260, 10, 0.93, 28.5, 0}
                                      << Corners{QPointF(334.5, 42.89), QPointF(813.31, 2.94),
                                                 QPointF(813.31, 443.06), QPointF(334.5, 403.11)};
        // Past the side: the back shows, mirrored, where the offset put the card.
        QTest::newRow("turned past the side")
            << Placement{-415.7, -8.7, 0.84, -96, 0}
            << Corners{QPointF(-94.34, -16.04), QPointF(-147.13, 53.69), QPointF(-147.13, 354.91),
                       QPointF(-94.34, 424.64)};
        QTest::newRow("tilted in the plane")
            << Placement{0, -18, 1.15, 0, -8}
            << Corners{QPointF(-74.34, -1.15), QPointF(586.16, -93.98), QPointF(654.34, 391.15),
                       QPointF(-6.16, 483.98)};
        QTest::newRow("all at once") << Placement{135, -34, 0.9, -42, -2}
                                     << Corners{QPointF(193.04, -34.78), QPointF(589.82, 4.32),
                                                QPointF(601.6, 341.76), QPointF(208.51, 408.44)};
    }

    void projectedCorners() {
        using Placement = std::array<double, 5>;
        using Corners = std::array<QPointF, 4>;
        QFETCH(Placement, placement);
        QFETCH(Corners, corners);
        const QMatrix4x4 m = cardMatrix(placement[0], placement[1], placement[2], placement[3],
                                        placement[4], QSizeF(580, 426));
        const QPointF card[] = {{0, 0}, {580, 0}, {580, 426}, {0, 426}};
        for (int i = 0; i < 4; ++i) {
            const QPointF p = m.map(card[i]); // divides by w
            // Expected corners are given to two decimals, hence the 0.02 tolerance on each axis.
            QVERIFY2(
                std::abs(p.x() - corners[i].x()) < 0.02 && std::abs(p.y() - corners[i].y()) < 0.02,
                qPrintable(QStringLiteral("corner %1: (%2, %3)").arg(i).arg(p.x()).arg(p.y())));
        }
    }

    // How much of each side card the cards in front of it leave to be seen, with nine windows
    // and the middle one selected: every arrangement shows its shape, not the selected card
    // alone. The bounds hold the shares of the arrangements' design, for the cards
    // nearest … farthest from the selection on either side (the drums' farther cards are
    // behind them, and Vortex 3D's nearest behind the selected card).
    void sideCardsShowTheirShare_data() {
        QTest::addColumn<SwitcherStyle>("style");
        QTest::addColumn<int>("nearest");
        QTest::addColumn<int>("farthest");
        QTest::addColumn<double>("least"); // percent
        QTest::addColumn<double>("most");
        const auto row = [](SwitcherStyle style, int nearest, int farthest, double least,
                            double most) {
            QTest::newRow(qPrintable(rawValue(style)))
                << style << nearest << farthest << least << most;
        };
        // Vortex 3D checks only distances 2 … 4. The drums, cylinderSpin and sphere360, check only
        // distances 1 … 2.
        row(SwitcherStyle::vortex3D, 2, 4, 35, 65);
        row(SwitcherStyle::orbitFlow, 1, 4, 18, 65);
        row(SwitcherStyle::cylinderSpin, 1, 2, 20, 50);
        row(SwitcherStyle::sphere360, 1, 2, 30, 55);
        row(SwitcherStyle::aeroCascade, 1, 4, 10, 50);
        row(SwitcherStyle::curvedTheater, 1, 4, 40, 95);
        row(SwitcherStyle::matrixHUD, 1, 4, 30, 50);
        row(SwitcherStyle::linearStream, 1, 4, 30, 55);
        row(SwitcherStyle::quantumHelix, 1, 4, 4, 25);
        row(SwitcherStyle::deckFan, 1, 4, 10, 50);
        row(SwitcherStyle::gravityWell, 1, 4, 15, 80);
    }

    void sideCardsShowTheirShare() {
        QFETCH(SwitcherStyle, style);
        QFETCH(int, nearest);
        QFETCH(int, farthest);
        QFETCH(double, least);
        QFETCH(double, most);
        // Shares are computed once per style from nine windows with the middle one selected.
        const auto shares = visibleShares(style);
        QStringList table;
        // The failure message lists all nine shares, not only the failing one.
        for (int rel = -4; rel <= 4; ++rel)
            table << QStringLiteral("%1: %2 %").arg(rel).arg(shares.at(rel + 4), 0, 'f', 1);
        for (int rel = -4; rel <= 4; ++rel) {
            // Only distances from nearest to farthest are bounded, on both sides. The selected
            // card, distance 0, is never checked, since every row's nearest is at least 1.
            if (std::abs(rel) < nearest || std::abs(rel) > farthest)
                continue;
            const double share = shares.at(rel + 4);
            QVERIFY2(share >= least && share <= most,
                     qPrintable(QStringLiteral("card %1 (of %2)").arg(rel).arg(table.join(", "))));
        }
    }
};

QTEST_GUILESS_MAIN(TestSwitcherStyle)
#include "tst_switcherstyle.moc"
