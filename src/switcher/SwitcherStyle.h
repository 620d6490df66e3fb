#pragma once

#include "switcher/CardTransform.h"
#include "switcher/Choices.h"

#include <QString>
#include <array>
#include <optional>

namespace kaleidra {

inline constexpr std::array kAllSwitcherStyles{
    SwitcherStyle::vortex3D,  SwitcherStyle::orbitFlow,    SwitcherStyle::cylinderSpin,
    SwitcherStyle::sphere360, SwitcherStyle::aeroCascade,  SwitcherStyle::curvedTheater,
    SwitcherStyle::matrixHUD, SwitcherStyle::linearStream, SwitcherStyle::quantumHelix,
    SwitcherStyle::deckFan,   SwitcherStyle::warpTunnel,   SwitcherStyle::gravityWell};

/// The display name, which is also the stored text and the identity.
QString rawValue(SwitcherStyle style);
/// The symbol name of the style's icon.
QString iconName(SwitcherStyle style);
/// One line describing the arrangement.
QString description(SwitcherStyle style);
/// The style whose display name is exactly this text; nullopt for any other text.
std::optional<SwitcherStyle> switcherStyleFromRawValue(const QString& text);

/// Where the card `relativeIndex` places from the selected one (card index minus selected
/// index, no wrap-around) sits in this arrangement. `totalCount` is the length of the
/// whole list. Pure: the same arguments always give the same record.
CardTransform transform(SwitcherStyle style, int relativeIndex, int totalCount);

} // namespace kaleidra
