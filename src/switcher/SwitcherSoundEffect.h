#pragma once

#include "switcher/Choices.h"

#include <QString>
#include <array>
#include <optional>

namespace kaleidra {

inline constexpr std::array kAllSwitcherSoundEffects{
    SwitcherSoundEffect::tink, SwitcherSoundEffect::pop, SwitcherSoundEffect::systemClick,
    SwitcherSoundEffect::mute};

/// The stored text of the choice.
QString rawValue(SwitcherSoundEffect effect);
/// What the preferences show.
QString displayName(SwitcherSoundEffect effect);
/// The effect whose raw value is exactly this text; nullopt for any other text.
std::optional<SwitcherSoundEffect> switcherSoundEffectFromRawValue(const QString& text);

} // namespace kaleidra
