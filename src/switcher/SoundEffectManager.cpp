#include "switcher/SoundEffectManager.h"

#include "switcher/SwitcherViewModel.h"

namespace kaleidra {

SoundEffectManager::SoundEffectManager(const platform::Platform& platform,
                                       std::function<SwitcherSoundEffect()> choice)
    : sounds_(*platform.sounds), choice_(std::move(choice)),
      tinkSound_(sounds_.loadSound(QString::fromLatin1(kTinkSound), kTinkVolume)),
      popSound_(sounds_.loadSound(QString::fromLatin1(kPopSound), kPopVolume)) {}

SoundEffectManager& SoundEffectManager::shared() {
    // Lives until the process ends; the choice is the view model's at each play.
    static auto* instance = new SoundEffectManager(
        platform::Platform::current(), [] { return SwitcherViewModel::shared().soundEffect(); });
    return *instance;
}

void SoundEffectManager::restart(platform::Sound& sound) {
    if (sound.isPlaying())
        sound.stop();
    sound.play();
}

void SoundEffectManager::playSwitchSound() {
    switch (choice_ ? choice_() : SwitcherSoundEffect::tink) {
    case SwitcherSoundEffect::tink:
        if (tinkSound_)
            restart(*tinkSound_);
        else
            sounds_.playSystemSound(kTinkSystemSound);
        break;
    case SwitcherSoundEffect::pop:
        if (popSound_)
            restart(*popSound_);
        else
            sounds_.playSystemSound(kPopSystemSound);
        break;
    case SwitcherSoundEffect::systemClick:
        sounds_.playSystemSound(kTinkSystemSound);
        break;
    case SwitcherSoundEffect::mute:
        break;
    }
}

} // namespace kaleidra
