#pragma once

#include "platform/Sounds.h"

namespace kaleidra::platform {

/// Sounds through Qt Multimedia: the application's WAV assets (":/sounds/NAME.wav") as
/// low-latency sound effects. Without an audio device they stay silent.
class QtSounds final : public Sounds {
public:
    std::unique_ptr<Sound> loadSound(const QString& name, double volume) override;
    void playSystemSound(int soundId) override;
};

} // namespace kaleidra::platform
