#include "switcher/SwitcherStyle.h"

#include "switcher/RawValue.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <tuple>
#include <utility>

namespace kaleidra {

namespace {

struct StyleInfo {
    const char* rawValue;
    const char* iconName;
    const char* description;
};

// Indexed by SwitcherStyle.
constexpr StyleInfo kStyles[] = {
    {"Vortex 3D", "tornado", "Crazy 3D cosmic vortex with spiral roll and dynamic velocity"},
    {"Orbit Flow", "arc", "Expansive 3D elliptical arc with dynamic floor reflection"},
    {"Cylinder Spin", "circle.hexagongrid",
     "Revolving 3D drum cylinder with continuous orbital spin"},
    {"Sphere 360", "circle", "360\u00b0 celestial sphere orbit with inward card tilt"},
    {"Aero Cascade", "square.stack.3d.forward.dottedline",
     "Extreme Aero cascade with deep 45\u00b0 perspective yaw"},
    {"Curved Theater", "pano", "Curved ultra-wide IMAX amphitheater wall"},
    {"Matrix HUD", "square.grid.3x3", "Floating 3D matrix where active windows launch forward"},
    {"Linear Stream", "rectangle.split.3x1", "High-velocity cyber slipstream with neon trace"},
    {"Quantum Helix", "waveform.path.ecg", "Double-helix DNA ribbon twisting in vertical 3D space"},
    {"Deck Fan", "fanblades", "Radial poker fan spreading cards with subtle organic tilt"},
    {"Warp Tunnel", "scope", "Infinite perspective flight through concentric glowing frames"},
    {"Gravity Well", "circle.dashed", "Deep gravitational funnel dipping back into curved space"},
};

const StyleInfo& info(SwitcherStyle style) { return kStyles[static_cast<int>(style)]; }

constexpr double kPi = 3.141592653589793;
constexpr double kTwoPi = 6.283185307179586;

// Radians to degrees, negated: the product with 180 first, then the division.
double deg(double theta) { return -(theta * 180 / kPi); }

// The arithmetic below keeps the order of operations of the arrangement's definition, so
// that results agree to the bit with every other implementation of it.
CardTransform vortex3D(double r, double a, double s) {
    const double theta = r * 0.44;
    const double R = a * 50 + 160;
    return {std::sin(theta) * R * 1.6,
            (std::cos(theta) - 1) * R * 0.65,
            a * 30 < 100 ? -(a * 30) : -100,
            -(s * std::min(a * 8 + 30, 55.0)),
            std::sin(theta) * 16,
            r * 12,
            std::max(1 - 0.11 * a, 0.48),
            std::max(1 - 0.16 * a, 0.25),
            100 - a * 8,
            std::min(a * 1.2, 4.0)};
}

CardTransform orbitFlow(double a, double s) {
    return {((a - 1) * 160 + 240) * s,
            a * 16,
            a * 25 < 90 ? -(a * 25) : -90,
            -(s * std::min(a * 7 + 32, 55.0)),
            3,
            s * 3,
            std::max(1 - 0.08 * a, 0.55),
            std::max(1 - 0.14 * a, 0.25),
            a * (-6) + 100,
            std::min(a, 4.0)};
}

CardTransform cylinderSpin(int relativeIndex, double r, double a, double n) {
    const double m = std::min(std::max(n, 6.0), 14.0);
    const double theta = (kTwoPi / m) * r;
    return {std::sin(theta) * 480,
            std::sin(theta) * 10,
            (std::cos(theta) - 1) * 50,
            deg(theta) * 0.8,
            std::sin(theta) * 5,
            0,
            std::max(1 - 0.08 * a, 0.55),
            std::max(1 - 0.14 * a, 0.28),
            a * (-8) + 100,
            relativeIndex == 0 ? 0 : std::min(a * 0.9, 3.5)};
}

CardTransform sphere360(int relativeIndex, double r, double a, double n) {
    const double m = std::max(n, 7.0);
    const double theta = (kTwoPi / m) * r;
    return {std::sin(theta) * 520,
            std::cos(theta) * 12,
            (std::cos(theta) - 1) * 45,
            deg(theta) * 0.95,
            6,
            0,
            std::max(1 - 0.07 * a, 0.5),
            std::max(1 - 0.14 * a, 0.25),
            a * (-8) + 100,
            relativeIndex == 0 ? 0 : std::min(a * 0.8, 3.5)};
}

CardTransform aeroCascade(int relativeIndex, double r, double a) {
    // Cards before the selection are drawn behind every card after it.
    const int z = relativeIndex < 0 ? 50 + relativeIndex : 100 - relativeIndex;
    return {r * 135,
            r * (-34),
            a * 25 < 90 ? -(a * 25) : -90,
            -42,
            5,
            -2,
            std::max(1 - 0.08 * a, 0.52),
            std::max(1 - 0.15 * a, 0.2),
            static_cast<double>(z),
            std::min(a, 4.0)};
}

CardTransform curvedTheater(int relativeIndex, double r, double a) {
    const double x = r * 280;
    const double q = x * x * 0.0014;
    return {x,
            0,
            q < 90 ? -q : -90,
            r * (-13.5),
            0,
            0,
            std::max(1 - 0.065 * a, 0.65),
            std::max(1 - 0.12 * a, 0.3),
            a * (-5) + 100,
            relativeIndex == 0 ? 0 : std::min(a * 0.8, 3.5)};
}

CardTransform matrixHUD(int relativeIndex) {
    // Grid cell of the nearest eight cards, by relative index -4 … +4 (0 is the selection).
    static constexpr std::pair<int, int> kCells[] = {{1, 1}, {0, 1},   {-1, 1}, {-1, 0}, {0, 0},
                                                     {1, 0}, {-1, -1}, {0, -1}, {1, -1}};
    int col = 0;
    int row = 0;
    if (std::abs(relativeIndex) <= 4) {
        std::tie(col, row) = kCells[relativeIndex + 4];
    } else if (relativeIndex >= 5) {
        col = 1 + ((relativeIndex - 2) % 2);
        row = -2;
    } else {
        col = -(1 + ((std::abs(relativeIndex) - 2) % 2));
        row = 2;
    }
    const int C = std::abs(col);
    const int W = std::abs(row);
    return {static_cast<double>(col * 330),
            static_cast<double>((-row) * 220),
            static_cast<double>(-(35 * W + 20 * C)),
            static_cast<double>(-6 * col),
            static_cast<double>(6 - 4 * row),
            static_cast<double>(2 * col),
            0.88,
            std::max((W * (-0.22) + 1) + C * (-0.12), 0.4),
            static_cast<double>(100 - 20 * W - 10 * C),
            std::min((C + W) * 0.8, 3.0)};
}

CardTransform linearStream(double r, double a) {
    return {r * 260,         0, 0, 0, 0, 0, 0.9, std::max(a * (-0.16) + 1, 0.38), 100 - a,
            std::min(a, 3.5)};
}

CardTransform quantumHelix(double r, double a) {
    const double theta = r * 0.55;
    return {std::sin(theta) * 220,
            r * 55 + (std::cos(theta) * 90) * 0.4,
            (std::cos(theta) - 1) * 80 + a * (-15),
            deg(theta) * 0.5,
            std::sin(theta) * 12,
            r * 4,
            std::max(1 - 0.09 * a, 0.5),
            std::max(1 - 0.14 * a, 0.25),
            (std::cos(theta) * 50 + 150) + a * (-5),
            std::min(a * 0.9, 3.5)};
}

CardTransform deckFan(double r, double a) {
    return {r * 120,
            r * r * 12,
            a * (-25),
            r * (-4),
            2,
            r * (-7.5),
            std::max(1 - 0.065 * a, 0.58),
            std::max(1 - 0.12 * a, 0.3),
            a * (-5) + 100,
            std::min(a * 0.8, 3.0)};
}

CardTransform warpTunnel(int relativeIndex, double r, double a) {
    return {relativeIndex > 0 ? a * 35 : -(a * 35),
            std::sin(r * 1.2) * 25,
            a * (-75),
            r * (-3),
            r + r,
            r * 8,
            std::max(1 - 0.14 * a, 0.35),
            std::max(1 - 0.18 * a, 0.2),
            a * (-12) + 100,
            std::min(a * 1.3, 5.0)};
}

CardTransform gravityWell(double r, double a, double s) {
    return {r * 210,
            std::pow(a, 1.5) * 42,
            std::pow(a, 1.4) * (-35),
            -(s * std::min(a * 6 + 18, 45.0)),
            12 - a * 7,
            r + r,
            std::max(1 - 0.09 * a, 0.48),
            std::max(1 - 0.14 * a, 0.25),
            100 - a * 7,
            std::min(a * 0.9, 3.5)};
}

} // namespace

QString rawValue(SwitcherStyle style) { return QString::fromUtf8(info(style).rawValue); }
QString iconName(SwitcherStyle style) { return QString::fromUtf8(info(style).iconName); }
QString description(SwitcherStyle style) { return QString::fromUtf8(info(style).description); }

std::optional<SwitcherStyle> switcherStyleFromRawValue(const QString& text) {
    return caseWithRawValue(text, kAllSwitcherStyles);
}

CardTransform transform(SwitcherStyle style, int relativeIndex, int totalCount) {
    const double r = relativeIndex;
    const double a = std::abs(r);
    const double s = relativeIndex > 0 ? 1.0 : (relativeIndex < 0 ? -1.0 : 0.0);
    const double n = totalCount > 0 ? totalCount : 1;
    const bool selected = relativeIndex == 0;

    switch (style) {
    case SwitcherStyle::vortex3D:
        return selected ? CardTransform{0, 0, 40, 0, 0, 0, 1.16, 1.0, 200, 0} : vortex3D(r, a, s);
    case SwitcherStyle::orbitFlow:
        return selected ? CardTransform{0, -8, 40, 0, 0, 0, 1.14, 1.0, 100, 0} : orbitFlow(a, s);
    case SwitcherStyle::cylinderSpin:
        return cylinderSpin(relativeIndex, r, a, n);
    case SwitcherStyle::sphere360:
        return sphere360(relativeIndex, r, a, n);
    case SwitcherStyle::aeroCascade:
        return selected ? CardTransform{0, 0, 30, -28, 4, -2, 1.12, 1.0, 100, 0}
                        : aeroCascade(relativeIndex, r, a);
    case SwitcherStyle::curvedTheater:
        return curvedTheater(relativeIndex, r, a);
    case SwitcherStyle::matrixHUD:
        return selected ? CardTransform{0, 0, 60, 0, 6, 0, 1.18, 1.0, 250, 0}
                        : matrixHUD(relativeIndex);
    case SwitcherStyle::linearStream:
        return selected ? CardTransform{0, 0, 20, 0, 0, 0, 1.14, 1.0, 100, 0} : linearStream(r, a);
    case SwitcherStyle::quantumHelix:
        return selected ? CardTransform{0, 0, 50, 0, 0, 0, 1.15, 1.0, 220, 0} : quantumHelix(r, a);
    case SwitcherStyle::deckFan:
        return selected ? CardTransform{0, -18, 45, 0, 0, 0, 1.15, 1.0, 200, 0} : deckFan(r, a);
    case SwitcherStyle::warpTunnel:
        return selected ? CardTransform{0, 0, 60, 0, 0, 0, 1.2, 1.0, 300, 0}
                        : warpTunnel(relativeIndex, r, a);
    case SwitcherStyle::gravityWell:
        return selected ? CardTransform{0, -22, 50, 0, 12, 0, 1.18, 1.0, 220, 0}
                        : gravityWell(r, a, s);
    }
    return {};
}

} // namespace kaleidra
