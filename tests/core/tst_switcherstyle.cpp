#include "switcher/CardProjection.h"
#include "switcher/SwitcherStyle.h"

#include <QtTest>
#include <cmath>

using namespace kaleidra;

Q_DECLARE_METATYPE(kaleidra::SwitcherStyle)

/// The ten fields of a placement, in record order.
using Record = std::array<double, 10>;
Q_DECLARE_METATYPE(Record)

namespace {

Record fields(const CardTransform& t) {
    return {t.translationX(), t.translationY(), t.translationZ(), t.rotationY(), t.rotationX(),
            t.rotationZ(),    t.scale(),        t.opacity(),      t.zIndex(),    t.blurRadius()};
}

QString describe(const Record& r) {
    QStringList parts;
    for (double v : r)
        parts << QString::number(v, 'f', 4);
    return parts.join(QStringLiteral(", "));
}

void compareRecord(const CardTransform& actual, const Record& expected) {
    const Record got = fields(actual);
    for (std::size_t i = 0; i < got.size(); ++i) {
        const bool same = std::abs(got[i] - expected[i]) < 0.00005;
        QVERIFY2(same, qPrintable(QStringLiteral("field %1: got [%2], expected [%3]")
                                      .arg(i)
                                      .arg(describe(got), describe(expected))));
    }
}
} // namespace

class TestSwitcherStyle : public QObject {
    Q_OBJECT

private slots:
    void names() {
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
        row("vortex3D +4 at the depth floor", S::vortex3D, 4, 5,
            {std::sin(1.76) * 360 * 1.6, (std::cos(1.76) - 1) * 360 * 0.65, -100, -55,
             std::sin(1.76) * 16, 48, 0.56, 0.36, 68, 4});
        row("linearStream opacity floor", S::linearStream, 6, 9,
            {1560, 0, 0, 0, 0, 0, 0.9, 0.38, 94, 3.5});
        row("warpTunnel scale floor", S::warpTunnel, -6, 9,
            {-210, std::sin(-7.2) * 25, -450, 18, -12, -48, 0.35, 0.2, 28, 5});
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
        compareRecord(transform(style, relativeIndex, totalCount), record.value<Record>());
    }

    void everyStyleGivesSaneRecords() {
        for (auto style : kAllSwitcherStyles)
            for (int total : {0, 1, 5, 20})
                for (int rel = -6; rel <= 6; ++rel) {
                    const auto r = fields(transform(style, rel, total));
                    const auto where =
                        QStringLiteral("%1 rel %2 of %3").arg(rawValue(style)).arg(rel).arg(total);
                    for (double v : r)
                        QVERIFY2(std::isfinite(v), qPrintable(where));
                    QVERIFY2(r[7] >= 0 && r[7] <= 1, qPrintable(where));
                    QVERIFY2(r[6] > 0, qPrintable(where));
                    // Same arguments, same record.
                    QVERIFY(transform(style, rel, total) == transform(style, rel, total));
                }
    }

    // The card's placement as drawn: corners of a 580 x 426 card (face and reflection)
    // projected by hand: offset, scale about the centre, the turn about the vertical axis
    // seen from max(580, 426) / 0.45 away, the plane rotation.
    void projectedCorners_data() {
        using Placement = std::array<double, 5>; // tx, ty, scale, rotationY, rotationZ
        using Corners = std::array<QPointF, 4>;  // top left, top right, bottom right, bottom left
        QTest::addColumn<Placement>("placement");
        QTest::addColumn<Corners>("corners");
        QTest::newRow("identity") << Placement{0, 0, 1, 0, 0}
                                  << Corners{QPointF(0, 0), QPointF(580, 0), QPointF(580, 426),
                                             QPointF(0, 426)};
        QTest::newRow("offset and scale") << Placement{100, -20, 0.5, 0, 0}
                                          << Corners{QPointF(195.0, 96.5), QPointF(485.0, 96.5),
                                                     QPointF(485.0, 309.5), QPointF(195.0, 309.5)};
        // Right of the centre and turned by a positive angle: the left edge goes away and
        // comes out smaller, the right one nearer and larger.
        QTest::newRow("turned right") << Placement{260, 10, 0.93, 28.5, 0}
                                      << Corners{QPointF(265.73, 26.14), QPointF(844.52, -19.89),
                                                 QPointF(844.52, 468.84), QPointF(265.73, 418.27)};
        QTest::newRow("turned past the side")
            << Placement{-415.7, -8.7, 0.84, -96, 0}
            << Corners{QPointF(404.2, -130.22), QPointF(302.02, 10.25), QPointF(302.02, 399.83),
                       QPointF(404.2, 529.28)};
        QTest::newRow("tilted in the plane")
            << Placement{0, -18, 1.15, 0, -8}
            << Corners{QPointF(-77.23, -3.65), QPointF(583.28, -96.48), QPointF(651.46, 388.65),
                       QPointF(-9.04, 481.48)};
        QTest::newRow("all at once") << Placement{135, -34, 0.9, -42, -2}
                                     << Corners{QPointF(169.94, -22.61), QPointF(520.54, 19.37),
                                                QPointF(531.71, 339.05), QPointF(184.37, 390.47)};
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
            QVERIFY2(
                std::abs(p.x() - corners[i].x()) < 0.02 && std::abs(p.y() - corners[i].y()) < 0.02,
                qPrintable(QStringLiteral("corner %1: (%2, %3)").arg(i).arg(p.x()).arg(p.y())));
        }
    }

    void theSideCardsOfTheRoundArrangementsStaySmall() {
        // Sphere 360 and Cylinder Spin turn their side cards to face the middle, away from the
        // viewer: drawn, none is taller than the selected card, for 5 and 12 windows.
        for (auto style : {SwitcherStyle::sphere360, SwitcherStyle::cylinderSpin})
            for (int count : {5, 12})
                for (int rel = -4; rel <= 4; ++rel) {
                    const auto t = transform(style, rel, count);
                    const QMatrix4x4 m = cardMatrix(t.translationX(), t.translationY(), t.scale(),
                                                    t.rotationY(), t.rotationZ(), QSizeF(580, 426));
                    // Each vertical edge, as drawn: no taller than the card itself.
                    for (double x : {0.0, 580.0}) {
                        const double height = m.map(QPointF(x, 426)).y() - m.map(QPointF(x, 0)).y();
                        QVERIFY2(
                            height <= 426.01,
                            qPrintable(
                                QStringLiteral("%1 of %2: %3").arg(rel).arg(count).arg(height)));
                    }
                }
    }
};

QTEST_GUILESS_MAIN(TestSwitcherStyle)
#include "tst_switcherstyle.moc"
