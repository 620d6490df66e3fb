#pragma once

#include "platform/Sounds.h"

namespace kaleidra::platform {

/// Sounds through Qt Multimedia: the application's WAV assets (":/sounds/NAME.wav") as
/// low-latency sound effects. System sounds come from the freedesktop sound theme when it is
/// installed, played by the desktop's own player (canberra-gtk-play or paplay) so that no
/// media framework is loaded into Kaleidra. Without an audio device everything stays silent.
/// GUI thread only.
class QtSounds final : public Sounds {
public:
    std::unique_ptr<Sound> loadSound(const QString& name, double volume) override;
    void playSystemSound(SystemSound sound) override;

    /// The sound-theme file a system sound plays; empty when the theme lacks it.
    static QString systemSoundFile(SystemSound sound);
};

} // namespace kaleidra::platform
