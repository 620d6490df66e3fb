#pragma once

#include "switcher/Choices.h"

#include <QColor>
#include <QList>
#include <QString>
#include <array>
#include <optional>

namespace kaleidra {

inline constexpr std::array kAllNeonColorThemes{
    NeonColorTheme::crazyPulse, NeonColorTheme::neonCyan, NeonColorTheme::cyberPurple,
    NeonColorTheme::matrixGreen, NeonColorTheme::sunsetGold};

/// The stored text of the theme, also its identity.
QString rawValue(NeonColorTheme theme);
/// What the preferences show.
QString displayName(NeonColorTheme theme);
QColor primaryColor(NeonColorTheme theme);
QColor secondaryColor(NeonColorTheme theme);
QList<QColor> gradientColors(NeonColorTheme theme);
/// The five-colour ring that the animated theme draws around its cards and badges.
QList<QColor> cosmicPulseRingColors();
/// The theme whose raw value is exactly this text; nullopt for any other text.
std::optional<NeonColorTheme> neonColorThemeFromRawValue(const QString& text);

} // namespace kaleidra
