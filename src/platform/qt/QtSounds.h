#pragma once

#include "platform/Sounds.h"

namespace kaleidra::platform {

/// Sounds through Qt Multimedia: the application's WAV assets (":/sounds/NAME.wav") as
/// low-latency sound effects, and the system sounds from the freedesktop sound theme when it
/// is installed. Without an audio device everything stays silent. GUI thread only.
class QtSounds final : public Sounds {
public:
    QtSounds();
    ~QtSounds() override;

    std::unique_ptr<Sound> loadSound(const QString& name, double volume) override;
    void playSystemSound(int soundId) override;

    /// The sound-theme file a system sound plays; empty when the theme lacks it.
    static QString systemSoundFile(int soundId);

private:
    struct Player;
    std::unique_ptr<Player> player_;
};

} // namespace kaleidra::platform
