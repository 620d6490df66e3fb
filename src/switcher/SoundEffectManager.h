#pragma once

#include "platform/Platform.h"
#include "switcher/SwitcherSoundEffect.h"

#include <functional>
#include <memory>

namespace kaleidra {

/// Plays the switch sound the user chose. Main thread only.
class SoundEffectManager {
public:
    /// Sound asset names and their volumes.
    static constexpr const char* kTinkSound = "tink";
    static constexpr double kTinkVolume = 0.35;
    static constexpr const char* kPopSound = "pop";
    static constexpr double kPopVolume = 0.4;
    /// System sounds played when an asset is missing, or for the system click.
    static constexpr platform::SystemSound kTinkSystemSound = platform::SystemSound::Click;
    static constexpr platform::SystemSound kPopSystemSound = platform::SystemSound::Notice;

    /// `choice` tells the effect chosen at the moment of each play.
    SoundEffectManager(const platform::Platform& platform,
                       std::function<SwitcherSoundEffect()> choice);

    /// The instance the shell and the managers share.
    static SoundEffectManager& shared();

    /// Plays the chosen sound, restarting it when it still plays.
    void playSwitchSound();

private:
    static void restart(platform::Sound& sound);

    platform::Sounds& sounds_;
    std::function<SwitcherSoundEffect()> choice_;
    std::unique_ptr<platform::Sound> tinkSound_;
    std::unique_ptr<platform::Sound> popSound_;
};

} // namespace kaleidra
