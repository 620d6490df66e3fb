/*
 * Gives each accent theme its stored title, shown name, primary and secondary colours, and
 * gradient stops, each as a switch over the five cases. The reverse lookup matches stored titles
 * through kAllNeonColorThemes. crazyPulse shares neonCyan's primary colour.
 */
#include "switcher/NeonColorTheme.h"

#include "switcher/RawValue.h"

namespace kaleidra {

namespace {
// An opaque colour from components in 0 … 1.
QColor rgb(double r, double g, double b) { return QColor::fromRgbF(float(r), float(g), float(b)); }
} // namespace

QString rawValue(NeonColorTheme theme) {
    switch (theme) {
    case NeonColorTheme::crazyPulse:
        return QStringLiteral("Cosmic Pulse (Animated)");
    case NeonColorTheme::neonCyan:
        return QStringLiteral("Electric Cyan");
    case NeonColorTheme::cyberPurple:
        return QStringLiteral("Cyber Purple");
    case NeonColorTheme::matrixGreen:
        return QStringLiteral("Emerald Matrix");
    case NeonColorTheme::sunsetGold:
        return QStringLiteral("Solar Gold");
    }
    return {};
}

// Only crazyPulse is shown differently. rawValue keeps the stored text, so parsing still matches
// what was saved.
QString displayName(NeonColorTheme theme) {
    if (theme == NeonColorTheme::crazyPulse)
        return QStringLiteral("Cosmic Pulse 🌈");
    return rawValue(theme);
}

QColor primaryColor(NeonColorTheme theme) {
    switch (theme) {
    case NeonColorTheme::crazyPulse:
    case NeonColorTheme::neonCyan:
        return rgb(0, 0.9, 1);
    case NeonColorTheme::cyberPurple:
        return rgb(0.64, 0.35, 1);
    case NeonColorTheme::matrixGreen:
        return rgb(0, 1, 0.53);
    case NeonColorTheme::sunsetGold:
        return rgb(1, 0.84, 0);
    }
    // An invalid colour for a value outside the five cases.
    return {};
}

QColor secondaryColor(NeonColorTheme theme) {
    switch (theme) {
    case NeonColorTheme::crazyPulse:
        return rgb(1, 0, 0.5);
    case NeonColorTheme::neonCyan:
        return rgb(0.16, 0.47, 1);
    case NeonColorTheme::cyberPurple:
        return rgb(0.95, 0.25, 0.85);
    case NeonColorTheme::matrixGreen:
        return rgb(0, 0.85, 0.3);
    case NeonColorTheme::sunsetGold:
        return rgb(1, 0.45, 0);
    }
    return {};
}

QList<QColor> gradientColors(NeonColorTheme theme) {
    switch (theme) {
    case NeonColorTheme::crazyPulse:
        // The first and last stops are the same cyan, so there is no seam where the two ends meet,
        // as they do in a conic gradient.
        return {rgb(0, 0.9, 1), rgb(0.64, 0.35, 1), rgb(1, 0, 0.5), rgb(0, 0.9, 1)};
    case NeonColorTheme::neonCyan:
        return {rgb(0, 0.9, 1), rgb(0.16, 0.47, 1)};
    case NeonColorTheme::cyberPurple:
        return {rgb(0.64, 0.35, 1), rgb(0.95, 0.25, 0.85)};
    case NeonColorTheme::matrixGreen:
        return {rgb(0, 1, 0.53), rgb(0, 0.75, 0.3)};
    case NeonColorTheme::sunsetGold:
        return {rgb(1, 0.84, 0), rgb(1, 0.45, 0)};
    }
    return {};
}

QList<QColor> cosmicPulseRingColors() {
    // Four distinct colours, the first repeated at the end so the ring closes on the colour it
    // began with.
    return {rgb(0, 0.9, 1), rgb(0.64, 0.35, 1), rgb(1, 0, 0.5), rgb(0, 1, 0.53), rgb(0, 0.9, 1)};
}

// Only an exact stored title matches; display names such as "Cosmic Pulse 🌈" do not.
std::optional<NeonColorTheme> neonColorThemeFromRawValue(const QString& text) {
    return caseWithRawValue(text, kAllNeonColorThemes);
}

} // namespace kaleidra
