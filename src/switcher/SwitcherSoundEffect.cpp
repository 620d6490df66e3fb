#include "switcher/SwitcherSoundEffect.h"

#include "switcher/RawValue.h"

namespace kaleidra {

QString rawValue(SwitcherSoundEffect effect) {
    switch (effect) {
    case SwitcherSoundEffect::tink:
        return QStringLiteral("Tink (Apple Crisp)");
    case SwitcherSoundEffect::pop:
        return QStringLiteral("Pop (Subtle)");
    case SwitcherSoundEffect::systemClick:
        return QStringLiteral("System Haptic Click");
    case SwitcherSoundEffect::mute:
        return QStringLiteral("Mute (Silent)");
    }
    return {};
}

QString displayName(SwitcherSoundEffect effect) {
    if (effect == SwitcherSoundEffect::systemClick)
        return QStringLiteral("System Click");
    return rawValue(effect);
}

std::optional<SwitcherSoundEffect> switcherSoundEffectFromRawValue(const QString& text) {
    return caseWithRawValue(text, kAllSwitcherSoundEffects);
}

} // namespace kaleidra
