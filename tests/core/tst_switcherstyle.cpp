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
};

QTEST_GUILESS_MAIN(TestSwitcherStyle)
#include "tst_switcherstyle.moc"
