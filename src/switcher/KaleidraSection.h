#pragma once

#include "switcher/Choices.h"

#include <QString>
#include <array>
#include <optional>

namespace kaleidra {

inline constexpr std::array kAllKaleidraSections{KaleidraSection::switcher, KaleidraSection::styles,
                                                 KaleidraSection::windows,
                                                 KaleidraSection::settings};

/// The section's title, also its identity.
QString rawValue(KaleidraSection section);
/// The symbol name of the section's sidebar icon.
QString iconName(KaleidraSection section);
/// The section with exactly this title; nullopt for any other text.
std::optional<KaleidraSection> kaleidraSectionFromRawValue(const QString& text);

} // namespace kaleidra
